// The scenario editor's panel actions: files, colours, the grid, adding plain objects, and
// what is done to the picked object (delete, scale, rotate, properties).
#include <cmath>
#include <cstdio>
#include <string>

#include "beast/beast.h"
#include "boardo/boardo.h"
#include "main/edit_scenario_editor.h"
#include "main/editor_panel.h"
#include "platform/graphics.h"
#include "scena/scena.h"
#include "window/dialog.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/window.h"

namespace scene_editor {

namespace {

/// A colour code as a button fill: Clear and Default show black, as in the colour chooser.
int button_fill(int code) {
    return code >= 0 ? code : BLACK;
}

/// The ending of the default-body chooser; the chooser may rewrite it, and it keeps the
/// user's ending for the rest of the run.
char glyph_filter[80] = "GLY";

/// True when scaling `bo` by `factor` leaves its radius and every point of its drawing
/// finite: an overflowed radius would be saved as a number no file can be read with.
bool scale_stays_finite(const BoardO& bo, float factor) {
    if (!std::isfinite(bo.radi * factor)) return false;
    for (int i = 0; i < 2 * bo.glyph.num_points; ++i)
        if (!std::isfinite(bo.glyph.points[i] * factor)) return false;
    return true;
}

}  // namespace

bool ScenarioEditor::quit() {
    if (!edited) return true;
    const int answer =
        warnpop.popup("The current Scenario", "has been edited.", "Quit anyway?", "Quit", "Cancel");
    if (answer == 1) return true;
    redraw_all();
    return false;
}

void ScenarioEditor::load() {
    // The pick is dropped before any question is asked, so it is gone even when the user cancels
    // the load.
    blink_bo.forget();
    bool go = true;
    if (edited) {
        go = warnpop.popup("The current Scenario", "has been edited.", "Load anyway?", "Load",
                           "Cancel") == 1;
    }
    // The file chooser opens only once losing the edits was accepted. A cancelled chooser leaves
    // the edited mark and the beast under edit as they were.
    if (go && sc.win_load() != DIALOG_CANCELLED) {
        set_edited(0);
        forget_beast_under_edit();
        back_color_but.back_color = button_fill(sc.back_color);
    }
    redraw_all();
}

void ScenarioEditor::save(int dumpit) {
    // A result of 2 keeps the edited mark, so quit() and load() go on asking.
    if (sc.win_save(dumpit) != 2) set_edited(0);
    redraw_all();
}

void ScenarioEditor::choose_default_color() {
    default_color = colorpop.choose_color(default_color);
    // The new default goes to the picked object at once; other existing objects keep their
    // colours.
    if (BoardO* bo = picked()) bo->default_color = default_color;
    def_color_but.back_color = button_fill(default_color);
    set_edited(1);
    redraw_all();
}

void ScenarioEditor::choose_back_color() {
    sc.back_color = colorpop.choose_color(sc.back_color);
    back_color_but.back_color = button_fill(sc.back_color);
    set_edited(1);
    redraw_all();
}

void ScenarioEditor::commit_field(FloatI& field) {
    field.convert();
    field.draw();
}

void ScenarioEditor::snap_changed() {
    // commit_field() writes into gridi, so the old value is kept to tell whether a visible grid
    // has to be drawn again.
    const float before = gridi;
    commit_field(grid_fi);
    if (gridi != before && is_on(show_grid_ckb)) redraw_flag = 1;
}

void ScenarioEditor::add_object() {
    // Null means nothing was added, and then the scene is not marked as edited.
    if (BoardO* bo = add_at_centre(0)) {
        bo->default_color = default_color;
        set_edited(1);
    }
    redraw_all();
}

void ScenarioEditor::delete_picked() {
    BoardO* bo = picked();
    if (!bo) {
        warnpop.popup("You must select an object first.", "(Click on the pick checkbox.)", nullptr,
                      "O.K.");
        redraw_all();
        return;
    }
    // Must come before the removal: afterwards the lookup would no longer find the beast, and the
    // button would keep its re-edit label.
    if (ebeast.find_beast(sc) == bo) forget_beast_under_edit();
    sc.remove(bo);
    blink_bo.forget();
    redraw_flag = 1;
}

void ScenarioEditor::scale_picked() {
    // Text that is not a number has been refused by the field with its own warning.
    const bool typed_number = scale_fi.convert() == 0;
    scale_fi.draw();
    BoardO* bo = picked();
    if (!bo) {
        warnpop.popup("You must select an object to scale.", nullptr, nullptr, "O.K.");
        redraw_all();
        return;
    }
    if (!typed_number || !scale_factor_usable(scale_fi, scale_factor, last_good_scale)) {
        redraw_all();
        return;
    }
    // A factor that would overflow the object is not applied.
    if (!scale_stays_finite(*bo, scale_factor)) return;
    bo->glyph.scale(scale_factor);
    bo->radi = bo->radi * scale_factor;
    set_edited(1);
    redraw_flag = 1;
}

void ScenarioEditor::rotate(unsigned char c) {
    // Takes over a step still being typed before it is used, as scale_picked() does with its
    // factor.
    commit_field(rotate_fi);
    BoardO* bo = picked();
    if (!bo) {
        warnpop.popup("Must select an object to rotate.");
        redraw_all();
        return;
    }
    // Insert and Delete turn by one step in opposite directions, and End returns to heading 0.
    // With step 0.1, a heading of 0.3 becomes 0.2 on Insert.
    if (c == static_cast<unsigned char>(KEY_INS)) bo->heading -= rot_factor;
    if (c == static_cast<unsigned char>(KEY_DEL)) bo->heading += rot_factor;
    if (c == static_cast<unsigned char>(KEY_END)) bo->heading = 0.0;
    set_edited(1);
    redraw_flag = 1;
}

void ScenarioEditor::props() {
    BoardO* bo = picked();
    if (!bo) {
        warnpop.popup("You must select an object first.", nullptr, nullptr, "O.K.");
    } else {
        bo->win_props();
    }
    redraw_all();
}

void ScenarioEditor::choose_default_glyph() {
    // The chooser empties its result first: a cancelled choice gets the old path back, or
    // every later beast would be refused for want of a body.
    const std::string before = default_beast_glyph;
    const int r = dirpop.choose_file(maindir, "Default", glyph_filter, default_beast_glyph, 0);
    if (r == EXTRA_BUTTON) {
        set_default_glyph_in_maindir('/');
    } else if (r != 0) {
        std::snprintf(default_beast_glyph, sizeof default_beast_glyph, "%s", before.c_str());
    }
    set_edited(1);
    redraw_all();
}

void ScenarioEditor::scene_props() {
    sc.win_props();
    // The dialog can change the flag behind the check box, so the box is brought back in line with
    // it.
    show_rad_ckb.state = sc.dispflags.show_circles;
    set_edited(1);
    redraw_all();
}

}  // namespace scene_editor
