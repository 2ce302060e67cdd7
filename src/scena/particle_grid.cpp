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

bool ParticleGrid::candidates(double xx, double yy, double rr, std::vector<std::uint32_t>& out,
                              const std::vector<LinkFloat>& nodes) const {
    out.clear();
    if (!valid_ || !std::isfinite(xx) || !std::isfinite(yy) || !std::isfinite(rr)) return false;
    // A particle passes only when the rounded dx * dx stays below the rounded rr * rr, which
    // needs |dx| < |rr|; the margin covers the rounding of dx itself.
    const double reach =
        std::fabs(rr) * (1.0 + 1e-9) + 1e-9 * (std::fabs(xx) + std::fabs(yy)) + 1e-300;
    const int x0 = cell_of(xx - reach, inv_x_, nx_), x1 = cell_of(xx + reach, inv_x_, nx_);
    const int y0 = cell_of(yy - reach, inv_y_, ny_), y1 = cell_of(yy + reach, inv_y_, ny_);
    if (static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1) > MAX_QUERY_CELLS) return false;
    for (int cy = y0; cy <= y1; ++cy) {
        const std::size_t row = static_cast<std::size_t>(cy) * nx_;
        const std::uint32_t* first = items_.data() + start_[row + x0];
        const std::uint32_t* last = items_.data() + start_[row + x1 + 1];
        out.insert(out.end(), first, last);
    }
    for (std::uint32_t i : extra_) {
        const LinkFloat& lf = nodes[i];
        if (std::isfinite(lf.x) && std::isfinite(lf.y)) out.push_back(i);
    }
    std::sort(out.begin(), out.end(), std::greater<std::uint32_t>());
    return true;
}
