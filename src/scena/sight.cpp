// Sight rays over placed drawings and contiguous bounding circles.
#include "scena/sight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "beast/beast.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

inline Beast* next_beast(BoardO* b) {
    return static_cast<Beast*>(b->next);
}

template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

bool SightCache::same_place(const Entry& e) {
    const BoardO* o = e.obj;
    return same_bits(e.x, o->x) && same_bits(e.y, o->y) && same_bits(e.radi, o->radi) &&
           same_bits(e.heading, o->heading) && e.default_color == o->default_color &&
           e.can_collide == o->can_collide &&
           static_cast<std::size_t>(o->glyph.num_points) == e.colors.size();
}

bool SightCache::same_drawing(const Entry& e) {
    const BoardGlyph& g = e.obj->glyph;
    const std::size_t n = e.colors.size();
    if (static_cast<std::size_t>(g.num_points) != n) return false;
    if (n == 0) return true;
    return std::memcmp(g.points, e.points.data(), 2 * n * sizeof(float)) == 0 &&
           std::memcmp(g.colors, e.colors.data(), n * sizeof(int)) == 0;
}

void SightCache::place(std::size_t i) {
    Entry& e = entries_[i];
    const BoardO* o = e.obj;
    const BoardGlyph& g = o->glyph;
    e.x = o->x;
    e.y = o->y;
    e.radi = o->radi;
    e.heading = o->heading;
    e.default_color = o->default_color;
    e.can_collide = o->can_collide;
    const std::size_t n = g.num_points > 0 ? static_cast<std::size_t>(g.num_points) : 0;
    e.points.assign(g.points, g.points + 2 * n);
    e.colors.assign(g.colors, g.colors + n);
    e.circle = g.num_points > 3;
    if (e.plain) e.world.place(g, o->x, o->y, o->heading, o->default_color);

    // The terms of BoardO::circle_solve(ray, dist, radi) that do not depend on the ray.
    const float r = o->radi + o->radi;
    cx_[i] = o->x;
    cy_[i] = o->y;
    cxx_[i] = o->x * o->x;
    cyy_[i] = o->y * o->y;
    r2_[i] = r * r;
    // An object with its own solve is always asked.
    has_circle_[i] = e.plain && e.circle ? 1 : 0;
    collide_[i] = o->can_collide != 0;
}

void SightCache::begin(BoardO* boardos, Beast* beasts) {
    std::size_t count = 0;
    for (BoardO* o = boardos; o != nullptr; o = o->next) ++count;
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) ++count;
    const std::size_t padded = (count + 7) / 8 * 8;
    if (padded != cx_.size()) {
        for (auto* v : {&cx_, &cy_, &cxx_, &cyy_, &r2_}) v->assign(padded, 0.0f);
        has_circle_.assign(padded, 0);
        collide_.assign(padded, 0);
        pass_.assign((padded + 63) / 64, 0);
    }
    // The padding after the last entry never passes, also where a longer list stood before.
    for (std::size_t i = count; i < padded; ++i) {
        has_circle_[i] = 0;
        collide_[i] = 0;
    }
    // A changed count shifts every index: then every entry is placed again.
    const bool same_count = entries_.size() == count;
    entries_.resize(count);

    std::size_t i = 0;
    auto take = [&](BoardO* o) {
        Entry& e = entries_[i];
        const bool known = same_count && e.obj == o && same_drawing(e) && same_place(e);
        if (!known) {
            e.obj = o;
            // Only BoardO::solve is reproduced here; any other override is called as it is.
            e.plain = typeid(*o) == typeid(BoardO) || typeid(*o) == typeid(Beast);
            place(i);
        }
        ++i;
    };
    for (BoardO* o = boardos; o != nullptr; o = o->next) take(o);
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) take(b);
    last_looker_ = nullptr;
    acting_ = SIZE_MAX;
    active_ = true;
}

void SightCache::refresh() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!same_place(entries_[i])) place(i);
    }
}

void SightCache::acted(std::size_t i) {
    if (active_ && i < entries_.size() && !same_place(entries_[i])) place(i);
    acting_ = SIZE_MAX;
}

