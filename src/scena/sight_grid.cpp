// The uniform grid a SightCache walks rays along in large scenes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "scena/sight.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

/// Most cells a side.
constexpr int MAX_SIDE = 512;
/// Fewest of twice the width of nine drawings in ten a side of a board that the grid is laid
/// over by itself (Grid::automatic).
constexpr double MIN_AUTOMATIC_SIDE = 32.0;
/// A cell's width in twice the width of nine drawings in ten: wide cells hold more entries
/// to test two at a time, narrow ones cost more steps of the walk, each a load of a cell.
constexpr double CELL_ACROSS = 3.0;
/// An object reaching over more cells than this is tried on every ray instead.
constexpr long MAX_SPAN_CELLS = 64;

bool is_finite(double v) {
    return std::isfinite(v);
}

}  // namespace

SightCache::Kind SightCache::kind_for(std::size_t i, Span& span) const {
    const Entry& e = entries_[i];
    if (e.can_collide == 0) return Kind::none;
    if (!e.plain) return Kind::every_ray;  // its own solve may report any distance
    double cx, cy, r;
    if (!e.world.bounds(cx, cy, r)) return Kind::none;  // no visible line: never a hit
    // Far more than the rounding of a crossing's place or of the walk's cell boundaries.
    const double pad = 1e-3 + 1e-4 * std::fabs(r) + 1e-6 * (std::fabs(cx) + std::fabs(cy));
    const double x0 = cx - r - pad, x1 = cx + r + pad, y0 = cy - r - pad, y1 = cy + r + pad;
    if (!(x0 >= grid_x0_ && y0 >= grid_y0_ && x1 < grid_x1_ && y1 < grid_y1_))
        return Kind::every_ray;  // off the grid, or values that are not finite
    auto cell = [this](double v, double lo, int count) {
        return std::clamp(static_cast<int>((v - lo) * inv_cell_), 0, count - 1);
    };
    span = Span{cell(x0, grid_x0_, nx_), cell(y0, grid_y0_, ny_), cell(x1, grid_x0_, nx_),
                cell(y1, grid_y0_, ny_)};
    const long cells = long(span.x1 - span.x0 + 1) * long(span.y1 - span.y0 + 1);
    return cells > MAX_SPAN_CELLS ? Kind::every_ray : Kind::cells;
}

SightCache::Item SightCache::item_for(std::size_t i) const {
    double x, y, r;
    entries_[i].world.bounds(x, y, r);
    Item item;
    item.id = static_cast<std::uint32_t>(i);
    item.x = static_cast<float>(x);
    item.y = static_cast<float>(y);
    // GlyphWorld::may_hit's circle and the part of its margin that is the drawing's own, and
    // the moves of the centre in rounding to float: the ray's line then passes the float
    // circle by more than the margin left for the ray's start only where it passes the
    // circle of may_hit by its margin (see Walk::may_hit). Rounded up to a float.
    const double wide = r + 1e-4 * r + 1e-6 * (std::fabs(x) + std::fabs(y)) + 1e-30 +
                        std::fabs(x - item.x) + std::fabs(y - item.y);
    const double padded = wide + 1e-6 * (wide + std::fabs(x) + std::fabs(y)) + 1e-20;
    item.r = static_cast<float>(padded);
    if (item.r < padded) item.r = std::nextafter(item.r, std::numeric_limits<float>::infinity());
    return item;
}

void SightCache::add_item(std::size_t at, const Item& item) {
    Cell& c = cells_[at];
    const std::uint32_t n = c.count++;
    filled_[at / 64] |= std::uint64_t{1} << (at % 64);
    if (n < CELL_SLOTS) {
        c.id[n] = item.id;
        c.x[n] = item.x;
        c.y[n] = item.y;
        c.r[n] = item.r;
    } else {
        spill_[at].push_back(item);
    }
}

