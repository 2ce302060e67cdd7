// What the design-glyph dialogs share: the full-screen frame and one poll of the input.
#pragma once

namespace glyph_dialog {

/// Blue screen with a light-blue double frame, drawn on page 0 over the whole screen.
void draw_frame();

/// One poll: pointer position, button mask and a waiting key (NO_KEY when none).
struct Poll {
    int x = 0, y = 0, buttons = 0;
    unsigned char key = 0;
};

/// Shows the cursor and reads the mouse and, if one is waiting, a key.
Poll poll_input();

}  // namespace glyph_dialog
