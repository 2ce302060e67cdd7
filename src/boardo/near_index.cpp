// Uniform grid over board objects and beasts.
#include "boardo/near_index.h"

#include <algorithm>
#include <cmath>

#include "boardo/boardo.h"

namespace {

/// Most cells a side.
constexpr int MAX_SIDE = 256;
/// A query touching more cells than this is answered by walking the lists.
constexpr long MAX_QUERY_CELLS = 1024;

bool is_finite(double v) {
    return std::isfinite(v);
}

}  // namespace

int NearIndex::index_of(double v, double inv, int count) {
    // Multiplying by a positive constant, clamping and truncating a value that is not negative
    // never reverse two coordinates, so a point inside [lo, hi] lands between their cells.
    const double c = v * inv;
    if (!(c >= 0.0)) return 0;
    if (c >= count - 1) return count - 1;
    return static_cast<int>(c);
}

int NearIndex::cell_for(const BoardO& o) const {
    if (o.glyph.num_points == 2) return OUTSIDE;
    if (!is_finite(o.x) || !is_finite(o.y) || !(std::fabs(o.radi) <= side_)) return OUTSIDE;
    return index_of(o.y, inv_y_, ny_) * nx_ + index_of(o.x, inv_x_, nx_);
}

void NearIndex::file(std::uint32_t i, int cell) {
    // Objects are filed in index order at the start and moved ones one by one later, so the
    // place is looked up to keep every cell ascending.
    std::vector<std::uint32_t>& v = cell == OUTSIDE ? always_ : cells_[cell];
    if (v.empty() && cell != OUTSIDE) used_.push_back(cell);
    v.insert(std::lower_bound(v.begin(), v.end(), i), i);
    entries_[i].cell = cell;
}

void NearIndex::unfile(std::uint32_t i, int cell) {
    std::vector<std::uint32_t>& v = cell == OUTSIDE ? always_ : cells_[cell];
    const auto at = std::lower_bound(v.begin(), v.end(), i);
    if (at != v.end() && *at == i) v.erase(at);
}

void NearIndex::begin(BoardO* boardos, BoardO* beasts, double xmax, double ymax) {
    active_ = false;
    ++version_;
    entries_.clear();
    always_.clear();
    for (BoardO* o = boardos; o != nullptr; o = o->next) entries_.push_back({o, OUTSIDE});
    boardo_count_ = entries_.size();
    for (BoardO* b = beasts; b != nullptr; b = b->next) entries_.push_back({b, OUTSIDE});
    if (!(xmax > 0.0 && ymax > 0.0 && is_finite(xmax) && is_finite(ymax))) return;

    // Cells about as wide as nine objects in ten are across; the larger ones are offered to
    // every query rather than widening every query for them.
    std::vector<float> radii;
    for (const Entry& e : entries_) {
        const float r = std::fabs(e.obj->radi);
        if (std::isfinite(r)) radii.push_back(r);
    }
    double side = 1.0;
    if (!radii.empty()) {
        const std::size_t k = radii.size() * 9 / 10;
        std::nth_element(radii.begin(), radii.begin() + static_cast<long>(k), radii.end());
        side = std::max(side, 2.0 * radii[k]);
    }
    nx_ = static_cast<int>(std::clamp(std::ceil(xmax / side), 1.0, double(MAX_SIDE)));
    ny_ = static_cast<int>(std::clamp(std::ceil(ymax / side), 1.0, double(MAX_SIDE)));
    inv_x_ = nx_ / xmax;
    inv_y_ = ny_ / ymax;
    // A cell is at least `side` wide; what it holds is at most that far across either way.
    side_ = std::max(side, std::max(xmax / nx_, ymax / ny_)) / 2.0;

    // Only cells filed in since the last begin hold anything (a large board of a few objects
    // has far more cells than objects).
    const std::size_t cells = static_cast<std::size_t>(nx_) * ny_;
    if (cells_.size() != cells) {
        cells_.assign(cells, {});
    } else {
        for (int c : used_) cells_[static_cast<std::size_t>(c)].clear();
    }
    used_.clear();
    for (std::uint32_t i = 0; i < entries_.size(); ++i) file(i, cell_for(*entries_[i].obj));
    active_ = true;
}

void NearIndex::moved(std::size_t i) {
    if (!active_ || i >= entries_.size()) return;
    const int cell = cell_for(*entries_[i].obj);
    if (cell == entries_[i].cell) return;
    ++version_;
    unfile(static_cast<std::uint32_t>(i), entries_[i].cell);
    file(static_cast<std::uint32_t>(i), cell);
}

bool NearIndex::near(float x, float y, float r, float extra,
                     std::vector<std::uint32_t>& out) const {
    out.clear();
    if (!active_ || !is_finite(x) || !is_finite(y) || !is_finite(r) || !is_finite(extra))
        return false;
    // An object left out lies more than `reach` away along x or y. surely_apart passes over
    // whatever lies further than the radii and extra plus a margin of a few parts in 10^5;
    // a part in 10^3 more covers that margin and the rounding of the coordinates.
    const double reach = (std::fabs(double(r)) + side_ + std::fabs(double(extra))) * 1.001 + 1e-3;
    const int x0 = index_of(x - reach, inv_x_, nx_), x1 = index_of(x + reach, inv_x_, nx_);
    const int y0 = index_of(y - reach, inv_y_, ny_), y1 = index_of(y + reach, inv_y_, ny_);
    if (static_cast<long>(x1 - x0 + 1) * (y1 - y0 + 1) > MAX_QUERY_CELLS) return false;
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            const auto& cell = cells_[static_cast<std::size_t>(cy) * nx_ + cx];
            out.insert(out.end(), cell.begin(), cell.end());
        }
    }
    out.insert(out.end(), always_.begin(), always_.end());
    std::sort(out.begin(), out.end());
    return true;
}
