// Pieces the editors' button panels share.
#pragma once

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
