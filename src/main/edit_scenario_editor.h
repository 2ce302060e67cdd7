// The scenario editor's state and its steps, shared by its source files: the loop and the
// drawing (edit_scenario.cpp), the panel actions (edit_scenario_actions.cpp) and the beasts
// added, edited and run (edit_scenario_beasts.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "main/undo_history.h"
#include "window/window.h"

class BoardO;
class Beast;
class Scenario;

namespace scene_editor {

/// An object of the scene held across calls that may destroy it (Delete, Load, a run in which
/// a beast dies). Only its identity is kept; every use looks it up among the scene's live
/// objects, so a destroyed object, or a new one that got its address, is never taken for it.
class HeldObject {
  public:
    void hold(const BoardO* bo);
    void forget() { identity_ = 0; }
    bool held() const { return identity_ != 0; }
    std::uint64_t identity() const { return identity_; }
    /// The held object if it is still in `sc`, else null.
    BoardO* find(const Scenario& sc) const;
    /// The held object if it is still one of the beasts of `sc`, else null.
    Beast* find_beast(const Scenario& sc) const;

  private:
    std::uint64_t identity_ = 0;  // 0: nothing held (identities start at 1)
};

/// Sets default_beast_glyph to the main directory, `separator` and "default.gly"; a path too
/// long for it leaves it empty, so adding a beast then warns instead of reading another file.
void set_default_glyph_in_maindir(char separator);

class ScenarioEditor {
  public:
    explicit ScenarioEditor(Scenario& sc);
    ~ScenarioEditor();
    ScenarioEditor(const ScenarioEditor&) = delete;
    ScenarioEditor& operator=(const ScenarioEditor&) = delete;

    /// Asks for a scene; false when the user cancelled.
    bool start();
    /// Runs the loop until the user quits.
    void run();

  private:
    // One pass of the loop, in its order (edit_scenario.cpp).
    void blink();
    void draw_panel();
    void draw_scene();
    void poll();
    bool act_on_panel(GBox* tb);
    void mouse_in_canvas();
    void act_on_key(unsigned char c);
    void forget_vanished();

    // Drawing helpers.
    void clear_picked_area(const BoardO& bo);
    void write_status_lines();
    void write_mouse_at();
    void draw_grid_or_warn();

    // The view.
    void zoom(float new_scale);
    /// Zooms in (or out) by zoom_fact about the middle of the view.
    void zoom_about_centre(bool in);
    void centre_world(float& cx, float& cy) const;
    /// The whole board, and any object beside it, with a small margin.
    void show_all();

    // Undo and redo.
    std::string snapshot();
    /// The scene and where the picked object stands in it.
    UndoStep current();
    void restore(const UndoStep& step);
    /// Runs `change` and records it as one step when it changed the scene.
    template <class F>
    void changing(F&& change);
    /// Ends the step a mouse press began, if it changed the scene.
    void close_pressed_step();
    void undo_or_redo(unsigned char c);

    // Panel actions (edit_scenario_actions.cpp).
    bool quit();
    void load();
    void save(int dumpit);
    void choose_default_color();
    void choose_back_color();
    void snap_changed();
    void add_object();
    void delete_picked();
    void scale_picked();
    void props();
    void choose_default_glyph();
    void scene_props();
    void rotate(unsigned char c);
    void commit_field(FloatI& field);

    // Beasts (edit_scenario_beasts.cpp).
    void add_beast();
    /// Adds an object (`do_beast` as pop_add_BoardO takes it) at the centre of the view; the
    /// new object, or null when none was added.
    BoardO* add_at_centre(int do_beast);
    /// Gives a new beast the default body; false (the beast removed, the user warned) when
    /// that drawing cannot be read.
    bool give_default_body(Beast& b);
    void edit_beast();
    void run_scene_here();
    void forget_beast_under_edit();

    // Helpers.
    void build_panel();
    void set_edited(int e);
    void redraw_all();
    BoardO* picked() const;
    bool is_on(const CheckBox& box) const { return box.state == 1; }
    bool in_canvas(int x, int y) const;
    bool is_number_field(const GBox* tb) const;

    Scenario& sc;

    // Editor state.
    float gridi = 10.0f;
    float scale_factor = 2.0f;
    float rot_factor = 0.1f;
    int default_color = 15;
    HeldObject blink_bo;  ///< the picked object
    HeldObject ebeast;    ///< the beast under edit
    int edited = 0;
    int redraw_buttons = 1;
    int redraw_flag = 1;
    int blink_redraw = 0;
    int blink_flag = 0;
    long t = 0;
    int esc_flag = 0;
    /// This pass's key went into a number field, which keeps it.
    bool key_in_field = false;
    Canvas can;
    /// The last scale factor the Scale button accepted.
    float last_good_scale = 2.0f;
    UndoHistory history;
    /// The scene as a mouse press found it, until the buttons are released.
    std::optional<UndoStep> before_press;

    // Layout.
    int maxx = 0, maxy = 0;
    int butx = 0;

    // This pass's input and the one before.
    int mx = 0, my = 0, mb = 0, oldmb = 0;
    unsigned char key = 255;
    float mxw = 0.0f, myw = 0.0f, oldmxw = 0.0f, oldmyw = 0.0f;

    // The panel.
    GBoxList gbl;
    Button load_but, save_but, wrap_but, def_color_but, back_color_but;
    CheckBox show_rad_ckb, show_grid_ckb, snap_grid_ckb, pick_ckb;
    Button add_object_but, add_beast_but, delete_but;
    FloatI grid_fi;
    Button scale_but;
    FloatI scale_fi, rotate_fi;
    Button props_but, run_but, def_glyph_but, scene_props_but, edit_beast_but, quit_but;
};

}  // namespace scene_editor
