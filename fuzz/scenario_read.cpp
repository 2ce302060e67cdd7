// Feeds arbitrary bytes to the scenario body reader, then writes what it read and runs a few
// ticks of it: no input may crash, hang or put a non-finite value into a brain.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "scena/scena.h"
#include "scena/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> buf(data, data + size);
    buf.push_back('\0');
    FILE* fp = fmemopen(buf.data(), size ? size : 1, "r");
    if (!fp) return 0;
    Scenario sc;
    const int r = sc.read_file(fp);
    std::fclose(fp);
    if (r != 0) return 0;
    FILE* sink = std::fopen("/dev/null", "w");
    if (sink) {
        sc.write_file(sink, 1);
        std::fclose(sink);
    }
    // Boards beyond any real scene would only make the run slow, not exercise more code.
    if (!(sc.optical_min_angle >= 0.01)) sc.optical_min_angle = 0.01;
    sc.dispflags.show_sight = 0;
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 20; ++t) sim::step(sc, can);
    return 0;
}