void SightCache::remove_item(std::size_t at, std::uint32_t id) {
    // The cell's last item takes the place of the one taken out: the order within a cell
    // decides nothing (of equal hits the walk keeps the earliest entry, wherever met).
    Cell& c = cells_[at];
    const std::uint32_t n = c.count--;
    if (n == 1) filled_[at / 64] &= ~(std::uint64_t{1} << (at % 64));
    auto& spill = spill_[at];
    Item last;
    if (n > CELL_SLOTS) {
        last = spill.back();
        spill.pop_back();
    } else {
        last = Item{c.id[n - 1], c.x[n - 1], c.y[n - 1], c.r[n - 1]};
    }
    if (last.id == id) return;
    for (std::uint32_t k = 0; k < CELL_SLOTS && k + 1 < n; ++k) {
        if (c.id[k] == id) {
            c.id[k] = last.id;
            c.x[k] = last.x;
            c.y[k] = last.y;
            c.r[k] = last.r;
            return;
        }
    }
    for (Item& it : spill) {
        if (it.id == id) {
            it = last;
            return;
        }
    }
}

void SightCache::renew_item(std::size_t at, const Item& item) {
    Cell& c = cells_[at];
    for (std::uint32_t k = 0; k < CELL_SLOTS && k < c.count; ++k) {
        if (c.id[k] == item.id) {
            c.x[k] = item.x;
            c.y[k] = item.y;
            c.r[k] = item.r;
            return;
        }
    }
    for (Item& it : spill_[at]) {
        if (it.id == item.id) {
            it = item;
            return;
        }
    }
}

void SightCache::set_kind(std::size_t i, Kind kind, const Span& span) {
    const auto id = static_cast<std::uint32_t>(i);
    const Kind was = grid_kind_[i];
    auto each_cell = [this](const Span& s, auto&& f) {
        for (int y = s.y0; y <= s.y1; ++y)
            for (int x = s.x0; x <= s.x1; ++x) f(static_cast<std::size_t>(y) * nx_ + x);
    };
    if (kind == was && (kind != Kind::cells || span == span_[i])) {
        // In the same cells, perhaps moved within them.
        if (kind == Kind::cells) {
            const Item item = item_for(i);
            each_cell(span, [&](std::size_t at) { renew_item(at, item); });
        }
        return;
    }
    if (was == Kind::cells) {
        each_cell(span_[i], [&](std::size_t at) { remove_item(at, id); });
    } else if (was == Kind::every_ray) {
        every_ray_.erase(std::lower_bound(every_ray_.begin(), every_ray_.end(), id));
    }
    grid_kind_[i] = kind;
    span_[i] = kind == Kind::cells ? span : Span{};
    if (kind == Kind::cells) {
        const Item item = item_for(i);
        each_cell(span, [&](std::size_t at) { add_item(at, item); });
    } else if (kind == Kind::every_ray) {
        every_ray_.insert(std::lower_bound(every_ray_.begin(), every_ray_.end(), id), id);
    }
}

void SightCache::refile(std::size_t i) {
    if (!grid_on_) return;
    Span span;
    const Kind kind = kind_for(i, span);
    set_kind(i, kind, span);
}

