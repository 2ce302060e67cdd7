// Uniform grid over particles.
#include "scena/particle_grid.h"

#include <algorithm>
#include <cmath>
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
    constexpr std::uint32_t NONE = UINT32_MAX;  // never within reach of any point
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
    fill_.assign(start_.begin(), start_.end() - 1);
    std::uint32_t* out = nullptr;
    run_cell = NONE;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::uint32_t c = cell_index[i];
        if (c != run_cell) {
            if (run_cell != NONE) fill_[run_cell] = static_cast<std::uint32_t>(out - items_.data());
            run_cell = c;
            out = c != NONE ? items_.data() + fill_[c] : nullptr;
        }
        if (c != NONE) *out++ = static_cast<std::uint32_t>(i);
    }
    valid_ = true;
    return true;
}

void ParticleGrid::drifted(double dx, double dy, const std::vector<std::uint32_t>& gone,
                           double xmax, double ymax) {
    if (!valid_) return;
    // A long-standing grid gathers slack and unsorted newcomers: build afresh now and then.
    constexpr int MAX_DRIFTS = 64;
    constexpr std::size_t MAX_GONE = 32;
    // Survivors lie on the board only when it has a size.
    const bool board = xmax > 0.0 && ymax > 0.0 && std::isfinite(xmax) && std::isfinite(ymax);
    if (!board || !std::isfinite(dx) || !std::isfinite(dy) || ++drifts_ > MAX_DRIFTS ||
        gone.size() > MAX_GONE || extra_.size() > items_.size() / 8 + 64) {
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
    if (!gone.empty()) renumber(gone);
}

void ParticleGrid::renumber(const std::vector<std::uint32_t>& gone) {
    // The position of an index among `gone` is how far it moves down. Usually one or two
    // particles leave in a tick: then a plain count beats a search.
    auto moved = [&gone](std::uint32_t i, bool& is_gone) {
        if (gone.size() <= 4) {
            std::uint32_t below = 0;
            bool hit = false;
            for (std::uint32_t g : gone) {
                below += g < i;
                hit |= g == i;
            }
            is_gone = hit;
            return below;
        }
        const auto at = std::lower_bound(gone.begin(), gone.end(), i);
        is_gone = at != gone.end() && *at == i;
        return static_cast<std::uint32_t>(at - gone.begin());
    };
    std::uint32_t out = 0;
    const std::size_t cells = start_.size() - 1;
    std::uint32_t from = start_[0];
    for (std::size_t c = 0; c < cells; ++c) {
        const std::uint32_t to = start_[c + 1];
        start_[c] = out;
        for (std::uint32_t k = from; k < to; ++k) {
            bool is_gone;
            const std::uint32_t down = moved(items_[k], is_gone);
            items_[out] = items_[k] - down;  // kept unless it went (no branch to mispredict)
            out += is_gone ? 0 : 1;
        }
        from = to;
    }
    start_[cells] = out;
    items_.resize(out);
    std::size_t kept = 0;
    for (std::uint32_t i : extra_) {
        bool is_gone;
        const std::uint32_t down = moved(i, is_gone);
        if (!is_gone) extra_[kept++] = i - down;
    }
    extra_.resize(kept);
}

bool ParticleGrid::candidates(double xx, double yy, double rr, std::vector<std::uint32_t>& out,
                              const std::vector<LinkFloat>& nodes) const {
    out.clear();
    if (!valid_ || !std::isfinite(xx) || !std::isfinite(yy) || !std::isfinite(rr)) return false;
    // A particle passes only when the rounded dx * dx stays below the rounded rr * rr, which
    // needs |dx| < |rr|; the margin covers the rounding of dx itself.
    // The cells hold where the particles were at the build: the query goes back by the drift
    // since, and widens by its rounding.
    const double reach = std::fabs(rr) * (1.0 + 1e-9) +
                         1e-9 * (std::fabs(xx) + std::fabs(yy) + extent_ + std::fabs(shift_x_) +
                                 std::fabs(shift_y_)) +
                         slack_ + 1e-300;
    const double qx = xx - shift_x_, qy = yy - shift_y_;
    const int x0 = cell_of(qx - reach, inv_x_, nx_), x1 = cell_of(qx + reach, inv_x_, nx_);
    const int y0 = cell_of(qy - reach, inv_y_, ny_), y1 = cell_of(qy + reach, inv_y_, ny_);
    if (static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1) > MAX_QUERY_CELLS) return false;
    for (int cy = y0; cy <= y1; ++cy) {
        const std::size_t row = static_cast<std::size_t>(cy) * nx_;
        const std::uint32_t* first = items_.data() + start_[row + x0];
        const std::uint32_t* last = items_.data() + start_[row + x1 + 1];
        out.insert(out.end(), first, last);
    }
    // Newcomers are not in the cells: where they are now is looked at directly.
    const double near =
        std::fabs(rr) * (1.0 + 1e-9) + 1e-9 * (std::fabs(xx) + std::fabs(yy)) + 1e-300;
    for (std::uint32_t i : extra_) {
        const LinkFloat& lf = nodes[i];
        if (std::fabs(xx - lf.x) <= near && std::fabs(yy - lf.y) <= near) out.push_back(i);
    }
    std::sort(out.begin(), out.end(), std::greater<std::uint32_t>());
    return true;
}
