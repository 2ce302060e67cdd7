// A drawing placed in the world, for sight rays that share one placing.
#include <algorithm>
#include <cmath>

#include "boardo/boardo.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int PEN_UP = -1;

/// Whether u = num / den, rounded as Vector::solve rounds it, lies in (0, 1]. Where the
/// quotient is clearly inside or outside, no division is needed: 1e-30 keeps it far above
/// the float underflow to 0, and a margin of 1e-6 around 1 keeps its rounding on the same
/// side of 1; a negative quotient rounds to a negative float or to -0, never above 0.
inline bool u_in_line(double num, float den) {
    if (den == 0.0f) return false;
    const double ad = std::fabs(double(den));
    const double r = den < 0.0f ? -num : num;
    if (r > ad * 1e-30 && r < ad * (1.0 - 1e-6)) return true;
    if (r > ad * (1.0 + 1e-6) || r < 0.0) return false;  // clearly beyond 1, or below 0
    const float u = static_cast<float>(num / den);
    return u > 0.0f && u <= 1.0f;
}

/// Vector::solve(ray, line): where along the ray its line meets the line from (px, py) by
/// (ldx, ldy), with the same operations.
inline float ray_param(const Vector& v, float px, float py, float ldx, float ldy) {
    const float denom = static_cast<float>(double(v.dx) * ldy - double(v.dy) * ldx);
    if (denom == 0.0f) return Vector::no_hit;
    const double num = (double(v.y) - py) * ldx + double(ldy) * (double(px) - v.x);
    return static_cast<float>(num / denom);
}

/// The quick reject of BoardGlyph::solve: false only when u = num / den cannot lie in (0, 1].
inline bool may_cross(double num, float den) {
    const double ad = std::fabs(double(den));
    const double r = num * std::copysign(1.0, double(den));
    return std::fabs(r - ad) <= ad;
}

}  // namespace

void GlyphWorld::place(const BoardGlyph& g, float cx, float cy, double ang, int default_color) {
    num_points_ = g.num_points;
    code_.clear();
    lines_.clear();
    if (g.num_points < 2) return;
    for (int i = 1; i < g.num_points; ++i)
        if (g.colors[i] != PEN_UP) code_.push_back(g.colors[i] == -2 ? default_color : g.colors[i]);
    // Lines of length 0 up to a multiple of four, for the four-lane scan: they never cross.
    const std::size_t n = padded();
    lines_.assign(4 * n, 0.0);
    double* px = lines_.data();
    double* py = px + n;
    double* dx = py + n;
    double* dy = dx + n;
    const double c = std::cos(ang);
    const double s = std::sin(ang);
    const float* pt = g.points;
    float ax = static_cast<float>(pt[0] * c - pt[1] * s + cx);
    float ay = static_cast<float>(pt[0] * s + pt[1] * c + cy);
    std::size_t k = 0;
    for (int i = 1; i < g.num_points; ++i) {
        const float lx = pt[2 * i];
        const float ly = pt[2 * i + 1];
        const float qx = static_cast<float>(lx * c - ly * s + cx);
        const float qy = static_cast<float>(lx * s + ly * c + cy);
        if (g.colors[i] != PEN_UP) {
            px[k] = ax;
            py[k] = ay;
            dx[k] = qx - ax;
            dy[k] = qy - ay;
            ++k;
        }
        ax = qx;
        ay = qy;
    }
    bound_lines();
}

void GlyphWorld::bound_lines() {
    centre_x_ = centre_y_ = reach_ = 0.0;
    if (code_.empty()) return;
    const std::size_t n = padded(), m = code_.size();
    const double* px = lines_.data();
    const double* py = px + n;
    const double* dx = py + n;
    const double* dy = dx + n;
    // The circle only has to hold every line that can be crossed: std::min and std::max
    // pass over a coordinate that is not a number as fmin and fmax do (a line with one is
    // never crossed), inline.
    double lo_x = px[0], hi_x = px[0], lo_y = py[0], hi_y = py[0];
    for (std::size_t i = 0; i < m; ++i) {
        const double ex = px[i] + dx[i], ey = py[i] + dy[i];
        lo_x = std::min(lo_x, std::min(px[i], ex));
        hi_x = std::max(hi_x, std::max(px[i], ex));
        lo_y = std::min(lo_y, std::min(py[i], ey));
        hi_y = std::max(hi_y, std::max(py[i], ey));
    }
    centre_x_ = lo_x / 2.0 + hi_x / 2.0;
    centre_y_ = lo_y / 2.0 + hi_y / 2.0;
    double r2 = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        const double ax = px[i] - centre_x_, ay = py[i] - centre_y_;
        const double bx = px[i] + dx[i] - centre_x_, by = py[i] + dy[i] - centre_y_;
        r2 = std::max(r2, std::max(ax * ax + ay * ay, bx * bx + by * by));
    }
    reach_ = std::sqrt(r2) * (1.0 + 1e-9);
}

