// Pieces every model dialog shares: the owned widget list, the blue framed screen, widgets
// bound to model members, and the file chooser started where it was left.
#pragma once

#include <functional>

#include "window/window.h"

/// Frees a dialog's heap widgets however the dialog ends (a scripted test may end it by
/// throwing).
struct OwnedWidgets {
    GBoxList& list;
    ~OwnedWidgets() { list.deallocate_gboxes(); }
};

/// Page 0 shown and active, the whole screen blue with a light-blue double frame, then the
/// list's widgets.
void draw_dialog(GBoxList& list);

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
