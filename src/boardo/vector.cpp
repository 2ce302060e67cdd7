#include "boardo/vector.h"

#include <cmath>

namespace {

/// The one program-wide random state. Never seeded, so every run repeats the same sequence.
std::uint32_t random_state_value = vorlan::random_start_state;

constexpr std::uint32_t LCG_MUL = 22695477u, LCG_ADD = 1u;

/// Advances a linear congruential state and yields its 15-bit output.
int random_draw(std::uint32_t& state) {
    state = state * LCG_MUL + LCG_ADD;  // wraps modulo 2^32
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

}  // namespace

float Vector::solve(const Vector& a) const {
    const float denom = static_cast<float>(double(dx) * a.dy - double(dy) * a.dx);
    if (denom == 0.0f) return no_hit;
    const double num = (double(y) - a.y) * a.dx + double(a.dy) * (double(a.x) - x);
    return static_cast<float>(num / denom);
}

float pdist(float ax, float ay, float bx, float by, float cx, float cy) {
    const float e2 = static_cast<float>((double(ax) - cx) * (double(ax) - cx) +
                                        (double(ay) - cy) * (double(ay) - cy));
    const float f2 = static_cast<float>((double(cx) - bx) * (double(cx) - bx) +
                                        (double(cy) - by) * (double(cy) - by));
    const float g = static_cast<float>(
        std::sqrt((double(ax) - bx) * (double(ax) - bx) + (double(ay) - by) * (double(ay) - by)));
    // A zero-length segment is the point A itself; the foot formula below would divide by 0.
    if (g == 0.0f) return static_cast<float>(std::sqrt(double(e2)));
    // Distance from B, along B->A, to the foot of the perpendicular from C.
    const float i = static_cast<float>((double(f2) - e2) / (2.0 * g) + double(g) / 2.0);
    if (i < 0.0f) return static_cast<float>(std::sqrt(double(f2)));
    if (i > g) return static_cast<float>(std::sqrt(double(e2)));
    // Rounding can leave the squared height a hair below zero for a point on the segment;
    // the distance is then 0, not the square root of a negative number.
    const double h2 = double(f2) - double(i) * i;
    return h2 > 0.0 ? static_cast<float>(std::sqrt(h2)) : 0.0f;
}

double round_to(float f, float r) {
    // No grid: nothing to round to, and 1/r would be infinite.
    if (r == 0.0f) return f;
    const double half = double(r) / 2.0;
    const double d = f < 0.0f ? double(f) - half : double(f) + half;
    // std::trunc rather than an integer cast: same truncation toward zero, but no overflow
    // for values beyond the range of int.
    return double(r) * std::trunc(d * (1.0 / double(r)));
}

namespace vorlan {

int random_from(std::uint32_t& state, int n) {
    // The product is formed in 64 bits: identical to the 32-bit result wherever that does not
    // overflow, and still within 0 .. n-1 for counts too large for it.
    const std::int64_t product = std::int64_t(random_draw(state)) * n;
    return static_cast<int>(product / 32768);
}

int random(int n) {
    return random_from(random_state_value, n);
}

std::uint32_t random_jump(std::uint32_t state, std::uint64_t draws) {
    // x -> m x + a taken 2^k times is x -> M x + A with M = m^(2^k) and A = a (1 + m + ...),
    // all modulo 2^32; the steps of the binary digits of `draws` are composed in turn.
    std::uint32_t mul = LCG_MUL, add = LCG_ADD;
    for (; draws != 0; draws >>= 1) {
        if (draws & 1) state = state * mul + add;
        add = add * mul + add;
        mul = mul * mul;
    }
    return state;
}

std::uint32_t random_state() {
    return random_state_value;
}

void set_random_state(std::uint32_t state) {
    random_state_value = state;
}

}  // namespace vorlan