void SightCache::build_grid(const SightCache* like) {
    // Entries placed since the last pass were filed again as they were placed, while the
    // grid stood (see begin): where the geometry stays, nothing more is to be done.
    const bool filed = grid_on_;
    grid_on_ = false;
    const std::size_t n = entries_.size();
    const bool wanted =
        grid_use_ == Grid::always || (grid_use_ == Grid::automatic && n >= grid_min_entries);
    if (!wanted || n == 0) return;
    if (like != nullptr && like->grid_on_) {
        grid_on_ = filed && grid_x0_ == like->grid_x0_ && grid_y0_ == like->grid_y0_ &&
                   cell_ == like->cell_ && nx_ == like->nx_ && ny_ == like->ny_;
        if (grid_on_) return;
        grid_x0_ = like->grid_x0_;
        grid_y0_ = like->grid_y0_;
        cell_ = like->cell_;
        nx_ = like->nx_;
        ny_ = like->ny_;
        file_all();
        return;
    }

    // The grid covers every drawing's circle, with room for the moves of one act pass; its
    // cells are CELL_ACROSS times twice as wide as nine drawings in ten are across.
    double lo_x = std::numeric_limits<double>::infinity(), lo_y = lo_x;
    double hi_x = -lo_x, hi_y = -lo_x;
    reaches_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const Reach& q = reach_[i];
        const bool collides = (((always_[i / 64] | circled_[i / 64]) >> (i % 64)) & 1) != 0;
        if (!collides || !q.plain || q.r < 0.0) continue;
        if (!is_finite(q.x) || !is_finite(q.y) || !is_finite(q.r)) continue;
        lo_x = std::min(lo_x, q.x - q.r);
        hi_x = std::max(hi_x, q.x + q.r);
        lo_y = std::min(lo_y, q.y - q.r);
        hi_y = std::max(hi_y, q.y + q.r);
        reaches_.push_back(q.r);
    }
    if (reaches_.empty()) return;
    const std::size_t k = reaches_.size() * 9 / 10;
    std::nth_element(reaches_.begin(), reaches_.begin() + static_cast<long>(k), reaches_.end());
    const double room = 2.0 + 0.01 * std::max(hi_x - lo_x, hi_y - lo_y);
    const double x0 = lo_x - room, y0 = lo_y - room;
    const double w = hi_x + room - x0, h = hi_y + room - y0;
    if (!is_finite(w) || !is_finite(h)) return;
    // Drawings large against the board (fewer than MIN_AUTOMATIC_SIDE of twice their width
    // a side) are met by many rays and passed far apart, where the circle test of every
    // object is quicker than the walk.
    const double across = 4.0 * reaches_[k];
    if (grid_use_ == Grid::automatic && !(std::max(w, h) >= MIN_AUTOMATIC_SIDE * across)) return;
    const double cell =
        std::max({CELL_ACROSS * across, w / MAX_SIDE, h / MAX_SIDE, 1e-6 * (w + h)});
    // The grid of the last pass stays while it has these cells and half this room still.
    if (filed && cell == cell_ && grid_x0_ <= lo_x - room / 2 && grid_y0_ <= lo_y - room / 2 &&
        grid_x1_ >= hi_x + room / 2 && grid_y1_ >= hi_y + room / 2) {
        grid_on_ = true;
        return;
    }
    grid_x0_ = x0;
    grid_y0_ = y0;
    cell_ = cell;
    nx_ = std::clamp(static_cast<int>(std::ceil(w / cell_)), 1, MAX_SIDE);
    ny_ = std::clamp(static_cast<int>(std::ceil(h / cell_)), 1, MAX_SIDE);
    file_all();
}

void SightCache::file_all() {
    const std::size_t n = entries_.size();
    inv_cell_ = 1.0 / cell_;
    grid_x1_ = grid_x0_ + nx_ * cell_;
    grid_y1_ = grid_y0_ + ny_ * cell_;
    const std::size_t cells = static_cast<std::size_t>(nx_) * ny_;
    cells_.assign(cells, Cell{});
    filled_.assign((cells + 63) / 64, 0);
    spill_.resize(cells);
    for (auto& s : spill_) s.clear();
    every_ray_.clear();
    span_.assign(n, Span{});
    grid_kind_.assign(n, Kind::none);
    grid_on_ = true;
    for (std::size_t i = 0; i < n; ++i) refile(i);
}

bool SightCache::passes_circle(std::size_t i, const Vector& ray) const {
    // The operations of origin_terms and of the plain circle pass, in their order.
    const Circle& k = circles_[i];
    const double x = ray.x, y = ray.y;
    const double vv = x * x + y * y;
    const double c = vv + k.cxx + k.cyy - 2.0 * (y * k.cy + k.cx * x) - k.r2;
    const double ex = x - k.cx, ey = y - k.cy, c4 = 4.0 * c;
    const double b = 2.0 * (ex * ray.dx + ey * ray.dy);
    const double d2 = (b - std::sqrt(b * b - c4)) / -2.0;
    return d2 > 0.0;
}

