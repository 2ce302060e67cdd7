// vorlan-sim on an arbitrary scene file: the input is written to a file and run through the
// tool's own command line for a few ticks, so the reading by name (the header word, the
// board-object and beast files it names, copies of the shipped ones) and the run meet
// malformed scenes as a user's would. The current directory is a scratch one: give the
// fuzzer absolute corpus and artifact paths. vorlan-sim answers 0 (ran) or 2 (not a scene); no
// input may crash, hang or touch memory out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "boardo/vector.h"
#include "tools/sim_cli.h"

namespace {

std::string scene_path;
std::FILE* sink = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/vorlan-fuzz-sim-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    // Scenes name the shipped beasts, drawings and board objects by plain names: copies of
    // them lie beside the scene, so nothing a run does can touch the shipped files.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(VORLAN_DIST_DIR, ec))
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(),
                                       std::filesystem::path(dir) / entry.path().filename(), ec);
    scene_path = std::string(dir) + "/FUZZ.SCN";
    sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    // Relative names are found from the current directory, as vorlan-sim finds them. The
    // fuzzer opens its corpus after this: give it absolute paths.
    if (chdir(dir) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* fp = std::fopen(scene_path.c_str(), "w");
    if (!fp) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
    if (std::fclose(fp) != 0) std::abort();
    set_random_state(1);  // as a fresh process starts, so a finding replays
    const char* argv[] = {"vorlan-sim", scene_path.c_str(), "--ticks", "5"};
    const int status = sim::run(4, argv, sink, sink);
    if (status != 0 && status != 2) std::abort();
    return 0;
}
