// What the scenario keeps for sight rays while its beasts act: every object's drawing placed in
// the world once, and the bounding circles in contiguous arrays, so that a ray walks the lists
// without redoing the same rotations and with several circle tests at a time. Every decision is
// the one BoardO::solve makes, with the same float operations, so results are bit-identical.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "boardo/boardo.h"

class Beast;

/// Sight data of the board objects and beasts of one scene, valid during one act pass.
///
/// In a large scene a ray walks a uniform grid instead: from the cell of its start outwards
/// along the ray, each object met there is tested exactly as the list walk tests it, and the
/// walk stops once the cells lie beyond the nearest hit found (with a margin far above the
/// rounding of the distances). Every object is filed in each cell its drawing's circle (with
/// a margin) reaches, so a hit at some distance lies in a cell the walk reaches before it;
/// the nearest hit wins, ties going to the earlier in the lists, as in the walk. Objects with
/// their own solve, and any the grid cannot hold, are tried on every ray. The grid stays
/// from pass to pass while it still covers the objects, and only those placed anew are filed
/// again.
class SightCache {
  public:
    /// When rays walk the grid: `automatic` from grid_min_entries objects on, on a board 32
    /// times as wide as twice most drawings or more (the drawings small against it), where it is
    /// quicker than testing every bounding circle; `always` and `never` whatever the scene.
    enum class Grid { automatic, always, never };
    static constexpr std::size_t grid_min_entries = 256;
    /// Takes effect at the next `begin`.
    void use_grid(Grid g) { grid_use_ = g; }
    /// Whether the rays of this pass walk the grid.
    bool grid_active() const { return active_ && grid_on_; }

    /// What one thread's rays keep of their own for look_range: counts of the grid walks
    /// through it (one count per walk through both caches of look_split), for benchmarks.
    /// A cache line of its own: threads bump the counts on every ray.
    struct alignas(64) LookScratch {
        std::uint64_t cells = 0;  ///< grid cells walked
        std::uint64_t items = 0;  ///< entries met in those cells
        std::uint64_t tried = 0;  ///< entries whose drawing was tried
    };
    /// The nearest hit of `ray` over the entries [lo, hi) but `skip` (board objects first,
    /// then beasts, in list order) as the list walk finds it, with `hit` the entry hit or
    /// SIZE_MAX; dist stays as given on no hit. Changes nothing in the cache and takes the
    /// entries as they were placed last, so several threads may look at once, each with its
    /// own scratch, while no object moves.
    void look_range(LookScratch& scratch, const Vector& ray, std::size_t lo, std::size_t hi,
                    std::size_t skip, float& dist, float& red, float& green, float& blue,
                    std::size_t& hit) const;
    /// The nearest hit of `ray` from entry `looker`, over the entries before it in `ended`
    /// and those after it in `started` (two caches of the same lists), as look_range over
    /// each in turn finds it; one walk through both where they share their grid.
    static void look_split(const SightCache& ended, const SightCache& started,
                           LookScratch& ended_scratch, LookScratch& started_scratch,
                           const Vector& ray, std::size_t looker, float& dist, float& red,
                           float& green, float& blue);
    /// Entries taken in by the last `begin`.
    std::size_t size() const { return entries_.size(); }

    /// Takes in the lists as they stand (board objects first, then beasts) and starts using
    /// the cache; drawings and positions are re-placed only where they changed.
    /// With `like`, whose grid is on, the grid takes its geometry (so that one walk can go
    /// through both, see look_split).
    void begin(BoardO* boardos, Beast* beasts, const SightCache* like = nullptr);
    /// Stops using the cache: between act passes anything may change.
    void end() { active_ = false; }
    /// Whether `begin` was called and `end` not yet.
    bool active() const { return active_; }
    /// Re-places whatever moved since the last call (objects move only while they act).
    void refresh();
    /// Entry `i` (board objects first, then beasts, in list order) is about to act. While it
    /// acts it alone moves, so its own rays need only it re-placed, not every entry checked.
    void acting(std::size_t i) { acting_ = i; }
    /// Entry `i` has acted: re-placed if it changed after its rays.
    void acted(std::size_t i);
    /// The nearest hit of the ray from `bop` over every collidable object but `bop`, as the
    /// list walk of Scenario::solve_brightness finds it; dist stays as given on no hit. The
    /// first ray of a new looker re-places whatever moved.
    void look(const BoardO* bop, const Vector& ray, float& dist, float& red, float& green,
              float& blue);

