// The figure that follows the mouse while the drawing editor drags a point or a segment. It is
// drawn in exclusive-or, so drawing the same figure again erases it and no ghost is left.
#include "boardo/boardo.h"
#include "main/edit_drawing.h"
#include "platform/graphics.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

/// One mouse reading.
struct MouseReading {
    int x = 0, y = 0, buttons = 0;
    bool operator==(const MouseReading&) const = default;
};

MouseReading read_mouse() {
    MouseReading r;
    mouse_pos(&r.x, &r.y, &r.buttons);
    return r;
}

/// Waits until the pointer moves or the buttons change.
MouseReading next_change(const MouseReading& last) {
    MouseReading now = read_mouse();
    while (now == last) now = read_mouse();
    return now;
}

/// Screen position of drawing point i as the editor's canvas (centred on the origin) shows it.
void neighbour_pixel(const BoardGlyph& bg, const Canvas& can, int i, int& px, int& py) {
    const float s = can.scale;
    px = can.x + can.w / 2 + static_cast<int>(bg.points[2 * i] * s);
    py = can.y + can.h / 2 + static_cast<int>(bg.points[2 * i + 1] * s);
}

/// The dragged point with the lines to its neighbours, the point itself at the mouse.
void show_point_drag(const BoardGlyph& bg, const Canvas& can, int pt, int mx, int my) {
    int xs[3], ys[3];
    int n = 0, mark = 0;
    for (int i = pt - 1; i <= pt + 1; ++i) {
        if (i < 0 || i >= bg.num_points) continue;
        if (i == pt) {
            mark = n;
            xs[n] = mx;
            ys[n] = my;
        } else {
            neighbour_pixel(bg, can, i, xs[n], ys[n]);
        }
        ++n;
    }
    rubber_band(n, mark, xs, ys);
}

/// Segment `seg` alone, white, in exclusive-or, moved by (dx, dy) drawing units.
void xor_segment(const BoardGlyph& bg, Canvas& can, int seg, float dx, float dy) {
    bg.draw2(can, dx, dy, 0.0, 1, 1, -1, -1, seg, XOR_PUT);
}

}  // namespace

void bo_rubberband(BoardGlyph& bg, Canvas& can, int pt, int seg) {
    can.clip();
    int mx = 0, my = 0;
    wait_mouse_down(&mx, &my);
    MouseReading last = read_mouse();
    float origx, origy;
    can.mouse_to_world(last.x, last.y, origx, origy);
    float fx = origx, fy = origy;
    // The area was repainted since any earlier drag: that figure is gone, not to be erased.
    rubber_npts = 0;
    mouse_off();

    // A point index that no longer names a point drags nothing rather than reading past the end.
    const bool drag_point = pt >= 0 && pt < bg.num_points;
    MouseReading now = last;
    bool segment_shown = false;
    while (now.buttons != 0) {
        if (drag_point) {
            show_point_drag(bg, can, pt, now.x, now.y);
        } else if (seg != -1) {
            // Erase the copy at its previous offset, then draw it at the new one. Only a copy
            // that is on the screen is erased: drawing one where there is none would invert
            // the segment at its start and leave that ghost for the rest of the drag.
            if (segment_shown) xor_segment(bg, can, seg, fx - origx, fy - origy);
            can.mouse_to_world(now.x, now.y, fx, fy);
            xor_segment(bg, can, seg, fx - origx, fy - origy);
            segment_shown = true;
        }
        now = next_change(last);
        last = now;
    }
    setwritemode(COPY_PUT);
}
