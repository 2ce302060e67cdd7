// Uniform grid over particles.
#include "scena/particle_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "scena/scena.h"

namespace {

/// Most cells a side; a board is cut into about one cell per four particles.
constexpr int MAX_SIDE = 256;
/// A query touching more cells than this is answered by a scan.
constexpr long MAX_QUERY_CELLS = 256;

}  // namespace

int ParticleGrid::cell_of(double v, double inv, int count) const {
    // Multiplying by a positive constant never reverses two coordinates, nor do clamping and
    // truncating a value that is not negative (a floor there), so a particle inside [lo, hi]
    // lands between the cells of lo and hi.
    const double c = v * inv;
    if (!(c >= 0.0)) return 0;
    if (c >= count - 1) return count - 1;
    return static_cast<int>(c);
}

bool ParticleGrid::build(const std::vector<LinkFloat>& nodes, double xmax, double ymax) {
    invalidate();
    if (!(xmax > 0.0 && ymax > 0.0 && std::isfinite(xmax) && std::isfinite(ymax))) return false;
    // Indices stay below 2^31, so that they compare as signed numbers (see renumber).
    if (nodes.size() >= std::size_t{INT32_MAX}) return false;
    shift_x_ = shift_y_ = slack_ = 0.0;
    drifts_ = 0;
    extent_ = std::max(xmax, ymax);
    const double want = std::max(1.0, static_cast<double>(nodes.size()) / 4.0);
    const double side = std::sqrt(xmax * ymax / want);  // of a square cell
    nx_ = static_cast<int>(std::clamp(std::ceil(xmax / side), 1.0, double(MAX_SIDE)));
    ny_ = static_cast<int>(std::clamp(std::ceil(ymax / side), 1.0, double(MAX_SIDE)));
    inv_x_ = nx_ / xmax;
    inv_y_ = ny_ / ymax;

    const std::size_t cells = static_cast<std::size_t>(nx_) * ny_;
    start_.assign(cells + 1, 0);
    std::vector<std::uint32_t>& cell_index = scratch_;
    cell_index.resize(nodes.size());
    // Particles come in trails, so neighbours in the array mostly share a cell: counting runs
    // in a register keeps the counters from waiting on their own last update.
    // NONE: never within reach of any point
    std::uint32_t run_cell = NONE, run = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const LinkFloat& lf = nodes[i];
        std::uint32_t c = NONE;
        if (std::isfinite(lf.x) && std::isfinite(lf.y)) {
            extent_ = std::max(extent_, double(std::max(std::fabs(lf.x), std::fabs(lf.y))));
            c = static_cast<std::uint32_t>(cell_of(lf.y, inv_y_, ny_)) * nx_ +
                static_cast<std::uint32_t>(cell_of(lf.x, inv_x_, nx_));
        }
        cell_index[i] = c;
        if (c == run_cell) {
            ++run;
            continue;
        }
        if (run_cell != NONE) start_[run_cell + 1] += run;
        run_cell = c;
        run = 1;
    }
    if (run_cell != NONE) start_[run_cell + 1] += run;
    for (std::size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    items_.resize(start_[cells]);
    item_x_.resize(start_[cells]);
    item_y_.resize(start_[cells]);
    fill_.assign(start_.begin(), start_.end() - 1);
    std::uint32_t out = 0;
    run_cell = NONE;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::uint32_t c = cell_index[i];
        if (c != run_cell) {
            if (run_cell != NONE) fill_[run_cell] = out;
            run_cell = c;
            out = c != NONE ? fill_[c] : 0;
        }
        if (c == NONE) continue;
        items_[out] = static_cast<std::uint32_t>(i);
        item_x_[out] = nodes[i].x;
        item_y_[out] = nodes[i].y;
        ++out;
    }
    extra_head_.assign(cells, NONE);
    valid_ = true;
    return true;
}

void ParticleGrid::added(std::uint32_t index, float x, float y) {
    if (!valid_) return;
    if (index >= std::uint32_t{INT32_MAX}) {
        invalidate();
        return;
    }
    if (!(std::isfinite(x) && std::isfinite(y))) return;  // never within reach of any point
    extent_ = std::max(extent_, double(std::max(std::fabs(x), std::fabs(y))));
    // The cells hold where the particles were at the build: a newcomer goes where it would
    // have been then, had it drifted with the rest (queries allow for the rounding).
    const std::uint32_t c = static_cast<std::uint32_t>(cell_of(y - shift_y_, inv_y_, ny_)) * nx_ +
                            static_cast<std::uint32_t>(cell_of(x - shift_x_, inv_x_, nx_));
    extra_next_.push_back(extra_head_[c]);
    extra_head_[c] = static_cast<std::uint32_t>(extra_item_.size());
    extra_item_.push_back(index);
}