  private:
    /// One object's state as last placed.
    struct Entry {
        BoardO* obj = nullptr;
        float x = 0.0f, y = 0.0f, radi = 0.0f;
        double heading = 0.0;
        int default_color = 0;
        int can_collide = 0;
        bool plain = true;  ///< BoardO::solve is the one that runs (not an override)
        bool circle = false;
        std::vector<float> points;  ///< copy of the drawing, to notice edits between passes
        std::vector<int> colors;
        GlyphWorld world;
    };

    /// Whether `e` still matches its object.
    static bool same_place(const Entry& e);
    static bool same_drawing(const Entry& e);
    /// Places the object of entry `i` and updates its circle arrays.
    void place(std::size_t i);

    std::vector<Entry> entries_;
    // Per entry, padded to a multiple of eight: circle centre, x*x, y*y (exact in double) and
    // the 32-bit squared radius of the 2 radi bounding circle.
    std::vector<double> cx_, cy_, cxx_, cyy_, r2_;
    /// The same per entry in one place, for one entry's test, and whether it has the circle.
    struct Circle {
        double cx = 0.0, cy = 0.0, cxx = 0.0, cyy = 0.0, r2 = 0.0;
        bool used = false;  ///< the entry is tried against this circle
    };
    std::vector<Circle> circles_;
    /// Per entry: the circle around its drawing's lines (r < 0: no line; infinite: not one
    /// of BoardO::solve's drawings), and how it is tried.
    struct Reach {
        double x = 0.0, y = 0.0, r = std::numeric_limits<double>::infinity();
        bool plain = false, circle = false;
    };
    std::vector<Reach> reach_;
    std::vector<double> reaches_;  ///< scratch of build_grid
    // The terms of the circle test that depend on the ray's start but not on its direction,
    // for the start (origin_x_, origin_y_): start minus centre, and 4 c. A beast casts all its
    // rays from one place, so they are worked out once for all of them.
    std::vector<double> ex_, ey_, c4_;
    double origin_x_ = 0.0, origin_y_ = 0.0;
    bool origin_terms_ = false;  ///< ex_, ey_, c4_ hold for the origin and the circles now
    // A bit per entry: collidable and tried on every ray (no bounding circle), or collidable
    // and tried on rays that pass its circle.
    std::vector<std::uint64_t> always_, circled_;
    std::vector<std::uint64_t> pass_;  ///< scratch: a bit per entry the ray must be tried on
    std::size_t looker_index_ = 0;     ///< entry of the last looker (size when none)

