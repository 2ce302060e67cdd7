// The world-to-screen canvas and the exclusive-or rubber band.
#include <limits>

#include "boardo/vector.h"
#include "platform/graphics.h"
#include "window/window.h"

void Canvas::set(int xx, int yy, int ww, int hh) {
    setx(xx);
    sety(yy);
    setw(ww);
    seth(hh);
}

void Canvas::setx(int v) {
    x = v;
    x3 = x + 3;
}

void Canvas::sety(int v) {
    y = v;
    y3 = y + 3;
}

void Canvas::setw(int v) {
    w = v;
    w6 = w - 6;
}

void Canvas::seth(int v) {
    h = v;
    h6 = h - 6;
}

void Canvas::center_at(float cx, float cy) {
    wx = cx - static_cast<float>(w / 2) / scale;
    wy = cy - static_cast<float>(h / 2) / scale;
}

void Canvas::pix_to_world(int px, int py, float& wxx, float& wyy) const {
    wxx = static_cast<float>(px) / scale + wx;
    wyy = static_cast<float>(py) / scale + wy;
}

void Canvas::mouse_to_world(int mxx, int myy, float& wxx, float& wyy) const {
    pix_to_world(mxx - x3, myy - y3, wxx, wyy);
}

void Canvas::world_to_mouse(float wxx, float wyy, int& mxx, int& myy) const {
    world_to_pix(wxx, wyy, mxx, myy);
    mxx += x3;
    myy += y3;
}

void Canvas::clip() {
    setviewport(x + 3, y + 3, x + w - 6, y + h - 6, 1);
}

/// The double frame: the rectangle's edge and a second one 2 pixels inside.
static void double_frame(int w, int h, int color) {
    setcolor(color);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    rectangle(0, 0, w, h);
    rectangle(2, 2, w - 2, h - 2);
}

void Canvas::trim(int color) {
    setviewport(x, y, x + w, y + h, 1);
    double_frame(w, h, color);
    clip();
}

void Canvas::fill(int color) {
    setfillstyle(SOLID_FILL, color);
    setviewport(x, y, x + w, y + h, 1);
    bar(0, 0, w, h);
}

void Canvas::filltrim(int fc, int tc) {
    setviewport(x, y, x + w, y + h, 1);
    setfillstyle(SOLID_FILL, fc);
    bar(1, 1, w - 1, h - 1);
    double_frame(w, h, tc);
    clip();
}

namespace {

/// The next grid line after `g`; infinity when adding the spacing leaves `g` unchanged.
float next_line(float g, float gridi) {
    const float next = g + gridi;
    return next == g ? std::numeric_limits<float>::infinity() : next;
}

}  // namespace

void Canvas::draw_grid(float gridi, int color) {
    // A non-positive spacing would never advance the loops below.
    if (!(gridi > 0.0f)) return;
    float sx, sy, ex, ey;
    pix_to_world(0, 0, sx, sy);
    pix_to_world(w, h, ex, ey);
    sx = static_cast<float>(round_to(sx, gridi));
    sy = static_cast<float>(round_to(sy, gridi));
    ex = static_cast<float>(round_to(ex, gridi));
    ey = static_cast<float>(round_to(ey, gridi));
    // Far from the origin a step smaller than half the spacing of floats there no longer
    // advances: the row (or the grid) ends there instead of looping for ever.
    for (float gy = sy; gy <= ey; gy = next_line(gy, gridi)) {
        for (float gx = sx; gx <= ex; gx = next_line(gx, gridi)) {
            int px, py;
            world_to_pix(gx, gy, px, py);
            putpixel(px, py, color);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Rubber band

int rubber_npts = 0;
int rubber_circ = 0;
int rubber_x[3] = {0, 0, 0};
int rubber_y[3] = {0, 0, 0};

static void handle_square(int px, int py) {
    rectangle(px - 3, py - 3, px + 3, py + 3);
}

void rubber_private(int npts, int circ, const int* xx, const int* yy) {
    if (npts <= 0) return;
    setwritemode(XOR_PUT);
    setcolor(WHITE);
    if (circ == 0) handle_square(xx[0], yy[0]);
    for (int i = 1; i < npts; ++i) {
        line(xx[i - 1], yy[i - 1], xx[i], yy[i]);
        if (i == circ) handle_square(xx[i], yy[i]);
    }
    setwritemode(COPY_PUT);
}

void rubber_band(int npts, int circ, const int* xx, const int* yy) {
    rubber_private(rubber_npts, rubber_circ, rubber_x, rubber_y);
    // The stored figure has room for three points; a longer figure is cut to them.
    if (npts > 3) npts = 3;
    if (npts < 0) npts = 0;
    for (int i = 0; i < npts; ++i) {
        rubber_x[i] = xx[i];
        rubber_y[i] = yy[i];
    }
    rubber_npts = npts;
    rubber_circ = circ;
    rubber_private(rubber_npts, rubber_circ, rubber_x, rubber_y);
}
