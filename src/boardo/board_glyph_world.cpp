// A drawing placed in the world, for sight rays that share one placing.
#include <cmath>

#include "boardo/boardo.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int PEN_UP = -1;

/// The exact test of line `i` after the quick one let it through: the crossing parameter on
/// the line in (0, 1] as Vector::solve(line, ray) rounds it, then the distance along the ray.
/// Returns false when the line is missed.
inline bool line_hit(const Vector& v, float px, float py, float ldx, float ldy, double num,
                     float den, float& t) {
    if (den == 0.0f) return false;
    const float u = static_cast<float>(num / den);
    if (!(u > 0.0f && u <= 1.0f)) return false;
    Vector seg;
    seg.x = px;
    seg.y = py;
    seg.dx = ldx;
    seg.dy = ldy;
    t = v.solve(seg);
    return true;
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
        float t;
        if (!line_hit(v, static_cast<float>(px[i]), static_cast<float>(py[i]),
                      static_cast<float>(ldx[i]), static_cast<float>(ldy[i]), num, den, t))
            return;
        if (t < dist) {
            dist = t;
            hit = 1;
            code = code_[i];
        }
    };

    int i = 0;
#if defined(__SSE2__)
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
        alignas(16) double nums[2];
        alignas(16) double dens[2];
        _mm_store_pd(nums, num);
        _mm_store_pd(dens, den);
        if (pass & 1) exact(i, nums[0], static_cast<float>(dens[0]));
        if (pass & 2) exact(i + 1, nums[1], static_cast<float>(dens[1]));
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
