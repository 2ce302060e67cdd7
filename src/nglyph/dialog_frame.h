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

/// Watches the keys of successive polls for F1, which arrives as 0 and then its scan code.
class HelpKey {
  public:
    /// True when `key` completes F1; NO_KEY leaves the watch as it was.
    bool completes_f1(unsigned char key);

  private:
    bool extended_ = false;
};

}  // namespace glyph_dialog
