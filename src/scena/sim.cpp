// Headless scene running for vorlan-sim, the tests and the benchmarks.
#include "scena/sim.h"

#include <bit>

#include "boardo/vector.h"

namespace sim {

void tick(Scenario& sc, Canvas& can) {
    sc.run_tick(can);
}

void step(Scenario& sc, Canvas& can) {
    tick(sc, can);
    // The wind turns only after the passes of the tick. A caller that uses tick alone has to make
    // this call itself, or its later states and hashes may differ from those of step.
    sc.turn_wind_for_frame();
}

Canvas run_canvas() {
    Canvas can;
    can.set(0, 0, 639, 349);
    return can;
}

namespace {

// Serves as the visitor of visit_state, which calls f, d and u32 on it. Values go in as their raw
// memory bytes, so the hash depends on the machine's byte order, and 0.0 and -0.0 give different
// hashes although they compare equal.
class Fnv {
  public:
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            // FNV-1a mixes the byte in before it multiplies; the product wraps modulo 2^64.
            h_ ^= b[i];
            h_ *= 1099511628211ull;
        }
    }
    void f(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void d(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void u32(std::uint32_t v) { bytes(&v, sizeof v); }
    void u64(std::uint64_t v) { bytes(&v, sizeof v); }
    std::uint64_t value() const { return h_; }

  private:
    std::uint64_t h_ = 14695981039346656037ull;
};

}  // namespace

std::uint64_t state_hash(const Scenario& sc) {
    Fnv h;
    visit_state(sc, h);
    return h.value();
}

bool write_trace_header(FILE* fp) {
    return std::fputs("tick,index,x,y,heading,fat,dammage,jaw_fatigue\n", fp) >= 0;
}

bool write_trace_rows(FILE* fp, Tick tick, const Scenario& sc) {
    // Counted anew in each call, so it is a place in the list at this tick, not a lasting identity
    // of a beast.
    long index = 0;
    for (const Beast* b = sc.beasts; b != nullptr; b = static_cast<const Beast*>(b->next)) {
        // Nine significant digits give every float back exactly, seventeen every double.
        if (std::fprintf(fp, "%lld,%ld,%.9g,%.9g,%.17g,%.9g,%.9g,%.9g\n",
                         static_cast<long long>(tick), index, static_cast<double>(b->x),
                         static_cast<double>(b->y), b->heading, static_cast<double>(b->fat),
                         static_cast<double>(b->dammage), static_cast<double>(b->jaw_fatigue)) < 0)
            return false;
        ++index;
    }
    return true;
}

}  // namespace sim
