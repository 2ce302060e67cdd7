// Many two-pixel diagonal marks in a row (a scene's scent particles, thousands a frame): the
// clip rectangle, write mode and line style are read once, and each mark that lies wholly
// inside the clip rectangle is written straight into the active page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"

namespace gfx {

/// Draws marks exactly as setcolor(color) then line(x, y, x + 1, y + 1) would, one after the
/// other, and leaves the current colour as those calls leave it. The drawing state (page,
/// viewport, write mode, line style) must not change while the writer lives.
class MarkWriter {
  public:
    MarkWriter();
    ~MarkWriter();
    MarkWriter(const MarkWriter&) = delete;
    MarkWriter& operator=(const MarkWriter&) = delete;

    /// One mark at viewport-relative (x, y) in `color`.
    void mark(int x, int y, int color) {
        last_color_ = color;
        marked_ = true;
        const long long ax = x + origin_x_;
        const long long ay = y + origin_y_;
        // Both pixels inside: (ax, ay) up to one short of the clip box's right and bottom.
        if (direct_ && ((ax - xmin_) | (xmax_ - ax) | (ay - ymin_) | (ymax_ - ay)) >= 0) {
            std::uint8_t* px = page_ + static_cast<std::ptrdiff_t>(ay * SCREEN_W + ax);
            const auto c = static_cast<std::uint8_t>(color & 0x0F);
            px[0] = c;
            px[SCREEN_W + 1] = c;
            return;
        }
        clipped_mark(x, y, color);
    }

  private:
    /// A mark that crosses the clip box's edge, or any mark in a dotted style or exclusive-or:
    /// the line call itself.
    void clipped_mark(int x, int y, int color);

    std::uint8_t* page_ = nullptr;
    long long origin_x_ = 0, origin_y_ = 0;  ///< viewport's top-left corner on the screen
    long long xmin_ = 0, xmax_ = -1, ymin_ = 0, ymax_ = -1;
    bool direct_ = false;  ///< solid lines in copy mode: pixels may be written straight
    int last_color_ = 0;
    bool marked_ = false;  ///< any mark drawn: the current colour ends as the last one's
};

}  // namespace gfx