void ParticleGrid::drifted(double dx, double dy, std::span<const std::uint32_t> gone,
                           const std::vector<LinkFloat>& nodes, double xmax, double ymax) {
    if (!valid_) return;
    // A long-standing grid gathers slack, newcomers and holes: build afresh now and then.
    constexpr int MAX_DRIFTS = 64;
    constexpr std::size_t MAX_GONE = 32;
    // Survivors lie on the board only when it has a size.
    const bool board = xmax > 0.0 && ymax > 0.0 && std::isfinite(xmax) && std::isfinite(ymax);
    if (!board || !std::isfinite(dx) || !std::isfinite(dy) || ++drifts_ > MAX_DRIFTS ||
        gone.size() > MAX_GONE || extra_item_.size() > items_.size() / 8 + 64) {
        invalidate();
        return;
    }
    shift_x_ += dx;
    shift_y_ += dy;
    // Each step rounds a coordinate to float: an error of at most half a unit in the last
    // place of the result, which is below 2^-24 of its size; a unit more covers the sum of
    // the shifts above. After the step the survivors lie on the board.
    const double size = extent_ + std::max(std::fabs(dx), std::fabs(dy));
    slack_ += size * 0x1p-23;
    extent_ = std::max(xmax, ymax);
    if (!gone.empty()) renumber(gone, nodes);
}

namespace {

/// Eight indices, as signed numbers (indices stay below 2^31).
using Lanes = std::int32_t __attribute__((vector_size(32)));

/// Renumbers `n` indices at `a` as the array closes up over `gone` (ascending): an index
/// moves down by the number of gone indices below it. With `holes`, a gone index becomes a
/// hole (-1, as unsigned NONE); without, there must be none left. As signed numbers a hole is
/// below every index, so it stays a hole. Eight indices a step, without a branch on the data.
template <bool holes>
[[gnu::always_inline]] inline void close_up_lanes(std::uint32_t* a, std::size_t n,
                                                  std::span<const std::uint32_t> gone) {
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        Lanes it;
        std::memcpy(&it, a + k, sizeof it);
        Lanes below = {};
        Lanes hit = {};
        for (std::uint32_t g : gone) {
            const std::int32_t gi = static_cast<std::int32_t>(g);
            below -= it > gi;  // a true comparison is -1
            if constexpr (holes) hit |= it == gi;
        }
        const Lanes out = (it - below) | hit;
        std::memcpy(a + k, &out, sizeof out);
    }
    for (; k < n; ++k) {
        const std::int32_t it = static_cast<std::int32_t>(a[k]);
        std::int32_t below = 0;
        bool hit = false;
        for (std::uint32_t g : gone) {
            const std::int32_t gi = static_cast<std::int32_t>(g);
            below += it > gi;
            hit |= holes && it == gi;
        }
        a[k] = hit ? UINT32_MAX : static_cast<std::uint32_t>(it - below);
    }
}

// One copy for processors with 256-bit integer lanes, one for the rest, chosen on the first
// call. Not by the loader (target_clones): its resolver runs before a sanitizer's runtime is
// set up, and instrumented builds then crash while loading.
[[gnu::target("avx2")]] void close_up_avx2(std::uint32_t* a, std::size_t n,
                                           std::span<const std::uint32_t> gone) {
    close_up_lanes<true>(a, n, gone);
}

void close_up_plain(std::uint32_t* a, std::size_t n, std::span<const std::uint32_t> gone) {
    close_up_lanes<true>(a, n, gone);
}

[[gnu::target("avx2")]] void shift_down_avx2(std::uint32_t* a, std::size_t n,
                                             std::span<const std::uint32_t> gone) {
    close_up_lanes<false>(a, n, gone);
}

void shift_down_plain(std::uint32_t* a, std::size_t n, std::span<const std::uint32_t> gone) {
    close_up_lanes<false>(a, n, gone);
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

void close_up(std::uint32_t* a, std::size_t n, std::span<const std::uint32_t> gone) {
    if (has_avx2()) {
        close_up_avx2(a, n, gone);
    } else {
        close_up_plain(a, n, gone);
    }
}

void shift_down(std::uint32_t* a, std::size_t n, std::span<const std::uint32_t> gone) {
    if (has_avx2()) {
        shift_down_avx2(a, n, gone);
    } else {
        shift_down_plain(a, n, gone);
    }
}

}  // namespace

