// The drawing editor: a canvas on the left that always shows the drawing around its origin
// (one drawing unit is the radius of the object that will wear it), and a column of buttons,
// check boxes and number fields on the right. One polling loop reads the mouse and the keys,
// lets the selection blink, and redraws the panel or the drawing area only when a flag asks.
#include "main/edit_drawing.h"
#include "main/editor_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>

#include "boardo/boardo.h"
#include "boardo/vector.h"
#include "main/app.h"
#include "main/snapshots.h"
#include "main/undo_history.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "window/dialog.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/tstamp.h"
#include "window/window.h"

namespace {

constexpr int BUTW = 120;
constexpr int BUTH = 20;
constexpr int CHECKH = 15;
constexpr int BUTY = 3;

// Marks an empty selection, and tells draw2() that no segment or point is to be picked out.
constexpr int NONE = -1;
// Colour code of a point that is reached without drawing a line, which begins a new segment. It
// equals NONE in value, but one is a colour and the other an index.
constexpr int PEN_UP = -1;
/// `old_color` when no pen-up point is pending.
constexpr int NO_OLD_COLOR = -3;
/// Colour given to a first point that would otherwise be a pen-up point.
constexpr int FIRST_POINT_COLOR = 15;

/// Seconds the selection is shown highlighted, then plain.
constexpr float HIGHLIGHT_TIME = 0.15f;
constexpr float PLAIN_TIME = 0.5f;

/// "Try Rotate" shows 101 frames; each stays up this long so a person can see the turn.
constexpr int ROTATE_STEPS = 100;
constexpr unsigned ROTATE_FRAME_MS = 20;

/// Zooming out stops before a drawing unit shrinks below this many pixels.
constexpr float MIN_SCALE = 1.0e-30f;

/// Show all leaves this share of the drawing's reach free at the nearer edge.
constexpr double SHOW_ALL_MARGIN = 0.05;

/// Mouse buttons.
constexpr int LEFT_BUTTON = 1;
constexpr int RIGHT_BUTTON = 2;
constexpr int MIDDLE_BUTTON = 4;

/// A colour code as a button fill: Clear and Default show black, as in the colour chooser.
int button_fill(int code) {
    return code >= 0 ? code : BLACK;
}

class DrawingEditor {
  public:
    explicit DrawingEditor(BoardGlyph& bg);
    ~DrawingEditor();
    // Copying is ruled out because the number fields hold pointers to gridi and scale inside this
    // very object; a copy's fields would write into the original.
    DrawingEditor(const DrawingEditor&) = delete;
    DrawingEditor& operator=(const DrawingEditor&) = delete;

    /// Loads a drawing or starts a new one and builds the panel; false when cancelled.
    bool start();
    /// Runs the loop until the user quits.
    void run();

  private:
    // One pass of the loop, in its order.
    void blink();
    void draw_panel();
    void draw_area();
    void poll();
    void middle_released();
    bool act_on_panel(GBox* tb);
    void mouse_in_area();
    void act_on_key(unsigned char c);

    // Panel actions.
    bool quit();
    void load();
    void save();
    int choose(int current, Button& button);
    void choose_draw_color();
    void commit_field(FloatI& field);
    void snap_changed();
    void switch_mode(CheckBox& now_on, CheckBox& other1, CheckBox& other2);
    void delete_selection();
    void try_rotate();
    void scale_drawing();

    // The drawing area.
    void pick();
    void add_new_point();
    void drag_selection();
    void move_segment(float dx, float dy);
    void zoom(float scale);
    /// The whole drawing, about its origin.
    void show_all();

    // Undo and redo.
    /// Runs `change` and records it as one step when it changed the drawing.
    template <class F>
    void changing(F&& change);
    void undo_or_redo(unsigned char c);
    /// The drawing and its selection.
    UndoStep current() const;

    // Helpers.
    void build_panel();
    void write_mouse_at();
    void set_edited(int e);
    void fill_button(Button& b, int code);
    void select_nothing();
    void redraw_all();
    void keep_first_point_drawable();
    bool is_on(const CheckBox& box) const { return box.state == 1; }
    float snapped(float v) const;

    BoardGlyph& bg;

