// The checks every output of a vorlan-sim call passes before anything runs: no two outputs
// are one file, no output is a file some run reads, and none replaces a file its user may not
// write or puts a file where only something else can be.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim_save.h"

namespace sim {

/// Where one run writes (empty names: not written).
struct RunOutputs {
    std::string trace;
    std::string record;
    std::string frames;  ///< the directory of its frames
    std::vector<SaveAt> saves;
};

/// One run as the checks see it: its name, its scene file and its outputs.
struct RunFiles {
    std::string run;
    std::string scene;
    RunOutputs outputs;
};

/// What names one file however it is spelt: the device and inode of an existing file (links
/// followed), or of the directory of a file not there yet together with its last component.
struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string leaf;  ///< empty for an existing file
    auto operator<=>(const FileKey&) const = default;
};

/// The key of a name as the program finds files; nothing when neither the file nor its
/// directory exists.
std::optional<FileKey> file_key(const std::string& name);

/// Every file a scene is read from: the scene file, the board-object, beast and drawing files
/// it names, and the files those name in turn, as they are named.
std::vector<std::string> scene_inputs(const std::string& scene);

/// Checks the outputs of `runs` and the summary file (empty: none) against each other and
/// against every run's inputs, and each against what it would replace. False after a message
/// on `err` naming the output and the file it clashes with.
bool check_outputs(const std::vector<RunFiles>& runs, const std::string& summary, FILE* err);

/// The first of the frames 1 to `count` in `dir` that stands there and that the user may not
/// write (a run would replace it), or nothing.
std::optional<std::string> protected_frame(const std::string& dir, Tick count);

}  // namespace sim
