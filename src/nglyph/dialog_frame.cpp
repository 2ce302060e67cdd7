/*
 * Paints the dialog background and polls mouse and keyboard, while HelpKey remembers between polls
 * whether the first half of F1 has arrived.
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
    p.key = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
    return p;
}

bool HelpKey::completes_f1(unsigned char key) {
    if (key == NO_KEY) return false;
    const bool f1 = extended_ && key == static_cast<unsigned char>(KEY_F1);
    // A 0 that follows a 0 ends the watch, so the sequence 0, 0, F1 is not taken as F1.
    extended_ = key == 0 && !extended_;
    return f1;
}

}  // namespace glyph_dialog
