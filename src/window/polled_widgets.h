// Which widgets the polling screen shows. Every poll loop reads the mouse and then hands it to
// its widgets, so the widgets handed the mouse since the last two readings are the ones on
// the screen now. A screen may also name clickable places that are no widgets (a help page's
// "[Done]") for as long as it shows them. Scripted input clicks a widget or such a place by
// its caption through this record.
#pragma once

#include <string>

class GBox;

namespace polled_widgets {

/// A mouse reading starts a new pass of the polling screen.
void new_reading();
/// `box` was handed the mouse in this pass.
void note(GBox* box);
/// `box` is being destroyed.
void forget(GBox* box);
/// The caption a test names a widget by: its label without a field's "%s", the field-end
/// mark and trailing blanks ("Grid:" for "Grid: %s" and its mark).
std::string caption_of(const char* label);
/// The widget of this pass (else of the previous one) whose caption is `caption`, or null.
GBox* find(const std::string& caption);

/// A clickable place that is no widget, known by its caption while this object lives. A
/// widget of the same caption is found first.
class NamedPlace {
  public:
    NamedPlace(std::string caption, int x, int y, int w, int h);
    ~NamedPlace();
    NamedPlace(const NamedPlace&) = delete;
    NamedPlace& operator=(const NamedPlace&) = delete;

    const std::string caption;
    const int x, y, w, h;
};

}  // namespace polled_widgets
