// Feeds arbitrary bytes to the scenario body reader, then writes what it read and runs a few
// ticks of it: no input may crash, hang or put a non-finite value into a brain or a body.
// After every tick each beast's position, heading, health, fat and jaw fatigue and each of its
// neurons' input, charge and link weights must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "beast/beast.h"
#include "scena/scena.h"
#include "scena/sim.h"

namespace {

bool finite(double v) {
    return std::isfinite(v);
}

bool brain_finite(const Beast& b) {
    for (std::int32_t i = 0; i < b.ncount; ++i) {
        const Neuron& n = b.brain[i];
        if (!finite(n.stimin) || !finite(n.charge)) return false;
        for (const Stim& st : n)
            if (!finite(st.w)) return false;
    }
    return true;
}

bool body_finite(const Beast& b) {
    return finite(b.x) && finite(b.y) && finite(b.heading) && finite(b.dammage) && finite(b.fat) &&
           finite(b.jaw_fatigue);
}

/// Aborts (a finding) when a beast holds a non-finite value.
void check_finite(const Scenario& sc) {
    for (const Beast* b = sc.beasts; b != nullptr; b = static_cast<const Beast*>(b->next))
        if (!body_finite(*b) || !brain_finite(*b)) std::abort();
}

}  // namespace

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
    for (int t = 0; t < 20; ++t) {
        sim::step(sc, can);
        check_finite(sc);
    }
    return 0;
}
