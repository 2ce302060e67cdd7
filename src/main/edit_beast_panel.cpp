// The beast editor's panel: what each button, check box and the grid field does.
#include "beast/beast.h"
#include "main/edit_beast_editor.h"
#include "window/dialog.h"
#include "window/global.h"

namespace beast_editor {

namespace {

constexpr const char* NO_SELECTION_1 = "You must select an object first.";
constexpr const char* NO_SELECTION_2 = "(Click on the pick checkbox.)";

}  // namespace

// The result is false only when Quit was clicked and quit() agreed. The tests compare addresses
// and are not chained, so a widget without a branch falls through to true.
bool BeastEditor::act_on_panel(GBox* tb) {
    if (tb == &quit_but) return !quit();
    if (tb == &load_but) load();
    if (tb == &save_but) save();
    if (tb == &show_grid_ckb) {
        // The typed spacing has to be converted before the redraw, or the grid would appear with
        // the previous value.
        commit_grid_field();
        redraw_flag = 1;
    }
    if (tb == &snap_grid_ckb) snap_changed();
    for (CheckBox* mode : {&move_ckb, &new_neuron_ckb, &new_conn_ckb, &set_probe_ckb}) {
        if (tb == mode) choose_mode(*mode);
    }
    if (tb == &delete_red_but) delete_red(NO_SELECTION_1, NO_SELECTION_2);
    if (tb == &delete_point_but) delete_point();
    if (tb == &props_but) props();
    if (tb == &io_info_but) {
        help("ioinfo");
        // The help page covered the whole screen, the panel too.
        redraw_all();
    }
    if (tb == &grid_fi) redraw_flag = 1;
    return true;
}

bool BeastEditor::quit() {
    if (edited) {
        // Answer 1 is the "Quit" button; every other answer keeps the editor open. Without edits
        // no question is asked.
        const int answer = warnpop.popup("The current Beast", "has been edited.", "Quit anyway?",
                                         "Quit", "Cancel");
        if (answer != 1) {
            redraw_all();
            return false;
        }
    }
    return true;
}

void BeastEditor::load() {
    // The selection refers to parts of the present design, so it is dropped before that design can
    // be replaced, even if the user then cancels.
    select_nothing();
    bool go = true;
    if (edited) {
        go = warnpop.popup("The current Beast", "has been edited.", "Load anyway?", "Load",
                           "Cancel") == 1;
    }
    if (go && b.win_load(1) != DIALOG_CANCELLED) {
        // As at the start: the editor holds a design, never a brain compiled from another.
        b.deallocate_neurons();
        set_edited(0);
    }
    redraw_all();
}

void BeastEditor::save() {
    if (b.win_save(0) != DIALOG_CANCELLED) set_edited(0);
    redraw_all();
}

void BeastEditor::commit_grid_field() {
    grid_fi.convert();
    // This runs between convert() and draw() so that the field shows the spacing as it stands
    // after any adjustment.
    keep_grid_usable();
    grid_fi.draw();
}

void BeastEditor::snap_changed() {
    const float before = gridi;
    commit_grid_field();
    // Snapping itself changes nothing on the screen; a redraw is due only when the conversion
    // altered the spacing of a visible grid.
    if (gridi != before && is_on(show_grid_ckb)) redraw_flag = 1;
}

void BeastEditor::choose_mode(CheckBox& chosen) {
    // The four boxes are one choice; the box has already toggled itself. Only "Set Probe"
    // cannot be switched off by clicking it again.
    for (CheckBox* mode : {&move_ckb, &new_neuron_ckb, &new_conn_ckb, &set_probe_ckb}) {
        // The chosen box keeps its toggled state, so clicking "Move" twice leaves all four boxes
        // off.
        if (mode != &chosen) mode->state = 0;
    }
    if (&chosen == &set_probe_ckb) set_probe_ckb.state = 1;
    redraw_buttons = 1;
}

void BeastEditor::delete_red(const char* line1, const char* line2) {
    if (hi_it == nullptr) {
        warnpop.popup(line1, line2, nullptr, "O.K.");
    } else {
        // The comparison with the probe must come before the deletion. Afterwards hi_it no longer
        // names a live object, so probe_nglyph and the selection are both cleared.
        const bool was_probe = hi_it == b.probe_nglyph;
        b.remove_and_delete(hi_it);
        if (was_probe) b.probe_nglyph = nullptr;
        select_nothing();
        set_edited(1);
    }
    redraw_flag = 1;
}

void BeastEditor::delete_point() {
    CGlyph* net = selected_net();
    if (hi_pt == 0 || net == nullptr) {
        warnpop.popup("You must select an point first.", NO_SELECTION_2, nullptr, "O.K.");
    } else {
        b.delete_design_point(hi_x, hi_y, net);
        // Just the point mark is cleared here; hi_it is left alone.
        hi_pt = 0;
        set_edited(1);
    }
    redraw_flag = 1;
}

void BeastEditor::props() {
    if (hi_it == nullptr) {
        warnpop.popup(NO_SELECTION_1, NO_SELECTION_2, nullptr, "O.K.");
        redraw_all();
        return;
    }
    // A selected group takes precedence. A net opens a dialog only through its picked point,
    // because the ranges belong to points and not to the net.
    if (NGlyph* g = selected_group()) {
        g->win_props();
    } else if (CGlyph* net = selected_net(); net != nullptr && hi_pt) {
        point_props(*net);
    }
    set_edited(1);
    redraw_all();
}

void BeastEditor::point_props(CGlyph& c) {
    // The match is exact, so hi_x and hi_y must hold the stored coordinates and not the raw mouse
    // position. The net's start is tried before its ends, and a point that matches neither opens
    // nothing.
    if (hi_x == c.from.x && hi_y == c.from.y) {
        c.from.range.win_props();
    } else if (CConn* end = c.is_a_to(hi_x, hi_y)) {
        end->range.win_props();
    }
}

}  // namespace beast_editor
