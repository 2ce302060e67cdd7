// Drawing a BoardO on a canvas.
#include "boardo/boardo.h"
#include "platform/graphics.h"
#include "window/window.h"

void BoardO::draw(Canvas& can, DispFlags& flags) {
    if (hide_it || glyph.num_points < 2) return;
    glyph.draw(can, x, y, heading, default_color, -1.0f);
    if (flags.show_circles && can_collide) {
        int px, py;
        can.world_to_pix(x, y, px, py);
        setcolor(RED);
        circle(px, py, static_cast<int>(radi * can.scale));
    }
}
