// The scenario editor's beasts: adding one from its file with the default body, the beast
// under edit in the beast editor, and running the scene.
#include "beast/beast.h"
#include "boardo/boardo.h"
#include "main/edit_beast.h"
#include "main/edit_scenario_editor.h"
#include "main/run_scene.h"
#include "scena/scena.h"
#include "window/global.h"
#include "window/load_guard.h"
#include "window/window.h"

namespace scene_editor {

namespace {

/// The identity of a list's head, 0 for an empty list.
std::uint64_t head_identity(const BoardO* head) {
    return head ? head->identity : 0;
}

}  // namespace

BoardO* ScenarioEditor::add_at_centre(int do_beast) {
    float cx, cy;
    centre_world(cx, cy);
    const auto head = [&]() -> BoardO* {
        return do_beast ? static_cast<BoardO*>(sc.beasts) : sc.boardos;
    };
    const std::uint64_t before = head_identity(head());
    if (sc.pop_add_BoardO(cx, cy, do_beast) != 0) return nullptr;
    // Success without a new head: the chooser's extra entry, which adds nothing.
    if (head_identity(head()) == before) return nullptr;
    return head();
}

bool ScenarioEditor::give_default_body(Beast& b) {
    bool out_of_memory = false;
    if (guarded_load([&] { return b.glyph.read_file(default_beast_glyph); }, -1, out_of_memory) ==
        0)
        return true;
    if (out_of_memory)
        warnpop.popup("Unable to read the file", default_beast_glyph, OUT_OF_MEMORY_LINE, "O.K.");
    else
        warnpop.popup("No such glyph file as", default_beast_glyph, "Use the \"Def. Glyph\" button",
                      "O.K.");
    sc.remove(&b);
    return false;
}

void ScenarioEditor::add_beast() {
    if (auto* b = static_cast<Beast*>(add_at_centre(1))) {
        b->default_color = default_color;
        if (give_default_body(*b) && b->needs_compile()) {
            b->compile_design();
            b->deallocate_design();
        }
        set_edited(1);
    }
    redraw_all();
}

void ScenarioEditor::forget_beast_under_edit() {
    ebeast.forget();
    edit_beast_but.set_label("Edit Beast");
    redraw_buttons = 1;
}

void ScenarioEditor::edit_beast() {
    if (!ebeast.held()) {
        blink_bo.forget();
        if (auto* b = static_cast<Beast*>(add_at_centre(2))) {
            b->default_color = default_color;
            if (give_default_body(*b)) {
                ebeast.hold(b);
                blink_bo.hold(b);
            }
        }
    }
    if (Beast* b = ebeast.find_beast(sc)) {
        b->deallocate_neurons();
        edit_beast_but.set_label("ReEdit beast");
        edit_beast_loop(*b, 1);
        b->dammage = 1.0f;
        if (b->needs_compile()) b->compile_design();
        sc.reset_all_neurons();
    }
    set_edited(1);
    redraw_all();
}

void ScenarioEditor::run_scene_here() {
    run_scene(sc, can);
    // The run used the whole screen; the view keeps its last scale and position.
    can.set(0, 0, butx - 4, maxy);
    const Scenario::SavedRun left_at = sc.saved_run;  // the next Run... goes on from here
    set_edited(1);
    sc.saved_run = left_at;
    redraw_all();
    // A beast that died in the run is gone from the scene.
    forget_vanished();
}

}  // namespace scene_editor
