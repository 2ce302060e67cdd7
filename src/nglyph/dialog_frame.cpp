/*
 * Paints the shared dialog backdrop and samples the input; painting switches the mouse off,
 * polling switches it on.
 */
#include "nglyph/dialog_frame.h"

#include "platform/graphics.h"
#include "window/mouse.h"

namespace glyph_dialog {

void draw_frame() {
    mouse_off();
    setactivepage(0);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, getmaxx(), getmaxy());
    setcolor(LIGHTBLUE);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    rectangle(0, 0, getmaxx(), getmaxy());
    rectangle(2, 2, getmaxx() - 2, getmaxy() - 2);
}

Poll poll_input() {
    Poll p;
    mouse_on();
    mouse_pos(&p.x, &p.y, &p.buttons);
    // getch is called only after kbhit reports a key, so a poll does not wait for typing.
    p.key = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
    return p;
}

}  // namespace glyph_dialog
