// The beast editor's state and passes, shared by its source files: the loop and the screen
// (edit_beast.cpp), the panel (edit_beast_panel.cpp), the drawing area (edit_beast_area.cpp)
// and the keys (edit_beast_keys.cpp).
#pragma once

#include <optional>
#include <string>

#include "main/snapshots.h"
#include "main/undo_history.h"
#include "window/mouse.h"
#include "window/window.h"

class Beast;
class CGlyph;
class DGlyph;
class NGlyph;

namespace beast_editor {

/// Mouse buttons.
inline constexpr int LEFT_BUTTON = 1;
inline constexpr int RIGHT_BUTTON = 2;

/// One run of the editor on one beast.
class BeastEditor {
  public:
    explicit BeastEditor(Beast& b);
    ~BeastEditor();
    BeastEditor(const BeastEditor&) = delete;
    BeastEditor& operator=(const BeastEditor&) = delete;

    /// Drops the compiled neurons, then (unless `skip_load`) runs the load dialog; false when
    /// that was cancelled. Builds the panel.
    bool start(int skip_load);
    /// Runs the loop until the user quits.
    void run();

  private:
    // One pass of the loop, in its order (edit_beast.cpp).
    void draw_panel();
    void draw_area();
    void draw_probe_frame();
    void write_status();
    void draw_grid_or_warn();
    void poll();
    void keep_grid_usable();
    bool mouse_in_area() const;

    // Panel actions (edit_beast_panel.cpp). False: the editor ends.
    bool act_on_panel(GBox* tb);
    bool quit();
    void load();
    void save();
    void commit_grid_field();
    void snap_changed();
    void choose_mode(CheckBox& chosen);
    void delete_red(const char* line1, const char* line2);
    void delete_point();
    void props();
    void point_props(CGlyph& c);

    // The drawing area (edit_beast_area.cpp).
    void act_in_area();
    void select();
    void right_pressed();
    void start_net(NGlyph& g);
    void end_branch(CGlyph& c, NGlyph& g);
    void continue_branch(CGlyph& c);
    void place_group();
    void right_dragged();
    void drag_point(CGlyph& c, float dx, float dy);
    void slide_end(CGlyph& c, long who, float dy, const char* bad_group);
    void right_released();
    void snap_point(CGlyph& c);
    void fit_net_boxes();

    // Keys (edit_beast_keys.cpp).
    void act_on_key(unsigned char c);
    void act_on_extended_key(unsigned char c);
    void zoom(float new_scale);
    /// The whole design, with a small margin.
    void show_all();

    // Undo and redo (edit_beast.cpp).
    /// Runs `change` and records it as one step when it changed the beast.
    template <class F>
    void changing(F&& change) {
        UndoStep before = current();
        change();
        history.record(std::move(before), beast_snapshot(b));
    }
    /// Ends the step a mouse press began, if it changed the beast.
    void close_pressed_step();
    void undo_or_redo(unsigned char c);
    /// The beast and its selection.
    UndoStep current();
    void select_from_note(const std::string& note);

    // Helpers.
    void build_panel();
    void set_edited(int e);
    void select_nothing();
    void redraw_all();
    bool is_on(const CheckBox& box) const { return box.state == 1; }
    float snapped(float v) const;
    CGlyph* selected_net() const;
    NGlyph* selected_group() const;

    Beast& b;

    // Editor state.
    DGlyph* hi_it = nullptr;
    int hi_pt = 0;
    float hi_x = 0.0f, hi_y = 0.0f;
    int edited = 0;
    float gridi = 0.5f;
    float last_good_grid = 0.5f;
    Canvas can;
    int redraw_buttons = 1;
    int redraw_flag = 1;
    int esc_flag = 0;
    /// unsaved_work as the editor found it (the scenario editor may hold unsaved work).
    int outer_unsaved = 0;
    /// This pass's key went into the grid field, which keeps it.
    bool key_in_field = false;
    UndoHistory history;
    /// The beast as a mouse press found it, until the buttons are released.
    std::optional<UndoStep> before_press;

    // Layout.
    int maxx = 0, maxy = 0;
    int butx = 0;

    // This pass's input and the previous pass's.
    int mx = 0, my = 0, mb = 0;
    int oldmx = 0, oldmy = 0, oldmb = 0;
    float mxw = 0.0f, myw = 0.0f;
    float oldmxw = 0.0f, oldmyw = 0.0f;
    unsigned char key = NO_KEY;
    /// The widget the pointer is over, or the field just completed with Enter.
    GBox* hit_widget = nullptr;

    // The panel.
    GBoxList gbl;
    Button load_but, save_but;
    CheckBox show_grid_ckb, snap_grid_ckb;
    FloatI grid_fi;
    CheckBox move_ckb, new_neuron_ckb, new_conn_ckb, set_probe_ckb;
    Button delete_red_but, delete_point_but, props_but, io_info_but, quit_but;
};

}  // namespace beast_editor