int SightCache::try_entry(std::size_t i, const Vector& ray, double len, float& d, float& r,
                          float& g, float& b) const {
    const Reach& q = reach_[i];
    if (q.plain) {
        if (q.r < 0.0) return 0;
        // GlyphWorld::may_hit's look at the drawing's circle with twice its margin, from the
        // flat array: what this passes over, it passes over too.
        const double margin = 2e-4 * q.r +
                              2e-6 * (std::fabs(q.x) + std::fabs(q.y) + std::fabs(double(ray.x)) +
                                      std::fabs(double(ray.y))) +
                              1e-29;
        const double cross = (q.x - ray.x) * ray.dy - (q.y - ray.y) * ray.dx;
        if (std::fabs(cross) > (q.r + margin) * len) return 0;
    }
    const Entry& e = entries_[i];
    if (!q.plain) return e.obj->solve(ray, &d, &r, &g, &b);
    if (!e.world.may_hit(ray)) return 0;
    if (q.circle && !passes_circle(i, ray)) return 0;
    return e.world.solve(ray, d, r, g, b);
}

int SightCache::try_filed(std::size_t i, const Vector& ray, float& d, float& r, float& g,
                          float& b) const {
    // What try_entry's look at the reach passes over, may_hit's passes over too.
    const GlyphWorld& world = entries_[i].world;
    if (!world.may_hit(ray)) return 0;
    if (circles_[i].used && !passes_circle(i, ray)) return 0;
    return world.solve(ray, d, r, g, b);
}

