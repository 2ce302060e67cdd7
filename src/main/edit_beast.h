// The beast editor: a beast's brain diagram drawn and edited by hand.
#pragma once

class Beast;

/// The beast the menu's editor works on; emptied after every visit of the mode.
extern Beast ebp_b;

/// Edits `b`'s design until the user quits. With `skip_load` 0 the load dialog comes first
/// (cancelling it returns at once); with 1 `b` is edited as it is. The beast's compiled
/// neurons are dropped at entry: only the design is edited.
void edit_beast_loop(Beast& b, int skip_load);
