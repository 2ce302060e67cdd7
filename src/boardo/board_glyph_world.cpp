// A drawing placed in the world, for sight rays that share one placing.
#include <cmath>

#include "boardo/boardo.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int PEN_UP = -1;

/// Whether u = num / den, rounded as Vector::solve rounds it, lies in (0, 1]. Where the
/// quotient is clearly inside, no division is needed: 1e-30 keeps it far above the float
/// underflow to 0, and a margin of 1e-6 far below 1 keeps its rounding below 1.
inline bool u_in_line(double num, float den) {
    if (den == 0.0f) return false;
    const double ad = std::fabs(double(den));
    const double r = den < 0.0f ? -num : num;
    if (r > ad * 1e-30 && r < ad * (1.0 - 1e-6)) return true;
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

int GlyphWorld::solve(const Vector& v, float& dist, float& red, float& green, float& blue) const {
    if (num_points_ < 2) return 0;
    dist = 10000000.0f;
    int hit = 0;
    int code = 0;
    const double vx = v.x, vy = v.y, vdx = v.dx, vdy = v.dy;
    const int n = lines();
    const double* px = px_.data();
    const double* py = py_.data();
    const double* ldx = dx_.data();
    const double* ldy = dy_.data();

    // Lines are tested in drawing order and only a strictly nearer crossing replaces the one
    // found, as in BoardGlyph::solve, so ties go to the earlier line.
    auto exact = [&](int i, double num, float den) {
        if (!u_in_line(num, den)) return;
        const float t = ray_param(v, static_cast<float>(px[i]), static_cast<float>(py[i]),
                                  static_cast<float>(ldx[i]), static_cast<float>(ldy[i]));
        if (t < dist) {
            dist = t;
            hit = 1;
            code = code_[i];
        }
    };

    int i = 0;
#if defined(__x86_64__)
    // Two lines at a time through the quick reject; the same double operations per lane.
    const __m128d mvx = _mm_set1_pd(vx), mvy = _mm_set1_pd(vy);
    const __m128d mvdx = _mm_set1_pd(vdx), mvdy = _mm_set1_pd(vdy);
    const __m128d sign_bit = _mm_set1_pd(-0.0);
    for (; i + 2 <= n; i += 2) {
        const __m128d lx = _mm_loadu_pd(ldx + i), ly = _mm_loadu_pd(ldy + i);
        const __m128d sx = _mm_loadu_pd(px + i), sy = _mm_loadu_pd(py + i);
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
        if (pass & 1) exact(i, _mm_cvtsd_f64(num), static_cast<float>(_mm_cvtsd_f64(den)));
        if (pass & 2)
            exact(i + 1, _mm_cvtsd_f64(_mm_unpackhi_pd(num, num)),
                  static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(den, den))));
    }
#endif
    for (; i < n; ++i) {
        const float den = static_cast<float>(ldx[i] * vdy - ldy[i] * vdx);
        const double num = (py[i] - vy) * vdx + vdy * (vx - px[i]);
        if (may_cross(num, den)) exact(i, num, den);
    }

    if (code < 0 || code > 15) code = 0;
    red = bo_rt[code];
    green = bo_gt[code];
    blue = bo_bt[code];
    return hit;
}