namespace {

/// The length of a ray's direction, or not a number where it tells nothing (then no object is
/// passed over before its own tests).
double ray_length(const Vector& ray) {
    const double dx = ray.dx, dy = ray.dy;
    const double len = std::sqrt(dx * dx + dy * dy);
    return std::isfinite(len) && len > 0.0 ? len : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

bool SightCache::look_grid(const Vector& ray, float& dist, float& red, float& green, float& blue) {
    const Part part{this, 0, entries_.size()};
    std::size_t hit;
    return walk_grid<1>(&part, counts_, ray, looker_index_, dist, red, green, blue, hit);
}

bool SightCache::same_grid(const SightCache& other) const {
    return grid_on_ && other.grid_on_ && grid_x0_ == other.grid_x0_ && grid_y0_ == other.grid_y0_ &&
           cell_ == other.cell_ && nx_ == other.nx_ && ny_ == other.ny_ &&
           entries_.size() == other.entries_.size();
}

void SightCache::look_split(const SightCache& ended, const SightCache& started,
                            LookScratch& ended_scratch, LookScratch& started_scratch,
                            const Vector& ray, std::size_t looker, float& dist, float& red,
                            float& green, float& blue) {
    std::size_t hit;
    if (ended.same_grid(started)) {
        const Part parts[2] = {{&ended, 0, looker},
                               {&started, looker + 1, started.entries_.size()}};
        if (walk_grid<2>(parts, ended_scratch, ray, looker, dist, red, green, blue, hit)) return;
    }
    // Of equal distances the earlier object wins: the first range goes first and only a
    // strictly nearer hit of the second replaces its hit.
    ended.look_range(ended_scratch, ray, 0, looker, looker, dist, red, green, blue, hit);
    started.look_range(started_scratch, ray, looker + 1, SIZE_MAX, looker, dist, red, green, blue,
                       hit);
}

void SightCache::look_range(LookScratch& scratch, const Vector& ray, std::size_t lo, std::size_t hi,
                            std::size_t skip, float& dist, float& red, float& green, float& blue,
                            std::size_t& hit) const {
    hit = SIZE_MAX;
    hi = std::min(hi, entries_.size());
    const Part part{this, lo, hi};
    if (grid_on_ && walk_grid<1>(&part, scratch, ray, skip, dist, red, green, blue, hit)) return;
    // The list walk over the range: only a strictly nearer hit replaces the one found.
    const double len = ray_length(ray);
    for (std::size_t i = lo; i < hi; ++i) {
        if (i == skip || entries_[i].can_collide == 0) continue;
        float d, r, g, b;
        if (!try_entry(i, ray, len, d, r, g, b) || !(d > 0.0f) || !(d < dist)) continue;
        dist = d;
        red = r;
        green = g;
        blue = b;
        hit = i;
    }
}

template <int COUNT>
bool SightCache::walk_grid(const Part* parts, LookScratch& counts, const Vector& ray,
                           std::size_t skip, float& dist, float& red, float& green, float& blue,
                           std::size_t& hit) {
    // Every part has the geometry of the first.
    const SightCache& geo = *parts[0].cache;
    const double x0 = geo.grid_x0_, y0 = geo.grid_y0_, inv = geo.inv_cell_, side = geo.cell_;
    const int nx = geo.nx_, ny = geo.ny_;
    const double ox = ray.x, oy = ray.y, dx = ray.dx, dy = ray.dy;
    if (!is_finite(ox) || !is_finite(oy) || !is_finite(dx) || !is_finite(dy)) return false;
    const double u = (ox - x0) * inv, v = (oy - y0) * inv;
    if (!(u >= 0.0 && v >= 0.0 && u < nx && v < ny)) return false;

    // A hit lies in a cell the ray enters before the hit's distance (give or take the
    // rounding of that distance and of the boundaries, which this slack covers many times).
    const double slack = 1e-3 + 1e-5 * (std::fabs(ox) + std::fabs(oy));
    float best = dist, best_r = 0.0f, best_g = 0.0f, best_b = 0.0f;
    double reach = best * (1.0 + 1e-4) + slack;  ///< how far the walk goes
    std::uint32_t best_i = 0;
    bool found = false;
    // The walk over the lists takes a strictly nearer hit only, so of equal ones the first.
    auto take = [&](std::uint32_t i, float d, float r, float g, float b) {
        if (!(d > 0.0f)) return;
        if (d < best || (found && d == best && i < best_i)) {
            best = d;
            best_i = i;
            best_r = r;
            best_g = g;
            best_b = b;
            found = true;
            reach = best * (1.0 + 1e-4) + slack;
        }
    };
    const double len = ray_length(ray);
    std::uint64_t num_cells = 0, num_items = 0, num_tries = 0;
    auto try_one = [&](const Part& part, std::uint32_t i) {
        float d, r, g, b;
        ++num_tries;
        if (part.cache->try_entry(i, ray, len, d, r, g, b)) take(i, d, r, g, b);
    };
    for (int p = 0; p < COUNT; ++p) {
        const Part& part = parts[p];
        for (std::uint32_t i : part.cache->every_ray_)
            if (i != skip && i >= part.lo && i < part.hi) try_one(part, i);
    }
    // An entry whose float circle (see item_for) the ray's line passes by more than the margin
    // left for the ray's start (twice may_hit's, for the rounding of this test) is one whose
    // drawing GlyphWorld::may_hit passes over. A ray direction without a length (len not a
    // number) passes by none.
    const double ray_margin = 2e-6 * (std::fabs(ox) + std::fabs(oy));
    auto passes_by = [&](float x, float y, float r) {
        const double cross = (double(x) - ox) * dy - (double(y) - oy) * dx;
        return std::fabs(cross) > (double(r) + ray_margin) * len;
    };
#if defined(__x86_64__)
    // passes_by for two slots at once, with the same double operations.
    const __m128d m_ox = _mm_set1_pd(ox), m_oy = _mm_set1_pd(oy);
    const __m128d m_dx = _mm_set1_pd(dx), m_dy = _mm_set1_pd(dy);
    const __m128d m_margin = _mm_set1_pd(ray_margin), m_len = _mm_set1_pd(len);
    const __m128d m_abs = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    auto near_two = [&](const float* x, const float* y, const float* r) {
        auto two = [](const float* f) {
            return _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f))));
        };
        const __m128d cross = _mm_sub_pd(_mm_mul_pd(_mm_sub_pd(two(x), m_ox), m_dy),
                                         _mm_mul_pd(_mm_sub_pd(two(y), m_oy), m_dx));
        const __m128d bound = _mm_mul_pd(_mm_add_pd(two(r), m_margin), m_len);
        return _mm_movemask_pd(_mm_cmpngt_pd(_mm_and_pd(cross, m_abs), bound));
    };
