// A uniform grid over particle positions that answers "which particles lie within r of a
// point" with their indices in the order a list walk meets them, so that sums over the
// answer add up exactly as a full scan does.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class LinkFloat;

/// Cells of particle indices (into a ParticleStore's array) over the board.
class ParticleGrid {
  public:
    /// Forgets the cells: the particles moved or their indices shifted.
    void invalidate() {
        valid_ = false;
        extra_item_.clear();
        extra_next_.clear();
    }
    bool valid() const { return valid_; }
    /// Sorts every particle of `nodes` into cells over a board of xmax x ymax. Returns false
    /// (and stays invalid) when the board gives no usable grid.
    bool build(const std::vector<LinkFloat>& nodes, double xmax, double ymax);
    /// Takes in the particle at (x, y) just appended at `index` while the grid is valid.
    void added(std::uint32_t index, float x, float y);
    /// Every particle of `nodes` moved by (dx, dy), each rounded to float on the way, and those
    /// at the ascending indices `gone` are about to be taken out of the array (the rest closing
    /// up in order). The cells stay where they were: queries look that far back, with room for
    /// the rounding. Every other particle lies within [0, xmax] x [0, ymax] or is not a
    /// number. Too many changes, or changes it cannot follow, leave the grid invalid.
    void drifted(double dx, double dy, std::span<const std::uint32_t> gone,
                 const std::vector<LinkFloat>& nodes, double xmax, double ymax);
    /// The indices of every particle strictly within `rr` of (xx, yy), by the test
    /// rr * rr > dx * dx + dy * dy in double of dx = xx - x and dy = yy - y, newest (highest
    /// index) first. False when the grid cannot answer (a query point or radius not finite,
    /// or so large a circle that a scan is as quick).
    /// `nodes` is the array the grid was built over, with the particles added since.
    bool within(double xx, double yy, double rr, std::vector<std::uint32_t>& out,
                const std::vector<LinkFloat>& nodes) const;

  private:
    static constexpr std::uint32_t NONE = UINT32_MAX;  ///< a hole, or the end of a chain

    /// Column or row of a coordinate: monotone in it, clamped to the grid.
    int cell_of(double v, double inv, int count) const;

    /// Renumbers the particles of the cells as the array closes up over the indices in
    /// `gone`; those that went leave a hole (NONE) in their cell. `nodes` still holds them.
    void renumber(std::span<const std::uint32_t> gone, const std::vector<LinkFloat>& nodes);
    /// Makes a hole of the particle `index` at (x, y) where it was filed; false when it is
    /// not found where it would have been filed.
    bool punch(std::uint32_t index, float x, float y);

    bool valid_ = false;
    double shift_x_ = 0.0, shift_y_ = 0.0;  ///< drift since the build
    double slack_ = 0.0;                    ///< bound on the rounding of that drift per particle
    double extent_ = 0.0;                   ///< bound on |coordinate| of the particles in cells
    int drifts_ = 0;                        ///< since the build
    int nx_ = 0, ny_ = 0;
    double inv_x_ = 0.0, inv_y_ = 0.0;    ///< cells per world unit
    std::vector<std::uint32_t> start_;    ///< first item of each cell, then the end (nx*ny + 1)
    std::vector<std::uint32_t> items_;    ///< particle indices, ascending within a cell, or holes
    std::vector<float> item_x_, item_y_;  ///< where each item's particle was at the build
    /// Particles added since the build: a chain per cell through extra_next_, newest first,
    /// starting at extra_head_ (NONE ends a chain), of indices extra_item_ (or holes).
    std::vector<std::uint32_t> extra_head_, extra_next_, extra_item_;
    std::vector<std::uint32_t> scratch_, fill_;  ///< build work space, kept to save allocations
};
