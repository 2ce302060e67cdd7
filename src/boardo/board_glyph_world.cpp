// A drawing placed in the world, for sight rays that share one placing.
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

#if defined(__x86_64__)

#endif

}  // namespace

void GlyphWorld::place(const BoardGlyph& g, float cx, float cy, double ang, int default_color) {
    num_points_ = g.num_points;
    px_.clear();
    py_.clear();
    dx_.clear();
    dy_.clear();
    code_.clear();
    if (g.num_points < 2) return;
    const double c = std::cos(ang);
    const double s = std::sin(ang);
    const float* pt = g.points;
    float px = static_cast<float>(pt[0] * c - pt[1] * s + cx);
    float py = static_cast<float>(pt[0] * s + pt[1] * c + cy);
    for (int i = 1; i < g.num_points; ++i) {
        const float lx = pt[2 * i];
        const float ly = pt[2 * i + 1];
        const float qx = static_cast<float>(lx * c - ly * s + cx);
        const float qy = static_cast<float>(lx * s + ly * c + cy);
        const int line_code = g.colors[i];
        if (line_code != PEN_UP) {
            px_.push_back(px);
            py_.push_back(py);
            dx_.push_back(qx - px);
            dy_.push_back(qy - py);
            code_.push_back(line_code == -2 ? default_color : line_code);
        }
        px = qx;
        py = qy;
    }
    bound_lines();
}

void GlyphWorld::bound_lines() {
    centre_x_ = centre_y_ = reach_ = 0.0;
    if (code_.empty()) return;
    double lo_x = px_[0], hi_x = px_[0], lo_y = py_[0], hi_y = py_[0];
    auto widen = [&](double x, double y) {
        lo_x = std::fmin(lo_x, x);
        hi_x = std::fmax(hi_x, x);
        lo_y = std::fmin(lo_y, y);
        hi_y = std::fmax(hi_y, y);
    };
    for (std::size_t i = 0; i < code_.size(); ++i) {
        widen(px_[i], py_[i]);
        widen(px_[i] + dx_[i], py_[i] + dy_[i]);
    }
    centre_x_ = lo_x / 2.0 + hi_x / 2.0;
    centre_y_ = lo_y / 2.0 + hi_y / 2.0;
    double r2 = 0.0;
    for (std::size_t i = 0; i < code_.size(); ++i) {
        for (int end = 0; end < 2; ++end) {
            const double ex = px_[i] + end * dx_[i] - centre_x_;
            const double ey = py_[i] + end * dy_[i] - centre_y_;
            r2 = std::fmax(r2, ex * ex + ey * ey);
        }
    }
    reach_ = std::sqrt(r2) * (1.0 + 1e-9);
}

bool GlyphWorld::may_hit(const Vector& v) const {
    if (code_.empty()) return false;  // solve reports no hit without lines
    const double vx = v.x, vy = v.y, vdx = v.dx, vdy = v.dy;
    const double len = std::sqrt(vdx * vdx + vdy * vdy);
    // Lines crossed by the ray's line lie within `reach_` of it. A line wholly `margin` away
    // has both ends on one side, so its crossing parameter u lies at least margin / (2 reach)
    // outside [0, 1]; the float rounding of the denominator moves u by a few parts in 10^8 of
    // itself, the double numerator by far less than the margin's absolute part.
    const double margin =
        1e-4 * reach_ +
        1e-6 * (std::fabs(centre_x_) + std::fabs(centre_y_) + std::fabs(vx) + std::fabs(vy)) +
        1e-30;
    const double cross = (centre_x_ - vx) * vdy - (centre_y_ - vy) * vdx;
    const bool far = std::fabs(cross) > (reach_ + margin) * len;
    // Not finite values decide nothing here: the full test handles them.
    return !(far && std::isfinite(len) && len > 0.0);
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

/// scan_two_lanes four lines at a time, for processors that have the wider registers.
__attribute__((target("avx2"))) int scan_four_lanes(LineScan& s, int n) {
    const __m256d mvx = _mm256_set1_pd(s.v.x), mvy = _mm256_set1_pd(s.v.y);
    const __m256d mvdx = _mm256_set1_pd(s.v.dx), mvdy = _mm256_set1_pd(s.v.dy);
    const __m256d sign_bit = _mm256_set1_pd(-0.0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d lx = _mm256_loadu_pd(s.ldx + i), ly = _mm256_loadu_pd(s.ldy + i);
        const __m256d sx = _mm256_loadu_pd(s.px + i), sy = _mm256_loadu_pd(s.py + i);
        const __m256d den_d = _mm256_sub_pd(_mm256_mul_pd(lx, mvdy), _mm256_mul_pd(ly, mvdx));
        const __m256d den = _mm256_cvtps_pd(_mm256_cvtpd_ps(den_d));
        const __m256d num = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(sy, mvy), mvdx),
                                          _mm256_mul_pd(mvdy, _mm256_sub_pd(mvx, sx)));
        const __m256d ad = _mm256_andnot_pd(sign_bit, den);
        const __m256d r = _mm256_xor_pd(num, _mm256_and_pd(den, sign_bit));
        const __m256d gap = _mm256_andnot_pd(sign_bit, _mm256_sub_pd(r, ad));
        int pass = _mm256_movemask_pd(_mm256_cmp_pd(gap, ad, _CMP_LE_OQ));
        if (pass == 0) continue;
        alignas(32) double nums[4];
        alignas(32) double dens[4];
        _mm256_store_pd(nums, num);
        _mm256_store_pd(dens, den);
        while (pass != 0) {
            const int k = __builtin_ctz(static_cast<unsigned>(pass));
            pass &= pass - 1;
            s.exact(i + k, nums[k], static_cast<float>(dens[k]));
        }
    }
    return i;
}

bool four_lanes_allowed = false;
const bool four_lanes_present = __builtin_cpu_supports("avx2");

#endif

}  // namespace

bool GlyphWorld::use_four_lanes(bool allow) {
#if defined(__x86_64__)
    four_lanes_allowed = allow;
    return allow && four_lanes_present;
#else
    (void)allow;
    return false;
#endif
}

int GlyphWorld::solve(const Vector& v, float& dist, float& red, float& green, float& blue) const {
    if (num_points_ < 2) return 0;
    const int n = lines();
    LineScan s{v, px_.data(), py_.data(), dx_.data(), dy_.data(), code_.data()};
    int i = 0;
#if defined(__x86_64__)
    i = four_lanes_allowed && four_lanes_present ? scan_four_lanes(s, n) : scan_two_lanes(s, n);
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