    // Editor state.
    float gridi = 0.1f;
    float scale = 0.8f;
    int default_color = 15;
    int back_color = 0;
    int draw_color = 15;
    int old_color = NO_OLD_COLOR;
    int blink_seg = NONE;
    int blink_point = NONE;
    int edited = 0;
    int blink_flag = 0;
    long t = 0;
    int mouse_flag = 1;
    int redraw_flag = 1;
    int esc_flag = 0;
    float max_scale = 0.0f;
    /// The last scale factor the Scale button accepted.
    float last_good_scale = 0.8f;
    /// This pass's key went into a number field, which keeps it.
    bool key_in_field = false;
    UndoHistory history;
    Canvas can;

    // Layout.
    int maxx = 0, maxy = 0;
    int butx = 0;

    // This pass's input and the last known drawing position of the pointer.
    int mx = 0, my = 0, mb = 0, oldmb = 0;
    /// The buttons as the previous poll read them (oldmb is also cleared by the actions).
    int polled_mb = 0;
    unsigned char key = NO_KEY;
    float mxw = 0.0f, myw = 0.0f;

    // The panel.
    GBoxList gbl;
    Button load_but, save_but, def_color_but, back_color_but, color_but;
    CheckBox show_rad_ckb;
    FloatI grid_fi;
    CheckBox show_grid_ckb, snap_grid_ckb, pick_seg_ckb, pick_point_ckb, new_point_ckb;
    Button delete_but, test_rot_but;
    FloatI scale_fi;
    Button scale_but, quit_but;
};

DrawingEditor::DrawingEditor(BoardGlyph& drawing) : bg(drawing) {
    maxx = getmaxx();
    maxy = getmaxy();
    butx = maxx - BUTW - 3;
    can.set(0, 0, butx - 4, maxy);
    // Four drawing units span the canvas: with getw() at 512 the scale is 128 pixels per unit, and
    // max_scale becomes 32768. The division is between integers, so the scale starts as a whole
    // number.
    can.scale = static_cast<float>(can.getw() / 4);
    can.center_at(0.0f, 0.0f);
    max_scale = can.scale * 256.0f;
    t = acu_time();
}

DrawingEditor::~DrawingEditor() {
    // Leaving the editor, by Quit or otherwise, leaves nothing for the close question to guard.
    unsaved_work = 0;
}

bool DrawingEditor::start() {
    // The file chooser comes first, so a cancel returns before the panel exists and the caller
    // must not go on to run().
    if (bg.win_load() == DIALOG_CANCELLED) return false;
    set_edited(0);
    build_panel();
    fill_button(def_color_but, default_color);
    fill_button(back_color_but, back_color);
    fill_button(color_but, draw_color);
    mouse_pos(&mx, &my, &mb);
    // The first redraw already prints the pointer's position, so it has to be known before the
    // loop begins.
    can.mouse_to_world(mx, my, mxw, myw);
    oldmb = 0;
    return true;
}

void DrawingEditor::build_panel() {
    gbl.start(&load_but, butx, BUTY, BUTW, BUTH, "Load...");
    gbl.under(&save_but, BUTW, BUTH, "Save...", 0, 0);
    gbl.under(&def_color_but, BUTW, BUTH, "Def. Color...", 0, 0);
    gbl.under(&back_color_but, BUTW, BUTH, "Back Color...", 0, 0);
    gbl.under(&color_but, BUTW, BUTH, "Draw Color...", 0, 0);
    gbl.under(&show_rad_ckb, BUTW, CHECKH, "Show Radius", 0, 0);
    gbl.under(&grid_fi, BUTW, CHECKH, field_label("Grid: ").c_str(), 0, 0);
    // Ties the field to gridi, so that convert() can store the typed number there; set_value()
    // gives the field its opening text.
    grid_fi.datap = reinterpret_cast<char*>(&gridi);
    grid_fi.set_value(gridi);
    gbl.under(&show_grid_ckb, BUTW, CHECKH, "Show Grid", 0, 0);
    show_grid_ckb.state = 1;
    gbl.under(&snap_grid_ckb, BUTW, CHECKH, "Snap to Grid", 0, 0);
    snap_grid_ckb.state = 1;
    gbl.under(&pick_seg_ckb, BUTW, CHECKH, "Pick Seg", 0, 0);
    pick_seg_ckb.state = 1;
    gbl.under(&pick_point_ckb, BUTW, CHECKH, "Pick Pt.", 0, 0);
    gbl.under(&new_point_ckb, BUTW, CHECKH, "New Pt.", 0, 0);
    for (CheckBox* mode : {&pick_seg_ckb, &pick_point_ckb, &new_point_ckb})
        mode->back_color = LIGHTBLUE;
    gbl.under(&delete_but, BUTW, BUTH, "Delete", 0, 0);
    gbl.under(&test_rot_but, BUTW, BUTH, "Try Rotate", 0, 0);
    gbl.under(&scale_fi, BUTW, BUTH, field_label("Scale: ").c_str(), 0, 0);
    scale_fi.datap = reinterpret_cast<char*>(&scale);
    scale_fi.set_value(scale);
    gbl.under(&scale_but, BUTW, BUTH, "Scale", 0, 0);
    // Quit is placed from the bottom edge and not under the column: with maxy at 479 its top is at
    // 456.
    gbl.add(&quit_but, butx, maxy - 3 - BUTH, BUTW, BUTH, "Quit");
}

void DrawingEditor::run() {
    for (;;) {
        blink();
        if (mouse_flag) draw_panel();
        if (redraw_flag) draw_area();
        polled_mb = mb;
        poll();
        if (esc_flag == 0 && is_history_key(key)) {
            undo_or_redo(key);
            key = NO_KEY;
        }
        setviewport(0, 0, maxx, maxy, 1);
        GBox* tb = gbl.process_mouse(mx, my, mb, key, &mouse_flag);
        key_in_field = key != NO_KEY && key_went_to_field(gbl, mx, my);
        if (oldmb == MIDDLE_BUTTON && mb == 0) middle_released();
        if ((oldmb != 0 && mb == 0) || tb == &grid_fi) {
            oldmb = 0;
            bool go_on = true;
            // The grid field is reported on every pass the pointer rests on it; it changes
            // only the view.
            if (tb == &grid_fi)
                go_on = act_on_panel(tb);
            else if (tb)
                changing([&] { go_on = act_on_panel(tb); });
            if (!go_on) return;
        }
        if (mx > can.x && mx < can.x + can.w && my > can.y && my < can.y + can.h) {
            // A new point and a drag are made whole on the pass their button goes down.
            if (mb != 0 && mb != polled_mb)
                changing([&] { mouse_in_area(); });
            else
                mouse_in_area();
        }
        oldmb = mb;
        act_on_key(key);
    }
}

// ---------------------------------------------------------------------------------------------
// One pass

void DrawingEditor::blink() {
    const long now = acu_time();
    const float phase = blink_flag ? HIGHLIGHT_TIME : PLAIN_TIME;
    // The phase keeps switching with nothing selected, but a redraw is requested only when there
    // is something to blink. A full cycle lasts about 0.65 seconds.
    if (acu_diff(now - t) <= phase) return;
    blink_flag = !blink_flag;
    t = now;
    if (blink_seg != NONE || blink_point != NONE) redraw_flag = 1;
}

void DrawingEditor::draw_panel() {
    mouse_off();
    setactivepage(0);
    setvisualpage(0);
    draw_panel_background(butx, maxx, maxy);
    gbl.draw();
    mouse_flag = 0;
}

void DrawingEditor::draw_area() {
    // Cleared before drawing, because the grid branch below may call redraw_all(). Clearing it at
    // the end would lose that request.
    redraw_flag = 0;
    mouse_off();
    setactivepage(0);
    setvisualpage(0);
    // The second colour is 1, or 0 when the background is 1 itself, so the two always differ.
    can.filltrim(back_color, back_color == 1 ? 0 : 1);
    // In the plain phase both indices are NONE, so the selection is drawn like the rest of the
    // drawing.
    const int inv_seg = blink_flag ? blink_seg : NONE;
    const int inv_pt = blink_flag ? blink_point : NONE;
    bg.draw2(can, 0.0f, 0.0f, 0.0, default_color, 0, inv_seg, inv_pt, NONE, COPY_PUT);

    if (is_on(show_rad_ckb)) {
        setcolor(RED);
        circle(can.getw() / 2, can.geth() / 2, static_cast<int>(can.scale));
    }
    if (is_on(show_grid_ckb)) {
        // Dots closer than 4 pixels would paint the area solid and take long to plot.
        if (4.0 / can.scale < gridi) {
            can.draw_grid(gridi, ~back_color);
        } else {
            warnpop.popup("Grid spaceing too", "small to display,");
            // The box is switched off so that the warning does not return with every redraw. The
            // popup covered part of the screen, hence the full repaint, and clip() restores the
            // viewport for the text below.
            show_grid_ckb.state = 0;
            redraw_all();
            can.clip();
        }
    }
    setcolor(~back_color);
    write_mouse_at();
    if (is_on(show_grid_ckb)) {
        char text[64];
        std::snprintf(text, sizeof text, "Grid Space %f", static_cast<double>(gridi));
        outtextxy(6, maxy - 32, text);
    }
}

void DrawingEditor::write_mouse_at() {
    char text[96];
    std::snprintf(text, sizeof text, "Mouse at: %lf %lf", static_cast<double>(mxw),
                  static_cast<double>(myw));
    outtextxy(6, maxy - 16, text);
}

void DrawingEditor::poll() {
    restrict_mouse(0, maxx, 0, maxy);
    mouse_on();
    mouse_pos(&mx, &my, &mb);
    // Reads a key only if one is waiting, so the loop and the blinking never stall here.
    key = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
    float wx, wy;
    can.mouse_to_world(mx, my, wx, wy);
    // Compares drawing coordinates, not pixels, so a zoom under a resting pointer also refreshes
    // the text.
    if (wx == mxw && wy == myw) return;
    mxw = wx;
    myw = wy;
    mouse_off();
    can.clip();
    setfillstyle(SOLID_FILL, back_color);
    // Wipes just the old position line, at the same place where write_mouse_at() writes, which
    // spares a redraw of the whole area.
    bar(6, maxy - 16, 400, maxy - 3);
    setcolor(~back_color);
    write_mouse_at();
}

void DrawingEditor::middle_released() {
    // The next new point lifts the pen; the colour before it comes back after that point.
    old_color = draw_color;
    draw_color = PEN_UP;
    fill_button(color_but, draw_color);
    oldmb = 0;
    redraw_all();
}

// Returns false to end the loop. The scale field has no branch here: its number is read when the
// Scale button is pressed.
bool DrawingEditor::act_on_panel(GBox* tb) {
    if (tb == &quit_but) return !quit();
    if (tb == &load_but) load();
    if (tb == &save_but) save();
    if (tb == &def_color_but) {
        default_color = choose(default_color, def_color_but);
        redraw_all();
    }
    if (tb == &back_color_but) {
        back_color = choose(back_color, back_color_but);
        redraw_all();
    }
    if (tb == &color_but) choose_draw_color();
    if (tb == &show_rad_ckb) redraw_all();
    if (tb == &show_grid_ckb) {
        commit_field(grid_fi);
        redraw_flag = 1;
    }
    if (tb == &snap_grid_ckb) snap_changed();
    if (tb == &pick_seg_ckb) switch_mode(pick_seg_ckb, pick_point_ckb, new_point_ckb);
    if (tb == &pick_point_ckb) switch_mode(pick_point_ckb, pick_seg_ckb, new_point_ckb);
    if (tb == &new_point_ckb) {
        // Adding points works without a selection, and one left over would still be hit by Delete
        // or by a colour choice.
        select_nothing();
        redraw_all();
        switch_mode(new_point_ckb, pick_seg_ckb, pick_point_ckb);
    }
    if (tb == &delete_but) delete_selection();
    if (tb == &grid_fi) redraw_all();
    if (tb == &test_rot_but) {
        try_rotate();
        redraw_all();
    }
    if (tb == &scale_but) scale_drawing();
    return true;
}

void DrawingEditor::mouse_in_area() {
    if (mb == LEFT_BUTTON) {
        if (is_on(pick_seg_ckb) || is_on(pick_point_ckb)) {
            pick();
        } else if (is_on(new_point_ckb)) {
            add_new_point();
        }
        // Only the selection that matches the current mode survives: in "Pick Seg" the point is
        // dropped, in "Pick Pt." the segment, and in "New Pt." both.
        if (!is_on(pick_seg_ckb)) {
            blink_seg = NONE;
            redraw_flag = 1;
        }
        if (!is_on(pick_point_ckb)) {
            blink_point = NONE;
            redraw_flag = 1;
        }
    } else if (mb == RIGHT_BUTTON && (blink_point != NONE || blink_seg != NONE)) {
        drag_selection();
    } else if (mb != 0) {
        // Reached with the middle button, or with the right one when nothing is selected.
        select_nothing();
        redraw_flag = 1;
    }
}

void DrawingEditor::act_on_key(unsigned char c) {
    if (c == NO_KEY) return;
    if (c == 0) {
        esc_flag = 1;
        return;
    }
    if (!esc_flag) {
        if (is_show_all_key(c) && !key_in_field) show_all();
        return;
    }
    esc_flag = 0;
    switch (c) {
        case KEY_PGUP:
            // Centred and redrawn also when the bound stops the zoom.
            zoom(can.scale < max_scale ? can.scale * zoom_fact : can.scale);
            break;
        case KEY_PGDN:
            // Past the lower bound the scale would reach 0, and every position the mouse
            // gives would be infinite.
            zoom(can.scale / zoom_fact >= MIN_SCALE ? can.scale / zoom_fact : can.scale);
            break;
        case KEY_HOME:
            zoom(static_cast<float>(can.getw() / 4));
            break;
        case KEY_F1:
            help("eglyph");
            redraw_all();
            break;
        case KEY_DEL:
            changing([&] { delete_selection(); });
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Panel actions

bool DrawingEditor::quit() {
    if (edited) {
        // Answer 1 is "Quit"; any other answer stays in the editor and repaints what the popup
        // covered.
        const int answer = warnpop.popup("The current Beast Drawing", "has been edited.",
                                         "Quit anyway?", "Quit", "Cancel");
        if (answer != 1) {
            redraw_all();
            return false;
        }
    }
    return true;
}

void DrawingEditor::load() {
    // The indices belong to the old drawing and could name other points in a new one.
    select_nothing();
    bool go = true;
    if (edited) {
        go = warnpop.popup("The current Beast Drawing", "has been edited.", "Load anyway?", "Load",
                           "Cancel") == 1;
    }
    // Without consent the chooser does not open. After a cancel the edited mark stays, so the next
    // Quit still asks.
    if (go && bg.win_load() != DIALOG_CANCELLED) set_edited(0);
    redraw_all();
}

void DrawingEditor::save() {
    const int before = bg.num_points;
    // The drawing is cleaned before the chooser opens, so empty segments are gone even if the user
    // then cancels.
    bg.clean_segs();
    // Removed points shift the indices: the selection would name another point or segment.
    if (bg.num_points != before) select_nothing();
    if (bg.win_save(0) != DIALOG_CANCELLED) set_edited(0);
    redraw_all();
}

int DrawingEditor::choose(int current, Button& button) {
    const int chosen = colorpop.choose_color(current);
    fill_button(button, chosen);
    return chosen;
}

void DrawingEditor::choose_draw_color() {
    // A colour picked by hand replaces the one waiting to return after a pen-up point.
    old_color = NO_OLD_COLOR;
    draw_color = choose(draw_color, color_but);
    // The range test also rejects NONE, so without a selected point just the drawing colour
    // changes.
    if (blink_point >= 0 && blink_point < bg.num_points) {
        bg.colors[blink_point] = draw_color;
        keep_first_point_drawable();
        set_edited(1);
    }
    if (blink_seg != NONE) {
        // With this code on its points, the segment would no longer be drawn as a line.
        if (draw_color == PEN_UP) {
            warnpop.popup("Setting a segment to clear (-1)", "is not allowed.",
                          "Delete it instead.", "OK");
        } else {
            bg.set_seg_color(blink_seg, draw_color);
            set_edited(1);
        }
    }
    redraw_all();
}

void DrawingEditor::commit_field(FloatI& field) {
    // convert() stores the typed number through datap; draw() then shows what was stored.
    field.convert();
    field.draw();
}

void DrawingEditor::snap_changed() {
    const float before = gridi;
    commit_field(grid_fi);
    if (gridi != before && is_on(show_grid_ckb)) redraw_flag = 1;
}

void DrawingEditor::switch_mode(CheckBox& now_on, CheckBox& other1, CheckBox& other2) {
    // The clicked box has already toggled itself. If that turned it off, the others are left alone
    // and no mode is active.
    if (!is_on(now_on)) return;
    other1.set_state(0);
    other2.set_state(0);
}

void DrawingEditor::delete_selection() {
    if (blink_point != NONE) {
        bg.delete_point(blink_point);
        // Deleting point 0 can bring a pen-up point to the front, which then needs a drawable
        // colour.
        keep_first_point_drawable();
        set_edited(1);
        blink_point = NONE;
        redraw_flag = 1;
    }
    if (blink_seg != NONE) {
        bg.delete_seg(blink_seg);
        set_edited(1);
        // After the deletion this index would name another segment or none.
        blink_seg = NONE;
        redraw_flag = 1;
    }
}

void DrawingEditor::try_rotate() {
    mouse_off();
    setviewport(0, 0, maxx, maxy, 1);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    // Each frame is drawn on the hidden page and then shown, so no half-finished picture appears.
    // Step 25 is a quarter turn, and step 100 repeats the first picture on page 0, the page on
    // which the editor draws. The 101 frames take at least two seconds, and no input is read
    // meanwhile.
    for (int i = 0; i <= ROTATE_STEPS; ++i) {
        const int page = i % 2;
        setactivepage(page);
        setfillstyle(SOLID_FILL, back_color);
        // Covers the panel as well, which is why the caller asks for a full redraw afterwards.
        bar(0, 0, maxx, maxy);
        bg.draw(can, 0.0f, 0.0f, i * std::numbers::pi * 2 / ROTATE_STEPS, default_color, -1.0f);
        setvisualpage(page);
        host::backend().present();
        delay(ROTATE_FRAME_MS);
    }
}

void DrawingEditor::scale_drawing() {
    // Text that is not a number has been refused by the field with its own warning.
    const bool typed_number = scale_fi.convert() == 0;
    scale_fi.draw();
    if (!typed_number || !scale_factor_usable(scale_fi, scale, last_good_scale)) {
        redraw_all();
        return;
    }
    bg.scale(scale);
    redraw_all();
    set_edited(1);
}

// ---------------------------------------------------------------------------------------------
// The drawing area

void DrawingEditor::pick() {
    if (bg.pick(mxw, myw, 1, &blink_seg, &blink_point)) redraw_flag = 1;
}

void DrawingEditor::add_new_point() {
    int rx = 0, ry = 0;
    // The point goes where the button is released, so the user can still adjust its place while
    // holding it.
    wait_mouse_up(&rx, &ry);
    float x, y;
    can.mouse_to_world(rx, ry, x, y);
    bg.add_point(snapped(x), snapped(y), draw_color);
    keep_first_point_drawable();
    set_edited(1);
    // Pen-up applies to a single point. Left in force, it would make every following point start a
    // new segment and no line would be drawn.
    if (draw_color == PEN_UP) {
        if (old_color != NO_OLD_COLOR) {
            draw_color = old_color;
            old_color = NO_OLD_COLOR;
        } else {
            // The pen-up point came from choosing Clear: now the new segment's colour.
            draw_color = colorpop.choose_color(draw_color);
        }
        fill_button(color_but, draw_color);
        mouse_flag = 1;
    }
    redraw_flag = 1;
}

void DrawingEditor::drag_selection() {
    // bo_rubberband() returns once the buttons are up, and by then mxw and myw are out of date.
    // The start is kept here and the end is read afresh.
    const float mxws = mxw, myws = myw;
    bo_rubberband(bg, can, blink_point, blink_seg);
    int x = 0, y = 0, b = 0;
    mouse_pos(&x, &y, &b);
    can.mouse_to_world(x, y, mxw, myw);
    if (blink_point != NONE) {
        if (blink_point < bg.num_points) {
            // A point takes the snapped position itself, while a segment moves by a snapped
            // offset. With a grid of 0.1, a drag of 0.27 moves a segment by 0.3, so a corner at
            // 0.05 lands at 0.35 and the shape is kept.
            bg.points[2 * blink_point] = snapped(mxw);
            bg.points[2 * blink_point + 1] = snapped(myw);
        }
    } else {
        move_segment(snapped(mxw - mxws), snapped(myw - myws));
    }
    set_edited(1);
    redraw_flag = 1;
}

void DrawingEditor::move_segment(float dx, float dy) {
    int first = bg.seg_start(blink_seg);
    int count = bg.seg_size(blink_seg);
    // A negative start or size means that the index names no segment, so nothing moves.
    if (first < 0 || count < 0) return;
    // A later segment's pen-up start point moves with it, so the segment keeps its shape.
    if (first > 0) {
        // With a start of 5 and a size of 3, points 4 to 7 are moved. The first segment has no
        // point before it.
        --first;
        ++count;
    }
    for (int i = first; i < first + count && i < bg.num_points; ++i) {
        bg.points[2 * i] += dx;
        bg.points[2 * i + 1] += dy;
    }
}

void DrawingEditor::zoom(float new_scale) {
    can.scale = new_scale;
    // Every zoom centres on the origin again. The drag figure in neighbour_pixel() computes its
    // pixels on that assumption and would be misplaced otherwise.
    can.center_at(0.0f, 0.0f);
    redraw_all();
}

void DrawingEditor::show_all() {
    // The view stays centred on the origin: the farthest point from it on either axis
    // decides the scale.
    double reach_x = 0.0, reach_y = 0.0;
    for (int i = 0; i < bg.num_points; ++i) {
        const double x = std::fabs(static_cast<double>(bg.points[2 * i]));
        const double y = std::fabs(static_cast<double>(bg.points[2 * i + 1]));
        if (std::isfinite(x)) reach_x = std::max(reach_x, x);
        if (std::isfinite(y)) reach_y = std::max(reach_y, y);
    }
    if (reach_x == 0.0 && reach_y == 0.0) {
        zoom(static_cast<float>(can.getw() / 4));
        return;
    }
    ViewBox box{-reach_x, -reach_y, reach_x, reach_y};
    box.widen(SHOW_ALL_MARGIN * std::max(reach_x, reach_y));
    fit_view(can, box, 0.0f, max_scale);
    can.center_at(0.0f, 0.0f);
    redraw_all();
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

UndoStep DrawingEditor::current() const {
    return {drawing_snapshot(bg), std::to_string(blink_seg) + " " + std::to_string(blink_point)};
}

template <class F>
void DrawingEditor::changing(F&& change) {
    UndoStep before = current();
    change();
    history.record(std::move(before), drawing_snapshot(bg));
}

void DrawingEditor::undo_or_redo(unsigned char c) {
    const std::optional<UndoStep> step =
        c == UNDO_KEY ? history.undo(current()) : history.redo(current());
    if (!step || !restore_drawing(bg, step->state)) return;
    // The selection as it was with that drawing.
    select_nothing();
    std::sscanf(step->note.c_str(), "%d %d", &blink_seg, &blink_point);
    set_edited(1);
    redraw_all();
}

// ---------------------------------------------------------------------------------------------
// Helpers

void DrawingEditor::set_edited(int e) {
    edited = e;
    // The global copy serves the question asked when the program is closed, so both must change
    // together; set them through this method.
    unsaved_work = e;
}

void DrawingEditor::fill_button(Button& b, int code) {
    // Sets just the colour; it shows once the panel is drawn again, so callers must raise
    // mouse_flag.
    b.back_color = button_fill(code);
}

void DrawingEditor::select_nothing() {
    blink_seg = NONE;
    blink_point = NONE;
}

void DrawingEditor::redraw_all() {
    // Paints nothing itself: the next pass of run() sees the flags and draws the panel first, then
    // the area.
    mouse_flag = 1;
    redraw_flag = 1;
}

void DrawingEditor::keep_first_point_drawable() {
    // Point 0 draws no line, but a pen-up code there counts as an empty segment, and saving
    // removes empty segments: the user's first point would be lost.
    if (bg.num_points > 0 && bg.colors[0] == PEN_UP) bg.colors[0] = FIRST_POINT_COLOR;
}

float DrawingEditor::snapped(float v) const {
    if (!is_on(snap_grid_ckb)) return v;
    // Also used for drag offsets, not just positions, so it must work for negative values and for
    // zero.
    return static_cast<float>(round_to(v, gridi));
}

}  // namespace

void edit_board_glyph_loop(BoardGlyph& bg) {
    // The editor lives for this call alone. Its destructor clears unsaved_work on both ways out,
    // including a cancelled start.
    DrawingEditor editor(bg);
    if (!editor.start()) return;
    editor.run();
}