#endif
    // The slots of a cell whose entries the ray's line may pass near, a bit each.
    auto near_slots = [&](const Cell& c) {
        const std::uint32_t filled = c.count < CELL_SLOTS ? c.count : CELL_SLOTS;
#if defined(__x86_64__)
        int near = 0;
        for (std::uint32_t k = 0; k < CELL_SLOTS; k += 2)
            near |= near_two(c.x + k, c.y + k, c.r + k) << k;
#else
        int near = 0;
        for (std::uint32_t k = 0; k < CELL_SLOTS; ++k)
            near |= passes_by(c.x[k], c.y[k], c.r[k]) ? 0 : 1 << k;
#endif
        return static_cast<unsigned>(near) & ((1u << filled) - 1u);
    };
    // Entries already tried by this ray (one in several cells meets it again); past the
    // last place one may be tried twice, which finds the same hit again and changes nothing.
    constexpr int MAX_TRIED = 32;
    std::uint32_t tried[MAX_TRIED];
    int num_tried = 0;
    auto consider = [&](const Part& part, std::uint32_t i) {
        if (i == skip || i < part.lo || i >= part.hi) return;
        for (int k = 0; k < num_tried; ++k)
            if (tried[k] == i) return;
        if (num_tried < MAX_TRIED) tried[num_tried++] = i;
        float d, r, g, b;
        ++num_tries;
        if (part.cache->try_filed(i, ray, d, r, g, b)) take(i, d, r, g, b);
    };

    // The cells along the ray, a digital differential analyser: t_x and t_y are where along
    // the ray it leaves the current cell's column and row, each step going on by a cell's
    // width in t. Their sums drift from the exact boundaries by parts in 10^13, far below the
    // filing margin (kind_for) and the slack, so the cells walked hold every hit there is
    // before the walk stops.
    const int cx = std::min(static_cast<int>(u), nx - 1),
              cy = std::min(static_cast<int>(v), ny - 1);
    constexpr double never = std::numeric_limits<double>::infinity();
    double tx = dx > 0.0   ? (x0 + (cx + 1) * side - ox) / dx
                : dx < 0.0 ? (x0 + cx * side - ox) / dx
                           : never;
    double ty = dy > 0.0   ? (y0 + (cy + 1) * side - oy) / dy
                : dy < 0.0 ? (y0 + cy * side - oy) / dy
                           : never;
    const double step_tx = dx != 0.0 ? side / std::fabs(dx) : never;
    const double step_ty = dy != 0.0 ? side / std::fabs(dy) : never;
    // Steps left before the walk leaves the grid, and how each moves the cell's index.
    int left_x = dx > 0.0 ? nx - 1 - cx : cx, left_y = dy > 0.0 ? ny - 1 - cy : cy;
    const std::ptrdiff_t move_x = dx > 0.0 ? 1 : -1, move_y = dy > 0.0 ? nx : -nx;
    std::size_t at = static_cast<std::size_t>(cy) * nx + cx;
    for (;;) {
        ++num_cells;
        for (int p = 0; p < COUNT; ++p) {
            const Part& part = parts[p];
            if (((part.cache->filled_[at / 64] >> (at % 64)) & 1) == 0) continue;
            const Cell& c = part.cache->cells_[at];
            num_items += c.count;
            for (unsigned near = near_slots(c); near != 0; near &= near - 1)
                consider(part, c.id[__builtin_ctz(near)]);
            if (c.count > CELL_SLOTS)
                for (const Item& it : part.cache->spill_[at])
                    if (!passes_by(it.x, it.y, it.r)) consider(part, it.id);
        }
        if (tx <= ty) {
            if (!(tx <= reach) || --left_x < 0) break;
            at += move_x;
            tx += step_tx;
        } else {
            if (!(ty <= reach) || --left_y < 0) break;
            at += move_y;
            ty += step_ty;
        }
    }
    counts.cells += num_cells;
    counts.items += num_items;
    counts.tried += num_tries;
    if (found) {
        hit = best_i;
        dist = best;
        red = best_r;
        green = best_g;
        blue = best_b;
    }
    return true;
}
