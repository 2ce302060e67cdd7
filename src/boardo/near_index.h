// A uniform grid over the board objects and beasts of one act pass, answering "which of them
// may lie within reach of a body" for movement checks and whiskers. Every object it leaves out
// is one that BoardO::surely_apart would pass over anyway, and the answer comes in list order,
// so the walks that use it meet the same objects in the same order as a walk over the lists.
#pragma once

#include <cstdint>
#include <vector>

class BoardO;

/// Cells of object indices: board objects first (0 .. boardo_count()-1), then beasts, each
/// in list order.
class NearIndex {
  public:
    /// Takes in the lists (the board objects', then the beasts', both through `next`) as they
    /// stand on a board of xmax x ymax and starts answering.
    void begin(BoardO* boardos, BoardO* beasts, double xmax, double ymax);
    /// Stops answering: between act passes anything may change.
    void end() {
        active_ = false;
        ++version_;
    }
    /// Changes whenever an answer of `near` may change (an object filed anew, begin, end): a
    /// caller may keep an answer while the version stays.
    std::uint64_t version() const { return version_; }
    bool active() const { return active_; }
    /// Object `i` may have moved or changed (its act is over): files it again.
    void moved(std::size_t i);

    /// Every object that a body of radius `r` at (x, y) might not be surely apart from with
    /// `extra` to spare, by index, ascending. False (and `out` empty) when the grid cannot
    /// answer: not active, or values that are not finite; then walk the lists.
    bool near(float x, float y, float r, float extra, std::vector<std::uint32_t>& out) const;

    std::size_t boardo_count() const { return boardo_count_; }
    BoardO* object(std::size_t i) const { return entries_[i].obj; }

  private:
    static constexpr int OUTSIDE = -1;  ///< an object kept in `always_`, not in a cell

    struct Entry {
        BoardO* obj = nullptr;
        int cell = OUTSIDE;
    };

    /// The cell an object belongs in, or OUTSIDE when it must be offered to every query: a
    /// wall (measured to its segment), a radius above the cell side, or values not finite.
    int cell_for(const BoardO& o) const;
    /// Column or row of a coordinate: monotone in it, clamped to the grid.
    static int index_of(double v, double inv, int count);
    void file(std::uint32_t i, int cell);
    void unfile(std::uint32_t i, int cell);

    std::vector<Entry> entries_;
    std::vector<std::vector<std::uint32_t>> cells_;
    std::vector<std::uint32_t> always_;  ///< ascending
    std::vector<int> used_;              ///< cells filed in since begin (some empty again)
    std::size_t boardo_count_ = 0;
    int nx_ = 1, ny_ = 1;
    double inv_x_ = 0.0, inv_y_ = 0.0;  ///< cells per world unit
    double side_ = 0.0;                 ///< largest radius kept in a cell
    bool active_ = false;
    std::uint64_t version_ = 0;
};
