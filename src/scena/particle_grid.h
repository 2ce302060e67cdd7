// A uniform grid over particle positions that answers "which particles may lie within r of a
// point" with their indices in the order a list walk meets them, so that sums over the
// answer add up exactly as a full scan does.
#pragma once

#include <cstdint>
#include <vector>

class LinkFloat;

/// Cells of particle indices (into a ParticleStore's array) over the board.
class ParticleGrid {
  public:
    /// Forgets the cells: the particles moved or their indices shifted.
    void invalidate() {
        valid_ = false;
        extra_.clear();
    }
    bool valid() const { return valid_; }
    /// Sorts every particle of `nodes` into cells over a board of xmax x ymax. Returns false
    /// (and stays invalid) when the board gives no usable grid.
    bool build(const std::vector<LinkFloat>& nodes, double xmax, double ymax);
    /// Takes in the particle just appended at `index` while the grid is valid.
    void added(std::uint32_t index) { extra_.push_back(index); }
    /// The indices of every particle that may lie strictly within `rr` of (xx, yy), newest
    /// (highest index) first; particles that can never be within any distance (a coordinate
    /// not finite) are left out. False when the grid cannot answer (a query point or radius
    /// not finite, or so large a circle that a scan is as quick).
    /// `nodes` is the array the grid was built over, with the particles added since.
    bool candidates(double xx, double yy, double rr, std::vector<std::uint32_t>& out,
                    const std::vector<LinkFloat>& nodes) const;

  private:
    /// Column or row of a coordinate: monotone in it, clamped to the grid.
    int cell_of(double v, double inv, int count) const;

    bool valid_ = false;
    int nx_ = 0, ny_ = 0;
    double inv_x_ = 0.0, inv_y_ = 0.0;  ///< cells per world unit
    std::vector<std::uint32_t> start_;  ///< first item of each cell, then the end (nx*ny + 1)
    std::vector<std::uint32_t> items_;  ///< particle indices, ascending within a cell
    std::vector<std::uint32_t> extra_;  ///< added since the build, ascending
    std::vector<std::uint32_t> scratch_, fill_;  ///< build work space, kept to save allocations
};
