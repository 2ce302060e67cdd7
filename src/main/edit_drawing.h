// The drawing editor: the "Edit Drawing" mode of the menu. It edits a BoardGlyph on a canvas
// centred on the drawing's origin, with a panel of buttons, check boxes and number fields.
#pragma once

class BoardGlyph;
class Canvas;

/// The drawing the editor works on for the whole run; emptied after every visit of the mode.
extern BoardGlyph edp_bg;

/// Runs the drawing editor on `bg` until the user quits, or returns at once when the first
/// file chooser is cancelled. The edited drawing stays in `bg`; nothing is saved unasked.
void edit_board_glyph_loop(BoardGlyph& bg);

/// Shows the drag of point `pt` (when not -1) or else of segment `seg` (when not -1) in
/// exclusive-or until no mouse button is down. Changes nothing in `bg`; the last figure stays
/// on the screen and the write mode is left at copy.
void bo_rubberband(BoardGlyph& bg, Canvas& can, int pt, int seg);