    /// Sets a bit in pass_ for each collidable object whose bounding circle the ray passes
    /// (objects without one always pass).
    void circle_pass(const Vector& ray);
    /// Brings ex_, ey_ and c4_ up to date for rays from (x, y).
    void origin_terms(double x, double y);
    // The grid. Entry i lies in cells span_[i] (x0 > x1 when in none) or, when grid_kind_ says
    // so, on the list of entries tried on every ray.
    enum class Kind : std::uint8_t { none, cells, every_ray };
    struct Span {
        int x0 = 1, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const Span&) const = default;
    };
    std::vector<Span> span_;
    std::vector<Kind> grid_kind_;
    /// A cell of the grid: the entries filed there (the first CELL_SLOTS here, any more in
    /// its spill list), each with its drawing's circle (GlyphWorld::bounds) in floats and the
    /// radius widened for their rounding, so that the walk passes over most entries it meets
    /// without reading their own data, two cache lines a cell.
    static constexpr std::uint32_t CELL_SLOTS = 7;
    struct alignas(64) Cell {
        std::uint32_t count = 0;
        std::uint32_t id[CELL_SLOTS] = {};
        // One more than the slots, for tests two at a time; the last is never filled.
        float x[CELL_SLOTS + 1] = {}, y[CELL_SLOTS + 1] = {}, r[CELL_SLOTS + 1] = {};
    };
    struct Item {
        std::uint32_t id = 0;
        float x = 0.0f, y = 0.0f, r = 0.0f;
    };
    std::vector<Cell> cells_;
    std::vector<std::uint64_t> filled_;     ///< a bit per cell that holds an entry
    std::vector<std::vector<Item>> spill_;  ///< per cell: the entries beyond its slots
    std::vector<std::uint32_t> every_ray_;  ///< ascending
    LookScratch counts_;                    ///< of look's walks
    double grid_x0_ = 0.0, grid_y0_ = 0.0, grid_x1_ = 0.0, grid_y1_ = 0.0;
    double cell_ = 1.0, inv_cell_ = 1.0;
    int nx_ = 0, ny_ = 0;
    bool grid_on_ = false;
    Grid grid_use_ = Grid::automatic;

    /// Lays the grid over the entries as they stand (or as `like` laid its grid) and files
    /// every one, or keeps the grid of the last pass where it still fits.
    void build_grid(const SightCache* like = nullptr);
    /// Files every entry in the grid whose geometry is set.
    void file_all();
    /// Whether `other` has this grid's geometry and entry count.
    bool same_grid(const SightCache& other) const;
    /// Where entry i belongs now, and the cells of it.
    Kind kind_for(std::size_t i, Span& span) const;
    /// Files entry i again after it was placed.
    void refile(std::size_t i);
    void set_kind(std::size_t i, Kind kind, const Span& span);
    /// Files entry i in cell `at`, takes it out again, or renews its circle there.
    void add_item(std::size_t at, const Item& item);
    void remove_item(std::size_t at, std::uint32_t id);
    void renew_item(std::size_t at, const Item& item);
    /// Entry i's item, from its drawing's circle as placed.
    Item item_for(std::size_t i) const;
    /// Whether the ray passes entry i's bounding circle, as circle_pass decides it.
    bool passes_circle(std::size_t i, const Vector& ray) const;
    /// try_entry of an entry met in a cell of the grid (plain, with lines): the same tests
    /// but the look at its reach, which may_hit's look at the same circle makes again.
    int try_filed(std::size_t i, const Vector& ray, float& d, float& r, float& g, float& b) const;
    /// The nearest hit along the grid; false when the grid cannot take the ray (its start
    /// outside the grid, or values that are not finite), and nothing changed then.
    bool look_grid(const Vector& ray, float& dist, float& red, float& green, float& blue);
    /// A cache's entries [lo, hi) for one walk.
    struct Part {
        const SightCache* cache;
        std::size_t lo, hi;
    };
    /// look_grid over the entries of `count` parts that share a grid, but `skip`, with `hit`
    /// the entry hit.
    template <int COUNT>
    static bool walk_grid(const Part* parts, LookScratch& counts, const Vector& ray,
                          std::size_t skip, float& dist, float& red, float& green, float& blue,
                          std::size_t& hit);
    /// Entry i's test of the ray as the list walk makes it (its circle, then its drawing).
    /// `len` is the length of the ray's direction (not a number: unknown).
    int try_entry(std::size_t i, const Vector& ray, double len, float& d, float& r, float& g,
                  float& b) const;

    const BoardO* last_looker_ = nullptr;  ///< whose rays were cast last
    std::size_t acting_ = SIZE_MAX;        ///< entry acting now (SIZE_MAX: none said)
    bool active_ = false;
};
