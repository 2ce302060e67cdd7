// vorlan-sim on an arbitrary scene file: the input is written to a file and run through the
// tool's own command line for a few ticks, so the reading by name (the header word, the
// board-object and beast files it names, found from the shipped data directory) and the run
// meet malformed scenes as a user's would. vorlan-sim answers 0 (ran) or 2 (not a scene); no
// input may crash, hang or touch memory out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    scene_path = std::string(dir) + "/FUZZ.SCN";
    // Scenes name the shipped beasts and drawings by plain names, found from here.
    if (chdir(VORLAN_DIST_DIR) != 0) std::abort();
    sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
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
