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
    const double r = static_cast<double>(o->radi) + o->radi;
    // The circle around the drawing's lines, for a look before the entry itself.
    Reach& q = reach_[i];
    q = Reach{};
    q.plain = e.plain;
    q.circle = e.circle;
    if (e.plain && !e.world.bounds(q.x, q.y, q.r)) q.r = -1.0;  // no line: never a hit
    cx_[i] = o->x;
    cy_[i] = o->y;
    cxx_[i] = cx_[i] * cx_[i];
    cyy_[i] = cy_[i] * cy_[i];
    r2_[i] = to_float32(r * r);
    circles_[i] = Circle{cx_[i], cy_[i], cxx_[i], cyy_[i], r2_[i], e.circle};
    origin_terms_ = false;
    // An object with its own solve is always asked.
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    const bool collides = o->can_collide != 0;
    const bool circled = e.plain && e.circle;
    always_[i / 64] = (always_[i / 64] & ~bit) | (collides && !circled ? bit : 0);
    circled_[i / 64] = (circled_[i / 64] & ~bit) | (collides && circled ? bit : 0);
    refile(i);
}

void SightCache::begin(BoardO* boardos, Beast* beasts, const SightCache* like) {
    std::size_t count = 0;
    for (BoardO* o = boardos; o != nullptr; o = o->next) ++count;
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) ++count;
    // The grid of the last pass takes the entries placed anew below, unless their indexes
    // shift; build_grid then keeps it, or lays it anew.
    if (entries_.size() != count) grid_on_ = false;
    const std::size_t padded = (count + 7) / 8 * 8;
    if (padded != cx_.size()) {
        for (auto* v : {&cx_, &cy_, &cxx_, &cyy_, &r2_, &ex_, &ey_, &c4_}) v->assign(padded, 0.0);
        for (auto* v : {&always_, &circled_, &pass_}) v->assign((padded + 63) / 64, 0);
        reach_.assign(padded, Reach{});
        circles_.assign(padded, Circle{});
    }
    // The padding after the last entry never passes, also where a longer list stood before.
    for (std::size_t i = count; i < padded; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        always_[i / 64] &= ~bit;
        circled_[i / 64] &= ~bit;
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
    build_grid(like);
    last_looker_ = nullptr;
    acting_ = SIZE_MAX;
    origin_terms_ = false;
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
    if (grid_on_ && look_grid(ray, dist, red, green, blue)) return;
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

namespace {

// Each pass sets a bit in `through` for every entry whose 2 radi circle the ray passes as
// BoardO::circle_solve decides it, over `n` entries (a multiple of eight within the padding).
// That is when the far root d2 = (b - sqrt(t)) / -2 is above 0: the near root is never the
// larger, and a negative t gives NaN, which fails the test as the early return does. The
// wide passes compare q = b - sqrt(t) with minus the smallest subnormal instead of dividing:
// q / -2 is above 0 exactly when q lies below it (that q halves to a tie that rounds to 0).

#if defined(__x86_64__)
constexpr double BELOW_ZERO = -std::numeric_limits<double>::denorm_min();
#endif

/// A ray's direction and the terms of its start (see SightCache::origin_terms), for the
/// passes that take them from there: b and t come out of the operations of
/// BoardO::circle_solve, in its order.
struct OriginRay {
    const double *ex, *ey, *c4;
    double vdx, vdy;
};

void origin_pass_plain(const OriginRay& a, std::size_t n, std::uint64_t* through) {
    for (std::size_t i = 0; i < n; ++i) {
        const double b = 2.0 * (a.ex[i] * a.vdx + a.ey[i] * a.vdy);
        const double d2 = (b - std::sqrt(b * b - a.c4[i])) / -2.0;
        if (d2 > 0.0) through[i / 64] |= std::uint64_t{1} << (i % 64);
    }
}

#if defined(__x86_64__)

// Most circles a ray cannot pass, and the wide passes leave out the square root for a group
// in which every lane is sure to fail, as it is when
// - t < 0: the square root is NaN, and so is q; or
// - the circle lies behind the ray's start and does not hold it: b >= 0 and 4 c >= 0. Then
//   t = b*b - 4c is at most b*b rounded, and in binary floating point the rounded square root
//   of a rounded square is the number itself (kept where b*b is a normal number), so
//   sqrt(t) <= b and q = b - sqrt(t) >= 0.
// A group with a lane not sure to fail is worked out in full, so every bit is as before.
constexpr double SURE_LOW = 1e-150, SURE_HIGH = 1e150;

void origin_pass_two(const OriginRay& a, std::size_t n, std::uint64_t* through) {
    const __m128d vdx = _mm_set1_pd(a.vdx), vdy = _mm_set1_pd(a.vdy);
    const __m128d two = _mm_set1_pd(2.0), zero = _mm_setzero_pd();
    const __m128d below = _mm_set1_pd(BELOW_ZERO);
    const __m128d low = _mm_set1_pd(SURE_LOW), high = _mm_set1_pd(SURE_HIGH);
    for (std::size_t i = 0; i < n; i += 2) {
        const __m128d b = _mm_mul_pd(two, _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(a.ex + i), vdx),
                                                     _mm_mul_pd(_mm_loadu_pd(a.ey + i), vdy)));
        const __m128d c4 = _mm_loadu_pd(a.c4 + i);
        const __m128d t = _mm_sub_pd(_mm_mul_pd(b, b), c4);
        const __m128d behind = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(b, low), _mm_cmple_pd(b, high)),
                                          _mm_cmpge_pd(c4, zero));
        if (_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(t, zero), behind)) == 0x3) continue;
        const __m128d q = _mm_sub_pd(b, _mm_sqrt_pd(t));
        const int bits = _mm_movemask_pd(_mm_cmplt_pd(q, below));
        through[i / 64] |= static_cast<std::uint64_t>(bits) << (i % 64);
    }
}