namespace {

/// One ray's walk over a placed drawing's lines.
struct LineScan {
    const Vector& v;
    const double* px;
    const double* py;
    const double* ldx;
    const double* ldy;
    const int* codes;
    float dist = 10000000.0f;
    int hit = 0;
    int code = 0;
    int line = 0;  ///< of the crossing found

    /// The exact test of line `i` once the quick one let it through. Lines are tried in
    /// drawing order and only a strictly nearer crossing replaces the one found, as in
    /// BoardGlyph::solve, so ties go to the earlier line.
    void exact(int i, double num, float den) {
        if (!u_in_line(num, den)) return;
        const float t = ray_param(v, static_cast<float>(px[i]), static_cast<float>(py[i]),
                                  static_cast<float>(ldx[i]), static_cast<float>(ldy[i]));
        if (t < dist) {
            dist = t;
            hit = 1;
            line = i;
            code = codes[i];
        }
    }
};

#if defined(__x86_64__)

/// Lines two at a time through the quick reject, with the same double operations per lane
/// as may_cross. Returns the first line not yet tried.
int scan_two_lanes(LineScan& s, int n) {
    const __m128d mvx = _mm_set1_pd(s.v.x), mvy = _mm_set1_pd(s.v.y);
    const __m128d mvdx = _mm_set1_pd(s.v.dx), mvdy = _mm_set1_pd(s.v.dy);
    const __m128d sign_bit = _mm_set1_pd(-0.0);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d lx = _mm_loadu_pd(s.ldx + i), ly = _mm_loadu_pd(s.ldy + i);
        const __m128d sx = _mm_loadu_pd(s.px + i), sy = _mm_loadu_pd(s.py + i);
        const __m128d den_d = _mm_sub_pd(_mm_mul_pd(lx, mvdy), _mm_mul_pd(ly, mvdx));
        const __m128d den = _mm_cvtps_pd(_mm_cvtpd_ps(den_d));  // rounded to float
        const __m128d num = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(sy, mvy), mvdx),
                                       _mm_mul_pd(mvdy, _mm_sub_pd(mvx, sx)));
        const __m128d ad = _mm_andnot_pd(sign_bit, den);
        // num * copysign(1, den): multiplying by +-1 only sets the sign, as the xor does.
        const __m128d r = _mm_xor_pd(num, _mm_and_pd(den, sign_bit));
        const __m128d gap = _mm_andnot_pd(sign_bit, _mm_sub_pd(r, ad));
        const int pass = _mm_movemask_pd(_mm_cmple_pd(gap, ad));
        if (pass == 0) continue;
        if (pass & 1) s.exact(i, _mm_cvtsd_f64(num), static_cast<float>(_mm_cvtsd_f64(den)));
        if (pass & 2)
            s.exact(i + 1, _mm_cvtsd_f64(_mm_unpackhi_pd(num, num)),
                    static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(den, den))));
    }
    return i;
}

/// Each lane rounded to float and widened back.
__attribute__((target("avx2"))) inline __m256d to_float(__m256d d) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(d));
}

