// Pieces every model dialog shares: the owned widget list, the blue framed screen and the poll
// loop standing on it, widgets bound to model members, and the file chooser started where it
// was left.
#pragma once

#include <functional>

#include "window/mouse.h"
#include "window/window.h"

/// Frees a dialog's heap widgets however the dialog ends (a scripted test may end it by
/// throwing).
struct OwnedWidgets {
    GBoxList& list;
    ~OwnedWidgets() { list.deallocate_gboxes(); }
};

/// Page 0 shown and active, the whole screen as the viewport, copy mode and solid lines; the
/// screen blue within a light-blue double frame. The menu and every full-screen dialog stand on
/// it; copy mode because an editor may leave exclusive-or drawing on.
void draw_framed_screen();

/// The framed screen, then the list's widgets.
void draw_dialog(GBoxList& list);

/// What one pass of a dialog's poll loop read and what its widgets made of it.
struct DialogInput {
    GBox* hit = nullptr;         ///< the widget the list reports (GBoxList::process_mouse)
    unsigned char key = NO_KEY;  ///< the key read in this pass
    bool released = false;       ///< the buttons went up since the previous pass
    bool f1 = false;             ///< the key is F1's scan code after the extended-key 0
};

/// What a dialog does after a pass.
enum class DialogStep {
    Stay,    ///< poll again (the screen is drawn again only if a widget asked)
    Redraw,  ///< draw the whole screen again, then poll
    Close,   ///< leave the loop
};

/// The poll loop of a full-screen dialog: draws the screen, then on each pass keeps the pointer
/// in its area, shows it, reads the mouse and a waiting key, hands them to the list's widgets
/// and lets `pass` decide. The screen is drawn again before the next pass when a widget or
/// `pass` asks.
class DialogLoop {
  public:
    explicit DialogLoop(GBoxList& list);
    /// Draws the screen with `draw` instead of draw_dialog.
    DialogLoop& drawn_by(std::function<void()> draw);
    /// Keeps the pointer within these bounds instead of the whole screen.
    DialogLoop& pointer_within(int xmin, int xmax, int ymin, int ymax);
    void run(const std::function<DialogStep(const DialogInput&)>& pass);

  private:
    /// Reads the mouse and the keyboard and hands them to the widgets.
    DialogInput poll(int& redraw);

    GBoxList& list_;
    std::function<void()> draw_;
    int xmin_ = 0, xmax_ = -1, ymin_ = 0, ymax_ = -1;  // -1: the screen's right or bottom edge
    int buttons_ = 0;
    bool extended_ = false;  // the previous key was 0: the next one is a scan code
};

/// A numeric field (IntI, FloatI, DoubleI) showing `member` and storing into it on convert.
template <typename Field, typename Value>
Field* bound_field(Value& member) {
    auto* field = new Field;
    field->set_value(member);
    field->datap = reinterpret_cast<char*>(&member);
    return field;
}

/// A check box ticked when `member` is non-zero and storing its state into it.
CheckBox* bound_check_box(int& member);

/// Runs the file chooser from the directory it showed last. The directory is passed as a
/// copy because the chooser writes its current directory while it reads the one it is given.
int choose_from_last_dir(const char* extra_label, char* filter, char* results, int create);

/// What the load, save and add dialogs of the model classes return.
enum DialogResult {
    DIALOG_DONE = 0,       ///< loaded, saved, added, or a new object begun
    DIALOG_FAILED = 1,     ///< the chosen file could not be used
    DIALOG_CANCELLED = 2,  ///< the user cancelled the chooser
};

/// The save dialog of every model class: choose a name (new names allowed), write it, and
/// on failure warn and choose again. DIALOG_DONE when written, DIALOG_CANCELLED.
int save_with_chooser(char* filter, const std::function<int(const char*)>& write);

/// The load dialog of every model class: choose a file, with the extra button `new_label`
/// that runs `start_new` instead; `read` it, and on failure warn with "Unable to read the
/// file", the name and `not_a` and choose again. DIALOG_DONE when read or begun anew,
/// DIALOG_CANCELLED.
int load_with_chooser(const char* new_label, char* filter, const char* not_a,
                      const std::function<void()>& start_new,
                      const std::function<int(const char*)>& read);

/// choose_file results.
enum { CHOSEN = 0, CANCELLED = 1, EXTRA_BUTTON = 2 };