__attribute__((target("avx2"))) void origin_pass_four(const OriginRay& a, std::size_t n,
                                                      std::uint64_t* through) {
    const __m256d vdx = _mm256_set1_pd(a.vdx), vdy = _mm256_set1_pd(a.vdy);
    const __m256d two = _mm256_set1_pd(2.0), zero = _mm256_setzero_pd();
    const __m256d below = _mm256_set1_pd(BELOW_ZERO);
    const __m256d low = _mm256_set1_pd(SURE_LOW), high = _mm256_set1_pd(SURE_HIGH);
    for (std::size_t i = 0; i < n; i += 4) {
        const __m256d b =
            _mm256_mul_pd(two, _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(a.ex + i), vdx),
                                             _mm256_mul_pd(_mm256_loadu_pd(a.ey + i), vdy)));
        const __m256d c4 = _mm256_loadu_pd(a.c4 + i);
        const __m256d t = _mm256_sub_pd(_mm256_mul_pd(b, b), c4);
        const __m256d behind = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(b, low, _CMP_GE_OQ), _mm256_cmp_pd(b, high, _CMP_LE_OQ)),
            _mm256_cmp_pd(c4, zero, _CMP_GE_OQ));
        const __m256d sure = _mm256_or_pd(_mm256_cmp_pd(t, zero, _CMP_LT_OQ), behind);
        if (_mm256_movemask_pd(sure) == 0xF) continue;
        const __m256d q = _mm256_sub_pd(b, _mm256_sqrt_pd(t));
        const int bits = _mm256_movemask_pd(_mm256_cmp_pd(q, below, _CMP_LT_OQ));
        through[i / 64] |= static_cast<std::uint64_t>(bits) << (i % 64);
    }
}

__attribute__((target("avx512f"))) void origin_pass_eight(const OriginRay& a, std::size_t n,
                                                          std::uint64_t* through) {
    const __m512d vdx = _mm512_set1_pd(a.vdx), vdy = _mm512_set1_pd(a.vdy);
    const __m512d two = _mm512_set1_pd(2.0), zero = _mm512_setzero_pd();
    const __m512d below = _mm512_set1_pd(BELOW_ZERO);
    const __m512d low = _mm512_set1_pd(SURE_LOW), high = _mm512_set1_pd(SURE_HIGH);
    for (std::size_t i = 0; i < n; i += 8) {
        const __m512d b =
            _mm512_mul_pd(two, _mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(a.ex + i), vdx),
                                             _mm512_mul_pd(_mm512_loadu_pd(a.ey + i), vdy)));
        const __m512d c4 = _mm512_loadu_pd(a.c4 + i);
        const __m512d t = _mm512_sub_pd(_mm512_mul_pd(b, b), c4);
        const __mmask8 behind = _mm512_cmp_pd_mask(b, low, _CMP_GE_OQ) &
                                _mm512_cmp_pd_mask(b, high, _CMP_LE_OQ) &
                                _mm512_cmp_pd_mask(c4, zero, _CMP_GE_OQ);
        const __mmask8 sure = _mm512_cmp_pd_mask(t, zero, _CMP_LT_OQ) | behind;
        if (sure == 0xFF) continue;
        // Every lane kept: the same square roots as _mm512_sqrt_pd, whose undefined start
        // value g++ 12 warns about.
        const __m512d q = _mm512_sub_pd(b, _mm512_maskz_sqrt_pd(0xFF, t));
        const unsigned bits = _mm512_cmp_pd_mask(q, below, _CMP_LT_OQ);
        through[i / 64] |= static_cast<std::uint64_t>(bits) << (i % 64);
    }
}

#endif

}  // namespace

void SightCache::origin_terms(double x, double y) {
    if (origin_terms_ && same_bits(origin_x_, x) && same_bits(origin_y_, y)) return;
    // The operations of BoardO::circle_solve, in its order.
    const double vv = x * x + y * y;
    for (std::size_t i = 0; i < cx_.size(); ++i) {
        const double c = vv + cxx_[i] + cyy_[i] - 2.0 * (y * cy_[i] + cx_[i] * x) - r2_[i];
        ex_[i] = x - cx_[i];
        ey_[i] = y - cy_[i];
        c4_[i] = 4.0 * c;
    }
    origin_x_ = x;
    origin_y_ = y;
    origin_terms_ = true;
}

void SightCache::circle_pass(const Vector& ray) {
    const double vx = ray.x, vy = ray.y;
    const std::size_t n = cx_.size();
    std::fill(pass_.begin(), pass_.end(), 0);
    const int lanes = sight_lanes();
    origin_terms(vx, vy);
    const OriginRay o{ex_.data(), ey_.data(), c4_.data(), ray.dx, ray.dy};
    switch (lanes) {
#if defined(__x86_64__)
        case 8:
            origin_pass_eight(o, n, pass_.data());
            break;
        case 4:
            origin_pass_four(o, n, pass_.data());
            break;
        case 2:
            origin_pass_two(o, n, pass_.data());
            break;
#endif
        default:
            origin_pass_plain(o, n, pass_.data());
    }
    for (std::size_t w = 0; w < pass_.size(); ++w) pass_[w] = always_[w] | (pass_[w] & circled_[w]);
}