/// The nearest crossing over all lines, four lines at a time and without a branch per line,
/// for processors that have the wider registers. Each lane makes the exact steps of
/// LineScan::exact: u rounded to float must lie in (0, 1], then t is Vector::solve's quotient
/// rounded to float (no_hit where its denominator is 0); the strictly smaller t wins, so
/// among equal ones the earliest line does, as in the walk. `n` lines are padded to a
/// multiple of four with lines of length 0, which never cross.
__attribute__((target("avx2"))) void scan_four_lanes(LineScan& s, int n) {
    const __m256d mvx = _mm256_set1_pd(s.v.x), mvy = _mm256_set1_pd(s.v.y);
    const __m256d mvdx = _mm256_set1_pd(s.v.dx), mvdy = _mm256_set1_pd(s.v.dy);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d no_hit = _mm256_set1_pd(Vector::no_hit);
    __m256d best = _mm256_set1_pd(s.dist);
    __m256d best_line = _mm256_set1_pd(-1.0);
    const __m256d first = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    for (int i = 0; i < n; i += 4) {
        const __m256d line = _mm256_add_pd(first, _mm256_set1_pd(i));
        const __m256d lx = _mm256_loadu_pd(s.ldx + i), ly = _mm256_loadu_pd(s.ldy + i);
        const __m256d sx = _mm256_loadu_pd(s.px + i), sy = _mm256_loadu_pd(s.py + i);
        // u, where the ray's line crosses the line, as u_in_line rounds it.
        const __m256d den =
            to_float(_mm256_sub_pd(_mm256_mul_pd(lx, mvdy), _mm256_mul_pd(ly, mvdx)));
        const __m256d num = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(sy, mvy), mvdx),
                                          _mm256_mul_pd(mvdy, _mm256_sub_pd(mvx, sx)));
        const __m256d u = to_float(_mm256_div_pd(num, den));
        const __m256d in_line = _mm256_and_pd(
            _mm256_cmp_pd(den, zero, _CMP_NEQ_OQ),
            _mm256_and_pd(_mm256_cmp_pd(u, zero, _CMP_GT_OQ), _mm256_cmp_pd(u, one, _CMP_LE_OQ)));
        // t, where along the ray, as ray_param gives it.
        const __m256d denom =
            to_float(_mm256_sub_pd(_mm256_mul_pd(mvdx, ly), _mm256_mul_pd(mvdy, lx)));
        const __m256d tnum = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(mvy, sy), lx),
                                           _mm256_mul_pd(ly, _mm256_sub_pd(sx, mvx)));
        const __m256d t = _mm256_blendv_pd(to_float(_mm256_div_pd(tnum, denom)), no_hit,
                                           _mm256_cmp_pd(denom, zero, _CMP_EQ_OQ));
        const __m256d nearer = _mm256_and_pd(in_line, _mm256_cmp_pd(t, best, _CMP_LT_OQ));
        best = _mm256_blendv_pd(best, t, nearer);
        best_line = _mm256_blendv_pd(best_line, line, nearer);
    }
    alignas(32) double t[4];
    alignas(32) double at[4];
    _mm256_store_pd(t, best);
    _mm256_store_pd(at, best_line);
    for (int k = 0; k < 4; ++k) {
        if (at[k] < 0.0) continue;
        const int i = static_cast<int>(at[k]);
        const float tk = static_cast<float>(t[k]);
        if (tk < s.dist || (s.hit && tk == s.dist && i < s.line)) {
            s.dist = tk;
            s.hit = 1;
            s.line = i;
            s.code = s.codes[i];
        }
    }
}

#endif

/// The widest lanes the processor has.
int widest_present() {
#if defined(__x86_64__)
    __builtin_cpu_init();  // this runs as a static initialiser, perhaps before libgcc's
    if (__builtin_cpu_supports("avx512f")) return 8;
    if (__builtin_cpu_supports("avx2")) return 4;
    return 2;
#else
    return 1;
#endif
}

const int lanes_present = widest_present();
int lanes_in_use = lanes_present;

}  // namespace

int set_sight_lanes(int widest) {
    int lanes = 1;
    while (lanes * 2 <= widest && lanes * 2 <= lanes_present) lanes *= 2;
    lanes_in_use = lanes;
    return lanes;
}

int sight_lanes() {
    return lanes_in_use;
}

int GlyphWorld::solve(const Vector& v, float& dist, float& red, float& green, float& blue) const {
    if (num_points_ < 2) return 0;
    const int n = lines();
    const std::size_t stride = padded();
    const double* px = lines_.data();
    LineScan s{v, px, px + stride, px + 2 * stride, px + 3 * stride, code_.data()};
    int i = 0;
#if defined(__x86_64__)
    if (lanes_in_use >= 4) {
        scan_four_lanes(s, n);
        i = n;
    } else if (lanes_in_use == 2) {
        i = scan_two_lanes(s, n);
    }
#endif
    const double vx = v.x, vy = v.y, vdx = v.dx, vdy = v.dy;
    for (; i < n; ++i) {
        const float den = static_cast<float>(s.ldx[i] * vdy - s.ldy[i] * vdx);
        const double num = (s.py[i] - vy) * vdx + vdy * (vx - s.px[i]);
        if (may_cross(num, den)) s.exact(i, num, den);
    }

    int code = s.code;
    if (code < 0 || code > 15) code = 0;
    dist = s.dist;
    red = bo_rt[code];
    green = bo_gt[code];
    blue = bo_bt[code];
    return s.hit;
}
