// Pieces the editors' button panels share.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics.h"
#include "window/window.h"

/// A number field's label: the text, "%s" for the value and the field-end mark.
inline std::string field_label(const char* text) {
    return std::string(text) + "%s" + FIELD_END;
}

/// Paints the panel behind the widgets: from `butx` - 3 to the right edge of a maxx x maxy
/// screen, blue and framed twice in light blue. Leaves the whole screen as the viewport, copy
/// mode and solid lines, as the widgets expect.
inline void draw_panel_background(int butx, int maxx, int maxy) {
    setviewport(0, 0, maxx, maxy, 1);
    setwritemode(COPY_PUT);
    setfillstyle(SOLID_FILL, BLUE);
    setcolor(LIGHTBLUE);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    bar(butx - 3, 0, maxx, maxy);
    rectangle(butx - 3, 0, maxx, maxy);
    rectangle(butx - 1, 2, maxx - 2, maxy - 2);
}

/// A scale factor must be a finite number above 0: 0 would fold the drawing into one point
/// and a negative one give a negative radius, neither of which can be undone by scaling
/// again. A factor that is not is refused with a warning, and `last_good` goes back into the
/// factor and its field; a usable factor becomes the last good one.
inline bool scale_factor_usable(FloatI& field, float& factor, float& last_good) {
    if (std::isfinite(factor) && factor > 0.0f) {
        last_good = factor;
        return true;
    }
    warnpop.popup("The scale factor must be", "a number above 0.", nullptr, "O.K.");
    factor = last_good;
    field.set_value(factor);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    field.draw();
    return false;
}

/// True when the key just handed to `gbl` with the pointer at (mx, my) went into a text
/// field: keys reach the fields only through the widget under the pointer, and go to the
/// field that has the keyboard or, when none has it, to the field under the pointer.
inline bool key_went_to_field(GBoxList& gbl, int mx, int my) {
    for (GBox* b = gbl.list; b != nullptr; b = b->next) {
        if (!b->try_click(mx, my)) continue;
        return GBox_has_keyboard != nullptr || dynamic_cast<TextI*>(b) != nullptr;
    }
    return false;
}

/// "A" shows all, in either case.
inline bool is_show_all_key(unsigned char c) {
    return c == 'a' || c == 'A';
}

/// A box in world units that a view is to show whole.
struct ViewBox {
    double left, top, right, bottom;

    /// Takes in an object's drawing, placed and turned as it is drawn.
    template <class Object>
    void take_object(const Object& bo) {
        const double c = std::cos(bo.heading), s = std::sin(bo.heading);
        take_point(bo.x, bo.y);
        for (int i = 0; i < bo.glyph.num_points; ++i) {
            const double px = bo.glyph.points[2 * i], py = bo.glyph.points[2 * i + 1];
            take_point(px * c - py * s + bo.x, px * s + py * c + bo.y);
        }
    }
    void take_point(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    void widen(double margin) {
        left -= margin;
        top -= margin;
        right += margin;
        bottom += margin;
    }
};

/// Sets the canvas's scale so that `box` fits its drawing area, within the scale bounds,
/// and centres it on the box. A box of no size keeps the scale.
inline void fit_view(Canvas& can, const ViewBox& box, float min_scale, float max_scale) {
    const double w = box.right - box.left;
    const double h = box.bottom - box.top;
    // The box's middle goes to pixel (w / 2, h / 2) of the drawing area, whose last pixel is
    // w - 7: the nearer edge decides.
    const double area_w = 2 * std::min(can.getw() / 2, can.getw() - 7 - can.getw() / 2);
    const double area_h = 2 * std::min(can.geth() / 2, can.geth() - 7 - can.geth() / 2);
    double scale = can.scale;
    if (w > 0.0 && h > 0.0)
        scale = std::min(area_w / w, area_h / h);
    else if (w > 0.0)
        scale = area_w / w;
    else if (h > 0.0)
        scale = area_h / h;
    if (!std::isfinite(scale)) scale = can.scale;
    can.scale = static_cast<float>(std::clamp(scale, double(min_scale), double(max_scale)));
    can.center_at(static_cast<float>((box.left + box.right) / 2),
                  static_cast<float>((box.top + box.bottom) / 2));
}
