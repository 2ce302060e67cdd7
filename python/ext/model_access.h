// What the Python module holds of the model: a scene with the state the module keeps beside it
// (its tick, its random state, the beasts that have left it), a beast of a scene or of a file,
// and the guards every call into the model goes through.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "scena/scena.h"
#include "window/window.h"

namespace pyvorlan {

/// Raised to Python as vorlan.Error: the model or a file refused what was asked.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The model has one random source and process-wide drawing state: one call at a time goes
/// into it, whichever scene it is for.
std::mutex& model_mutex();

/// Collects what the model writes to the standard error stream (the readers' and the
/// compiler's messages) while it lives; the text is handed back by `finish`.
class StderrCapture {
  public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    /// Puts the stream back and returns what was written to it meanwhile.
    std::string finish();

  private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

/// A scene loaded as vorlan-sim loads it, with what the module keeps beside it. Made with the
/// model lock held: making a Scenario draws its wind from the random source.
struct SceneCore {
    SceneCore();
    ~SceneCore();
    SceneCore(const SceneCore&) = delete;
    SceneCore& operator=(const SceneCore&) = delete;

    std::unique_ptr<Scenario> sc;
    /// Beasts that died and left the scene: kept so that arrays looking into their brains stay
    /// valid (they show the last state).
    std::vector<std::unique_ptr<BoardO>> removed;
    std::string path;      ///< the scene file as given
    long tick = 0;         ///< ticks run, counted on from a saved run's tick
    std::uint32_t random;  ///< this scene's random source between calls
    int show_sight = 0;    ///< the scene's own sight-lines switch (a run turns it off)
    Canvas can;
};

/// A beast of a scene (found by its identity) or of a beast file (owned).
struct BeastRef {
    std::shared_ptr<SceneCore> scene;  ///< null for a beast file
    std::shared_ptr<Beast> own;        ///< the beast of a file
    std::uint64_t identity = 0;

    /// The beast: in the scene, among those that left it, or the file's. Never null.
    Beast& get() const;
    /// True while the beast is in its scene (always for a beast file).
    bool in_scene() const;
    /// The beast, for a change: an Error when it has left its scene.
    Beast& for_change() const;
};

/// Raises an Error when `path` names a file the scene was read from (the scene file, the files
/// it names, those its objects and drawings came from; the same file by device and inode,
/// however it is spelt), as vorlan-sim refuses its outputs there.
void refuse_overwriting_inputs(const SceneCore& c, const std::string& path);

}  // namespace pyvorlan
