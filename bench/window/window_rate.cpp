// The run loop in a real window, for measuring its ticks per second at the unlimited pace
// against vorlan-sim's (bench/window_rate.sh drives it under a virtual X display). It opens the
// window as the program does and runs one scene in the run loop until Q; with VORLAN_RUN_RATE
// set the run loop reports its rate when it ends.
//
// Usage: vorlan_window_rate FILE.SCN
//        vorlan_window_rate --beasts N [--save FILE.SCN]   a generated scene of N beasts
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "main/run_scene.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/screenshot.h"
#include "platform/sdl/sdl_backend.h"
#include "scena/scena.h"
#include "window/window.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: vorlan_window_rate FILE.SCN | --beasts N [--save FILE.SCN]\n");
    return 2;
}

/// Reads or generates the scene from the command line; false after a message.
bool make_scene(int argc, char** argv, Scenario& sc) {
    set_random_state(1);  // as a fresh program starts
    if (std::strcmp(argv[1], "--beasts") != 0) {
        if (sc.read_file(argv[1]) == 0) return true;
        std::fprintf(stderr, "vorlan_window_rate: cannot read the scene %s\n", argv[1]);
        return false;
    }
    if (argc < 3) return false;
    bench_scene::Layout layout;
    layout.beasts = std::atoi(argv[2]);
    bench_scene::fill(sc, layout);
    if (argc >= 5 && std::strcmp(argv[3], "--save") == 0 && sc.write_file(argv[4], 1) != 0) {
        std::fprintf(stderr, "vorlan_window_rate: cannot write %s\n", argv[4]);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    Scenario sc;
    if (!make_scene(argc, argv, sc)) return usage();
    std::string error;
    std::unique_ptr<host::Backend> window = make_sdl_backend(error);
    if (!window) {
        std::fprintf(stderr, "vorlan_window_rate: %s\n", error.c_str());
        return 1;
    }
    host::set_backend(std::move(window));
    host::set_screenshot_dir(".");  // F12 writes VORLnnnn.PNG here
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    Canvas can;
    can.set(0, 0, getmaxx(), getmaxy());
    run_scene(sc, can);
    closegraph();
    return 0;
}