void SightCache::look(const BoardO* bop, const Vector& ray, float& dist, float& red, float& green,
                      float& blue) {
    // Objects move only while they act, and a beast's rays are cast together in its act.
    if (bop != last_looker_) {
        last_looker_ = bop;
        if (acting_ < entries_.size() && entries_[acting_].obj == bop) {
            looker_index_ = acting_;
            if (!same_place(entries_[acting_])) place(acting_);
        } else {
            refresh();
            looker_index_ = entries_.size();
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                if (entries_[i].obj == bop) looker_index_ = i;
            }
        }
    }
    const std::size_t n = entries_.size();
    circle_pass(ray);
    if (looker_index_ < n) pass_[looker_index_ / 64] &= ~(std::uint64_t{1} << (looker_index_ % 64));

    // The objects left, in list order.
    for (std::size_t w = 0; w < pass_.size(); ++w) {
        std::uint64_t bits = pass_[w];
        while (bits != 0) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            bits &= bits - 1;
            Entry& e = entries_[i];
            float d, r, g, b;
            int hit;
            if (!e.plain) {
                hit = e.obj->solve(ray, &d, &r, &g, &b);
            } else {
                if (!e.world.may_hit(ray)) continue;
                hit = e.world.solve(ray, d, r, g, b);
            }
            if (hit && d > 0.0f && d < dist) {
                dist = d;
                red = r;
                green = g;
                blue = b;
            }
        }
    }
}

#if defined(__x86_64__)
namespace {

/// The circle arrays of a SightCache, for the eight-lane pass.
struct CircleLanes {
    const float *cx, *cy, *cxx, *cyy, *r2;
    const std::int32_t *has_circle, *collide;
};

/// SightCache::circle_pass eight objects at a time, with the same float operations in each
/// lane as its four-lane loop, for processors that have the wider registers. `n` is a
/// multiple of eight within the padding.
__attribute__((target("avx2"))) void circle_pass_eight(const CircleLanes& a, std::size_t n,
                                                       const Vector& ray, float vv,
                                                       std::uint64_t* pass) {
    const __m256 mvx = _mm256_set1_ps(ray.x), mvy = _mm256_set1_ps(ray.y);
    const __m256 mvdx = _mm256_set1_ps(ray.dx), mvdy = _mm256_set1_ps(ray.dy);
    const __m256 mvv = _mm256_set1_ps(vv), two = _mm256_set1_ps(2.0f), four = _mm256_set1_ps(4.0f);
    const __m256 below = _mm256_set1_ps(-std::numeric_limits<float>::denorm_min());
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t i = 0; i < n; i += 8) {
        const __m256 x = _mm256_loadu_ps(a.cx + i), y = _mm256_loadu_ps(a.cy + i);
        const __m256 b =
            _mm256_mul_ps(two, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(mvx, x), mvdx),
                                             _mm256_mul_ps(_mm256_sub_ps(mvy, y), mvdy)));
        __m256 c = _mm256_add_ps(_mm256_add_ps(mvv, _mm256_loadu_ps(a.cxx + i)),
                                 _mm256_loadu_ps(a.cyy + i));
        c = _mm256_sub_ps(
            c, _mm256_mul_ps(two, _mm256_add_ps(_mm256_mul_ps(mvy, y), _mm256_mul_ps(x, mvx))));
        c = _mm256_sub_ps(c, _mm256_loadu_ps(a.r2 + i));
        const __m256 t = _mm256_sub_ps(_mm256_mul_ps(b, b), _mm256_mul_ps(four, c));
        const __m256 q = _mm256_sub_ps(b, _mm256_sqrt_ps(t));
        const int through = _mm256_movemask_ps(_mm256_cmp_ps(q, below, _CMP_LT_OQ));
        const __m256i need = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.has_circle + i));
        const __m256i hit = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.collide + i));
        const int needs = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_sub_epi32(zero, need)));
        const int collide = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_sub_epi32(zero, hit)));
        const int go = (through | ~needs) & collide;
        pass[i / 64] |= static_cast<std::uint64_t>(go & 255) << (i % 64);
    }
}

