// Which widgets the polling screen shows. Every poll loop reads the mouse and then hands it to
// its widgets, so the widgets handed the mouse since the last two readings are the ones on
// the screen now. Scripted input clicks a widget by its caption through this record.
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

}  // namespace polled_widgets
