// Rays, point-to-segment distance, grid rounding and the program's one random source.
// World coordinates are 32-bit floats; intermediate results are computed in double and
// narrowed to float wherever a value is kept, so results match bit for bit on every build.
#pragma once

#include <cstdint>
#include <numbers>

/// A full turn in radians.
inline constexpr double TWO_PI = 2.0 * std::numbers::pi;

/// A start point (x, y) with a direction (dx, dy): the line x + t*dx, y + t*dy. A segment
/// runs from t = 0 to t = 1. No constructor: callers fill all four fields.
class Vector {
  public:
    float x;
    float y;
    float dx;
    float dy;

    /// Returned by `solve` for parallel lines or a zero direction; negative, so it never
    /// counts as a hit for callers that accept only positive t.
    static constexpr float no_hit = -10000000.0f;

    /// Parameter t along this vector where its line meets the line of `a`, or `no_hit`.
    float solve(const Vector& a) const;
};

/// `v` rounded to a 32-bit float, for a float local that is used again in double arithmetic.
/// A plain cast is not enough there: g++ 12 at -O2 vectorises a pair of such narrowings (a
/// cosine and a sine) and multiplies the unrounded doubles. The empty asm takes the rounded
/// float in a register and gives back a value the optimiser cannot see through.
inline float to_float32(double v) {
    float f = static_cast<float>(v);
#if defined(__x86_64__) || defined(__i386__)
    __asm__("" : "+x"(f));
#elif defined(__aarch64__)
    __asm__("" : "+w"(f));
#else
    volatile float kept = f;
    f = kept;
#endif
    return f;
}

/// Distance from point C to the segment A-B (the distance to A when A equals B).
float pdist(float ax, float ay, float bx, float by, float cx, float cy);

/// `f` rounded to the nearest multiple of `r`, halves away from zero; `f` itself when r is 0.
double round_to(float f, float r);

// The random source lives in a namespace so that its symbol never meets POSIX `random()`
// from <stdlib.h>; the using-declaration below makes `random(n)` callable as a plain free
// function (the libc one takes no arguments, so overload resolution always picks ours).
namespace vorlan {

/// Next value of the program-wide random source, in 0 .. n-1 (0 when n is 0).
int random(int n);

/// State of the random source when the program starts: it is never seeded, so every run
/// begins here.
inline constexpr std::uint32_t random_start_state = 1;

/// Current state of the random source (`random_start_state` when the program starts).
std::uint32_t random_state();

/// Restores a state read by `random_state`, to replay a sequence (tests, saved scenes).
void set_random_state(std::uint32_t state);

/// What `random(n)` gives from the state `state`, which it advances as `random` advances the
/// program's state: a copy of the sequence that work done elsewhere can draw from.
int random_from(std::uint32_t& state, int n);

/// The state `draws` calls of `random` after `state` (the linear congruential step taken
/// `draws` times at once).
std::uint32_t random_jump(std::uint32_t state, std::uint64_t draws);

}  // namespace vorlan

using vorlan::random;
using vorlan::random_from;
using vorlan::random_jump;
using vorlan::random_start_state;
using vorlan::random_state;
using vorlan::set_random_state;