const bool eight_lanes_present = __builtin_cpu_supports("avx2");
bool eight_lanes_allowed = true;

}  // namespace
#endif

bool SightCache::use_eight_lanes(bool allow) {
#if defined(__x86_64__)
    eight_lanes_allowed = allow;
    return allow && eight_lanes_present;
#else
    (void)allow;
    return false;
#endif
}

void SightCache::circle_pass(const Vector& ray) {
    const std::size_t n = entries_.size();
    const float vx = ray.x, vy = ray.y, vdx = ray.dx, vdy = ray.dy;
    const float vv = vx * vx + vy * vy;
    std::fill(pass_.begin(), pass_.end(), 0);
    std::size_t i = 0;
#if defined(__x86_64__)
    if (eight_lanes_present && eight_lanes_allowed) {
        const CircleLanes lanes{cx_.data(), cy_.data(),         cxx_.data(),    cyy_.data(),
                                r2_.data(), has_circle_.data(), collide_.data()};
        circle_pass_eight(lanes, (n + 7) / 8 * 8, ray, vv, pass_.data());
        return;
    }
#endif
#if defined(__SSE2__)
    // BoardO::circle_solve four objects at a time: the ray passes when the far root
    // (b - sqrt(t)) / -2 is above 0. A negative t gives NaN there, which fails the test, just
    // as the early return does; and the near root can only be above 0 when the far one is.
    // Halving q = b - sqrt(t) and turning its sign gives a float above 0 exactly when q is
    // below the smallest subnormal (q equal to it halves to a tie that rounds to 0), so the
    // division is replaced by that comparison.
    const __m128 mvx = _mm_set1_ps(vx), mvy = _mm_set1_ps(vy);
    const __m128 mvdx = _mm_set1_ps(vdx), mvdy = _mm_set1_ps(vdy);
    const __m128 mvv = _mm_set1_ps(vv), two = _mm_set1_ps(2.0f), four = _mm_set1_ps(4.0f);
    const __m128 below = _mm_set1_ps(-std::numeric_limits<float>::denorm_min());
    for (; i < n; i += 4) {
        const __m128 x = _mm_loadu_ps(&cx_[i]), y = _mm_loadu_ps(&cy_[i]);
        const __m128 b = _mm_mul_ps(two, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(mvx, x), mvdx),
                                                    _mm_mul_ps(_mm_sub_ps(mvy, y), mvdy)));
        __m128 c = _mm_add_ps(_mm_add_ps(mvv, _mm_loadu_ps(&cxx_[i])), _mm_loadu_ps(&cyy_[i]));
        c = _mm_sub_ps(c, _mm_mul_ps(two, _mm_add_ps(_mm_mul_ps(mvy, y), _mm_mul_ps(x, mvx))));
        c = _mm_sub_ps(c, _mm_loadu_ps(&r2_[i]));
        const __m128 t = _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(four, c));
        const __m128 q = _mm_sub_ps(b, _mm_sqrt_ps(t));
        const int through = _mm_movemask_ps(_mm_cmplt_ps(q, below));
        const __m128i need = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&has_circle_[i]));
        const int needs =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_sub_epi32(_mm_setzero_si128(), need)));
        const int collide = _mm_movemask_ps(_mm_castsi128_ps(_mm_sub_epi32(
            _mm_setzero_si128(), _mm_loadu_si128(reinterpret_cast<const __m128i*>(&collide_[i])))));
        const int pass = (through | ~needs) & collide;
        pass_[i / 64] |= static_cast<std::uint64_t>(pass & 15) << (i % 64);
    }
#else
    for (; i < n; ++i) {
        const float x = cx_[i], y = cy_[i];
        const float b = 2.0f * ((vx - x) * vdx + (vy - y) * vdy);
        const float c = vv + cxx_[i] + cyy_[i] - 2.0f * (vy * y + x * vx) - r2_[i];
        const float t = b * b - 4.0f * c;
        const float d2 = (b - std::sqrt(t)) / -2.0f;
        const bool pass = (!has_circle_[i] || d2 > 0.0f) && collide_[i];
        if (pass) pass_[i / 64] |= std::uint64_t{1} << (i % 64);
    }
#endif
}