bool ParticleGrid::punch(std::uint32_t index, float x, float y) {
    if (!(std::isfinite(x) && std::isfinite(y))) return false;
    // Where the particle was filed: where it is now, back by the drift since the build, give
    // or take the rounding of that drift (as a query of radius 0 looks).
    const double reach =
        1e-9 * (std::fabs(x) + std::fabs(y) + extent_ + std::fabs(shift_x_) + std::fabs(shift_y_)) +
        slack_ + 1e-300;
    const double qx = x - shift_x_, qy = y - shift_y_;
    const int x0 = cell_of(qx - reach, inv_x_, nx_), x1 = cell_of(qx + reach, inv_x_, nx_);
    const int y0 = cell_of(qy - reach, inv_y_, ny_), y1 = cell_of(qy + reach, inv_y_, ny_);
    if (static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1) > MAX_QUERY_CELLS) return false;
    for (int cy = y0; cy <= y1; ++cy) {
        const std::size_t row = static_cast<std::size_t>(cy) * nx_;
        std::uint32_t* first = items_.data() + start_[row + x0];
        std::uint32_t* last = items_.data() + start_[row + x1 + 1];
        for (std::uint32_t* p = first; p != last; ++p) {
            if (*p != index) continue;
            *p = NONE;
            return true;
        }
        for (std::size_t c = row + x0; c <= row + x1; ++c) {
            for (std::uint32_t e = extra_head_[c]; e != NONE; e = extra_next_[e]) {
                if (extra_item_[e] != index) continue;
                extra_item_[e] = NONE;
                return true;
            }
        }
    }
    return false;
}

void ParticleGrid::renumber(std::span<const std::uint32_t> gone,
                            const std::vector<LinkFloat>& nodes) {
    // The cells keep their bounds: a particle that went leaves a hole, which queries skip.
    // Each is found where it was filed, so the pass over every index need only count; should
    // one not be found there (it was never filed, not being finite), the pass looks for them.
    bool found = true;
    for (std::uint32_t g : gone) {
        if (punch(g, nodes[g].x, nodes[g].y)) continue;
        found = false;
        break;
    }
    if (found) {
        shift_down(items_.data(), items_.size(), gone);
        shift_down(extra_item_.data(), extra_item_.size(), gone);
    } else {
        close_up(items_.data(), items_.size(), gone);
        close_up(extra_item_.data(), extra_item_.size(), gone);
    }
}

bool ParticleGrid::within(double xx, double yy, double rr, std::vector<std::uint32_t>& out,
                          const std::vector<LinkFloat>& nodes) const {
    out.clear();
    if (!valid_ || !std::isfinite(xx) || !std::isfinite(yy) || !std::isfinite(rr)) return false;
    // A particle passes only when the rounded dx * dx stays below the rounded rr * rr, which
    // needs |dx| < |rr|; the margin covers the rounding of dx itself.
    // The cells hold where the particles were at the build: the query goes back by the drift
    // since, and widens by its rounding.
    const double near = std::fabs(rr) * (1.0 + 1e-9);
    const double margin = 1e-9 * (std::fabs(xx) + std::fabs(yy) + extent_ + std::fabs(shift_x_) +
                                  std::fabs(shift_y_)) +
                          slack_ + 1e-300;
    const double reach = near + margin;
    const double qx = xx - shift_x_, qy = yy - shift_y_;
    const int x0 = cell_of(qx - reach, inv_x_, nx_), x1 = cell_of(qx + reach, inv_x_, nx_);
    const int y0 = cell_of(qy - reach, inv_y_, ny_), y1 = cell_of(qy + reach, inv_y_, ny_);
    if (static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1) > MAX_QUERY_CELLS) return false;
    // First the cells' own copies of where their particles were at the build, side by side:
    // only those within reach of the query there are looked up in the array. The margin
    // bounds the error of each coordinate; along a slant the two add up to at most sqrt(2)
    // times as much, which twice the margin covers.
    const double circle = near + 2.0 * margin;
    const double reach2 = circle * circle * (1.0 + 1e-9);
    const double r2 = rr * rr;
    auto inside = [&](std::uint32_t i) {
        const double dx = xx - nodes[i].x;
        const double dy = yy - nodes[i].y;
        return r2 > dx * dx + dy * dy;
    };
    for (int cy = y0; cy <= y1; ++cy) {
        const std::size_t row = static_cast<std::size_t>(cy) * nx_;
        const std::size_t last = start_[row + x1 + 1];
        for (std::size_t k = start_[row + x0]; k < last; ++k) {
            const double ex = item_x_[k] - qx;
            const double ey = item_y_[k] - qy;
            if (ex * ex + ey * ey > reach2) continue;
            const std::uint32_t i = items_[k];
            if (i != NONE && inside(i)) out.push_back(i);
        }
        for (std::size_t c = row + x0; c <= row + x1; ++c)
            for (std::uint32_t e = extra_head_[c]; e != NONE; e = extra_next_[e])
                if (extra_item_[e] != NONE && inside(extra_item_[e])) out.push_back(extra_item_[e]);
    }
    // Few pass as a rule: a plain insertion sort, newest first.
    if (out.size() > 32) {
        std::sort(out.begin(), out.end(), std::greater<std::uint32_t>());
        return true;
    }
    for (std::size_t k = 1; k < out.size(); ++k) {
        const std::uint32_t v = out[k];
        std::size_t j = k;
        for (; j > 0 && out[j - 1] < v; --j) out[j] = out[j - 1];
        out[j] = v;
    }
    return true;
}
