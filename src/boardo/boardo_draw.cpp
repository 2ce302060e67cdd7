// Drawing a BoardO on a canvas.
#include "boardo/boardo.h"
#include "platform/graphics.h"
#include "window/window.h"

namespace {

/// Pixel radius truncated to an integer. A radius read from a file may be huge or NaN, which no
/// int holds: such circles are far larger than the screen (or not drawn at all).
int circle_radius(float r) {
    constexpr float limit = 1000000.0f;
    if (r >= limit) return static_cast<int>(limit);
    if (r > -limit) return static_cast<int>(r);
    return -1;  // negative or NaN: circle() draws nothing
}

}  // namespace

void BoardO::draw(Canvas& can, DispFlags& flags) {
    if (hide_it || glyph.num_points < 2) return;
    glyph.draw(can, x, y, heading, default_color, -1.0f);
    if (flags.show_circles && can_collide) {
        int px, py;
        can.world_to_pix(x, y, px, py);
        setcolor(RED);
        circle(px, py, circle_radius(radi * can.scale));
    }
}
