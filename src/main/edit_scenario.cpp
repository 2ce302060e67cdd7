// The scenario editor: the scene on a canvas at the left, a column of buttons, check boxes and
// number fields at the right. One polling loop reads the mouse and the keys, lets the picked
// object blink, and redraws the panel, the scene or only the picked object's area when a flag
// asks. This file holds the loop, the drawing and the view; the actions live beside it.
#include "main/edit_scenario.h"
#include "main/editor_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "beast/beast.h"
#include "boardo/boardo.h"
#include "main/app.h"
#include "main/edit_scenario_editor.h"
#include "main/snapshots.h"
#include "platform/graphics.h"
#include "scena/scena.h"
#include "window/dialog.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/tstamp.h"
#include "window/window.h"

namespace scene_editor {

namespace {

// Runs the editor as a chain of short passes, each of which draws what was asked for earlier and
// then reads new input. Panel, canvas and key handlers seldom draw themselves: they change the
// scene or the view and set a redraw flag, which the top of the next pass serves. The picked
// object and the beast under edit are held by identity and looked up again at each use, because an
// action may remove them in between. start() has to succeed before run(), since it loads the scene
// and takes the first mouse position.
constexpr int BUTW = 120;
constexpr int BUTH = 15;
constexpr int CHECKH = 14;
constexpr int BUTY = 3;

/// Seconds the picked object is shown, then hidden.
constexpr float SHOWN_TIME = 0.5f;
constexpr float HIDDEN_TIME = 0.15f;

/// The grid is drawn only when its dots lie more than this many pixels apart.
constexpr double MIN_GRID_PIXELS = 4.0;

/// Half the side of the box cleared around a blinking object, in radii.
constexpr float BLINK_BOX = 1.1f;

/// What the widget list leaves in its redraw flag when a field's entry was confirmed.
constexpr int ENTRY_CONFIRMED = 3;

/// Mouse buttons.
constexpr int LEFT_BUTTON = 1;
constexpr int RIGHT_BUTTON = 2;

/// Zooming in stops once a world unit is this many pixels wide; zooming out stops before it
/// shrinks below the smaller bound. Past either the scale overflows or underflows, and the
/// view could never be brought back.
constexpr float MAX_SCALE = 1.0e4f;
constexpr float MIN_SCALE = 1.0e-30f;

/// Show all leaves this share of the board's larger side free on every side.
constexpr double SHOW_ALL_MARGIN = 0.05;

/// The height of a line of text.
constexpr int LINE_H = 8;

ScenarioEditorStatus current_status;

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The held object

void HeldObject::hold(const BoardO* bo) {
    // Holding null gives the same state as forget(), so mouse_in_canvas can drop the pick with a
    // null pointer.
    identity_ = bo ? bo->identity : 0;
}

BoardO* HeldObject::find(const Scenario& sc) const {
    return sc.find(identity_);
}

Beast* HeldObject::find_beast(const Scenario& sc) const {
    return sc.find_beast(identity_);
}

void set_default_glyph_in_maindir(char separator) {
    const std::string path = std::string(maindir) + separator + "default.gly";
    // size() leaves out the terminator, so a path exactly as long as the array is refused too: an
    // array of 80 bytes would take at most 79 characters.
    if (path.size() >= sizeof default_beast_glyph) {
        default_beast_glyph[0] = '\0';
        return;
    }
    std::memcpy(default_beast_glyph, path.c_str(), path.size() + 1);
}

// ---------------------------------------------------------------------------------------------
// Start

ScenarioEditor::ScenarioEditor(Scenario& scene) : sc(scene) {
    // The layout follows from the screen size, so these come before build_panel() and can.set().
    // With maxx 639, butx is 639 - 120 - 3 = 516 and the canvas is given 512.
    maxx = getmaxx();
    maxy = getmaxy();
    butx = maxx - BUTW - 3;
    build_panel();
    set_default_glyph_in_maindir('\\');
    can.set(0, 0, butx - 4, maxy);
    // The scale is in pixels per world unit, so about 20 units span the canvas at the start. The
    // Home key returns to this view.
    can.scale = static_cast<float>(can.getw() / 20);
    can.center_at(0.0f, 0.0f);
    t = acu_time();
}

ScenarioEditor::~ScenarioEditor() {
    // Leaving the editor, by Quit or otherwise, leaves nothing for the close question to guard.
    unsaved_work = 0;
    current_status = ScenarioEditorStatus{};
}

bool ScenarioEditor::start() {
    if (sc.win_load() == DIALOG_CANCELLED) return false;
    set_edited(0);
    // Loading may have changed the background colour, so the button filled in by build_panel() is
    // set again; a negative code shows as black.
    back_color_but.back_color = sc.back_color >= 0 ? sc.back_color : BLACK;
    // Takes a real position now, so that the first poll() compares the pointer with where it was
    // and not with 0, 0.
    mouse_pos(&mx, &my, &mb);
    can.mouse_to_world(mx, my, mxw, myw);
    oldmb = 0;
    return true;
}

void ScenarioEditor::build_panel() {
    gbl.start(&load_but, butx, BUTY, BUTW, BUTH, "Load...");
    gbl.under(&save_but, BUTW, BUTH, "Save...", 0, 0);
    gbl.under(&wrap_but, BUTW, BUTH, "Wrap...", 0, 0);
    gbl.under(&def_color_but, BUTW, BUTH, "Def. Color...", 0, 0);
    def_color_but.back_color = default_color;
    gbl.under(&back_color_but, BUTW, BUTH, "Back Color...", 0, 0);
    // This is the colour before any scene is loaded; start() replaces it afterwards.
    back_color_but.back_color = sc.back_color;
    gbl.under(&show_rad_ckb, BUTW, CHECKH, "Show Radius", 0, 0);
    gbl.under(&show_grid_ckb, BUTW, CHECKH, "Show Grid", 0, 0);
    gbl.under(&snap_grid_ckb, BUTW, CHECKH, "Snap to Grid", 0, 0);
    gbl.under(&pick_ckb, BUTW, CHECKH, "Pick", 0, 0);
    // Pick starts switched on, so a left click selects an object without further setup.
    pick_ckb.state = 1;
    gbl.under(&add_object_but, BUTW, BUTH, "Add Object...", 0, 0);
    gbl.under(&add_beast_but, BUTW, BUTH, "Add Beast...", 0, 0);
    gbl.under(&delete_but, BUTW, BUTH, "Delete", 0, 0);
    gbl.under(&grid_fi, BUTW, CHECKH, field_label("Grid: ").c_str(), 0, 0);
    // The field writes its converted entry straight into gridi through this pointer. The scale and
    // rotate fields are tied to their factors in the same way.
    grid_fi.datap = reinterpret_cast<char*>(&gridi);
    grid_fi.set_value(gridi);
    gbl.under(&scale_but, BUTW, BUTH, "Scale", 0, 0);
    gbl.under(&scale_fi, BUTW, CHECKH, field_label("Scale: ").c_str(), 0, 0);
    scale_fi.datap = reinterpret_cast<char*>(&scale_factor);
    scale_fi.set_value(scale_factor);
    gbl.under(&rotate_fi, BUTW, CHECKH, field_label("Rotate: ").c_str(), 0, 0);
    rotate_fi.datap = reinterpret_cast<char*>(&rot_factor);
    rotate_fi.set_value(rot_factor);
    gbl.under(&props_but, BUTW, BUTH, "Props...", 0, 0);
    gbl.under(&run_but, BUTW, BUTH, "Run...", 0, 0);
    gbl.under(&def_glyph_but, BUTW, BUTH, "Def. Glyph...", 0, 0);
    gbl.under(&scene_props_but, BUTW, BUTH, "Scene Props..", 0, 0);
    gbl.under(&edit_beast_but, BUTW, BUTH, "Edit Beast", 0, 0);
    // Quit is placed from the bottom edge and not below its neighbour: with maxy 349 its top is at
    // 349 - 3 - 15 = 331.
    gbl.add(&quit_but, butx, maxy - 3 - BUTH, BUTW, BUTH, "Quit");
}

// ---------------------------------------------------------------------------------------------
// The loop

void ScenarioEditor::run() {
    for (;;) {
        blink();
        forget_vanished();
        if (redraw_buttons) draw_panel();
        if (redraw_flag || blink_redraw) draw_scene();
        poll();
        if (esc_flag == 0 && is_history_key(key)) {
            undo_or_redo(key);
            key = NO_KEY;
        }
        setviewport(0, 0, maxx, maxy, 1);
        int list_flag = 0;
        GBox* tb = gbl.process_mouse(mx, my, mb, key, &list_flag);
        key_in_field = key != NO_KEY && key_went_to_field(gbl, mx, my);
        if (list_flag) redraw_buttons = 1;
        const bool released = oldmb != 0 && mb == 0;
        // A press may begin a drag: the scene as it was is kept until the buttons go up.
        if (mb != 0 && oldmb == 0) before_press = current();
        // The list also reports the widget under the pointer: a number field counts only when
        // its entry was confirmed, else resting the pointer on it would redraw every pass. A
        // field is reported only as Enter confirms it; Enter typed on the field itself leaves
        // the flag at 1 rather than ENTRY_CONFIRMED, and counts all the same.
        const bool confirmed = list_flag == ENTRY_CONFIRMED || is_number_field(tb);
        if (tb && (released || confirmed)) {
            close_pressed_step();
            bool go_on = true;
            changing([&] { go_on = act_on_panel(tb); });
            if (!go_on) return;
        }
        if (in_canvas(mx, my)) mouse_in_canvas();
        if (released) close_pressed_step();
        act_on_key(key);
    }
}

void ScenarioEditor::blink() {
    const long now = acu_time();
    // blink_flag 1 means hidden. An object shown at time t disappears after more than 0.5 seconds
    // and returns after more than a further 0.15.
    const float phase = blink_flag ? HIDDEN_TIME : SHOWN_TIME;
    if (acu_diff(now - t) <= phase) return;
    blink_flag = !blink_flag;
    t = now;
    // The phase goes on changing with nothing picked, but only a picked object is worth a redraw.
    if (picked()) blink_redraw = 1;
}

void ScenarioEditor::forget_vanished() {
    // A beast may have died and been removed while the scene ran: what was held is let go.
    if (ebeast.held() && !ebeast.find_beast(sc)) forget_beast_under_edit();
    // The pick may be a plain object or a beast, so both lists are searched, unlike for the beast
    // under edit.
    if (blink_bo.held() && !blink_bo.find(sc)) blink_bo.forget();
}

void ScenarioEditor::draw_panel() {
    redraw_buttons = 0;
    mouse_off();
    setactivepage(0);
    draw_panel_background(butx, maxx, maxy);
    gbl.draw();
}

void ScenarioEditor::draw_scene() {
    const bool full = redraw_flag != 0;
    redraw_flag = 0;
    blink_redraw = 0;
    mouse_off();
    setactivepage(0);
    setwritemode(COPY_PUT);
    BoardO* bo = picked();
    if (full) {
        can.filltrim(sc.back_color, BLUE);
    } else {
        can.clip();
        if (bo) clear_picked_area(*bo);
        // The memory figure changes from one draw to the next: its line is cleared before the
        // scene is drawn over it again, as a full redraw would find it.
        setfillstyle(SOLID_FILL, sc.back_color);
        bar(0, maxy - 48, can.w - 9, maxy - 48 + LINE_H - 1);
    }
    sc.draw2(can, blink_flag ? bo : nullptr);
    write_status_lines();
    // The page drawn on is shown before the grid can warn: after a run the visible page is
    // the run's last frame, which would hide the warning that waits for a click. It is shown
    // again once the grid is drawn, so the finished scene is what the screen presents.
    setvisualpage(0);
    if (is_on(show_grid_ckb)) draw_grid_or_warn();
    setvisualpage(0);
}

void ScenarioEditor::clear_picked_area(const BoardO& bo) {
    // A radius of 2 gives a reach of 2.2 units, which is 55 pixels to each side at a scale of 25.
    const float reach = BLINK_BOX * bo.radi;
    int left, top, right, bottom;
    can.world_to_pix(bo.x - reach, bo.y - reach, left, top);
    can.world_to_pix(bo.x + reach, bo.y + reach, right, bottom);
    // The drawing area's own pixels, as the canvas's clipping viewport holds them.
    const int last_x = can.w - 9, last_y = can.h - 9;
    left = clamp(left, 0, last_x);
    right = clamp(right, 0, last_x);
    top = clamp(top, 0, last_y);
    bottom = clamp(bottom, 0, last_y);
    // An object wholly outside the canvas has both edges clamped to the same border, for instance
    // -80 and -20 both to 0, and leaves nothing to clear.
    if (right <= left || bottom <= top) return;
    setfillstyle(SOLID_FILL, sc.back_color);
    bar(left, top, right, bottom);
}

void ScenarioEditor::write_status_lines() {
    // The complement differs from the background colour in every bit, so the text stands out; the
    // grid uses the same colour.
    setcolor(~sc.back_color);
    write_mouse_at();
    char text[160];
    if (is_on(show_grid_ckb)) {
        std::snprintf(text, sizeof text, "F1 for help.  Grid Space %f  Available memory: %ld",
                      static_cast<double>(gridi), available_memory());
    } else {
        std::snprintf(text, sizeof text, "F1 for help.  Available memory: %ld", available_memory());
    }
    outtextxy(6, maxy - 48, text);
    const std::string glyph = std::string("Default Beast Glyph: ") + default_beast_glyph + "  ";
    outtextxy(6, maxy - 32, glyph.c_str());
}

// The caller sets the colour and the viewport first. Both the full status text and the quick
// update in poll() end up here, so the line keeps one place and format.
void ScenarioEditor::write_mouse_at() {
    char text[96];
    std::snprintf(text, sizeof text, "Mouse at: %lf %lf", static_cast<double>(mxw),
                  static_cast<double>(myw));
    outtextxy(6, maxy - 16, text);
}

void ScenarioEditor::draw_grid_or_warn() {
    // Dots closer than that would paint the canvas solid and take long to plot.
    if (static_cast<double>(gridi) * can.scale > MIN_GRID_PIXELS) {
        can.draw_grid(gridi, ~sc.back_color);
        return;
    }
    warnpop.popup("Grid spaceing too", "small to display,");
    // Switching the box off keeps the warning from coming back at each redraw, blinks included.
    show_grid_ckb.state = 0;
    redraw_all();
}

void ScenarioEditor::poll() {
    setviewport(0, 0, maxx, maxy, 1);
    restrict_mouse(0, maxx, 0, maxy);
    mouse_on();
    oldmb = mb;
    oldmxw = mxw;
    oldmyw = myw;
    current_status.picked = blink_bo.identity();
    current_status.under_edit = ebeast.identity();
    current_status.polling = true;
    mouse_pos(&mx, &my, &mb);
    current_status.polling = false;
    key = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
    can.mouse_to_world(mx, my, mxw, myw);
    if (mxw == oldmxw && myw == oldmyw) return;
    mouse_off();
    can.clip();
    setfillstyle(SOLID_FILL, sc.back_color);
    bar(6, maxy - 16, 400, maxy - 3);
    setcolor(~sc.back_color);
    write_mouse_at();
}

bool ScenarioEditor::act_on_panel(GBox* tb) {
    // quit() answers whether to leave, while this method answers whether to go on, hence the
    // negation.
    if (tb == &quit_but) return !quit();
    if (tb == &load_but) load();
    if (tb == &save_but) save(0);
    if (tb == &wrap_but) save(1);
    if (tb == &def_color_but) choose_default_color();
    if (tb == &back_color_but) choose_back_color();
    if (tb == &show_rad_ckb) {
        sc.dispflags.show_circles = show_rad_ckb.state;
        redraw_flag = 1;
    }
    if (tb == &show_grid_ckb) {
        // Takes over a number still being typed, so that the grid appears with the spacing the
        // field shows.
        commit_field(grid_fi);
        redraw_flag = 1;
    }
    if (tb == &snap_grid_ckb) snap_changed();
    if (tb == &add_object_but) add_object();
    if (tb == &add_beast_but) add_beast();
    if (tb == &delete_but) delete_picked();
    if (tb == &grid_fi || tb == &scale_fi || tb == &rotate_fi) redraw_flag = 1;
    if (tb == &scale_but) scale_picked();
    if (tb == &props_but) props();
    if (tb == &run_but) run_scene_here();
    if (tb == &def_glyph_but) choose_default_glyph();
    if (tb == &scene_props_but) scene_props();
    if (tb == &edit_beast_but) edit_beast();
    return true;
}

void ScenarioEditor::mouse_in_canvas() {
    if (mb == LEFT_BUTTON) {
        // With Pick switched off, a left click drops the current pick. While the button is held
        // this repeats in every pass, so the pick follows the pointer.
        blink_bo.hold(is_on(pick_ckb) ? sc.nearest(mxw, myw) : nullptr);
        redraw_flag = 1;
        return;
    }
    BoardO* bo = picked();
    if (!bo) return;
    if (mb == RIGHT_BUTTON) {
        // Holding the button still must neither mark the scene as edited nor force a redraw.
        if (mxw == oldmxw && myw == oldmyw) return;
        // The object moves by the pointer's travel and does not jump to it: at x 3, a drag from 5
        // to 5.5 takes it to 3.5.
        bo->x = static_cast<float>(double(bo->x) + (double(mxw) - double(oldmxw)));
        bo->y = static_cast<float>(double(bo->y) + (double(myw) - double(oldmyw)));
        redraw_flag = 1;
        set_edited(1);
    } else if (oldmb == RIGHT_BUTTON && mb == 0 && is_on(snap_grid_ckb)) {
        bo->x = static_cast<float>(round_to(bo->x, gridi));
        bo->y = static_cast<float>(round_to(bo->y, gridi));
        redraw_flag = 1;
        set_edited(1);
    }
}

void ScenarioEditor::act_on_key(unsigned char c) {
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
    const double third_w = static_cast<double>(can.w / 3) / can.scale;
    const double third_h = static_cast<double>(can.h / 3) / can.scale;
    switch (static_cast<char>(c)) {
        case KEY_PGUP:
            if (can.scale < MAX_SCALE) zoom_about_centre(true);
            break;
        case KEY_PGDN:
            if (can.scale / zoom_fact >= MIN_SCALE) zoom_about_centre(false);
            break;
        case KEY_HOME:
            zoom(static_cast<float>(can.getw() / 20));
            break;
        case KEY_UP:
            can.wy = static_cast<float>(can.wy - third_h);
            break;
        case KEY_DOWN:
            can.wy = static_cast<float>(can.wy + third_h);
            break;
        case KEY_LEFT:
            can.wx = static_cast<float>(can.wx - third_w);
            break;
        case KEY_RIGHT:
            can.wx = static_cast<float>(can.wx + third_w);
            break;
        case KEY_CENTER:
            can.center_at(0.0f, 0.0f);
            break;
        case KEY_INS:
        case KEY_DEL:
        case KEY_END:
            changing([&] { rotate(c); });
            return;
        case KEY_F2:
            save_run();
            break;
        case KEY_F1:
            help("escene");
            redraw_all();
            return;
        default:
            return;
    }
    redraw_flag = 1;
}

// ---------------------------------------------------------------------------------------------
// The view

void ScenarioEditor::zoom(float new_scale) {
    can.scale = new_scale;
    can.center_at(0.0f, 0.0f);
    redraw_flag = 1;
}

void ScenarioEditor::zoom_about_centre(bool in) {
    float cx, cy;
    centre_world(cx, cy);
    can.scale = in ? can.scale * zoom_fact : can.scale / zoom_fact;
    can.center_at(cx, cy);
}

void ScenarioEditor::show_all() {
    ViewBox box{0.0, 0.0, sc.xmax, sc.ymax};
    for (const BoardO* bo = sc.boardos; bo != nullptr; bo = bo->next) box.take_object(*bo);
    for (const BoardO* b = sc.beasts; b != nullptr; b = b->next) box.take_object(*b);
    box.widen(SHOW_ALL_MARGIN * std::max(box.right - box.left, box.bottom - box.top));
    fit_view(can, box, MIN_SCALE, MAX_SCALE);
    redraw_flag = 1;
}

void ScenarioEditor::centre_world(float& cx, float& cy) const {
    can.pix_to_world(can.x + can.w / 2, can.y + can.h / 2, cx, cy);
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

namespace {

/// Where `target` stands in the list at `head`, or -1.
int place_in(const BoardO* head, const BoardO* target) {
    int i = 0;
    for (const BoardO* bo = head; bo != nullptr; bo = bo->next, ++i)
        if (bo == target) return i;
    return -1;
}

/// The object at `place` of the list at `head`, or null.
BoardO* at_place(BoardO* head, long place) {
    for (BoardO* bo = head; bo != nullptr && place >= 0; bo = bo->next, --place)
        if (place == 0) return bo;
    return nullptr;
}

}  // namespace

std::string ScenarioEditor::snapshot() {
    const Beast* under_edit = ebeast.find_beast(sc);
    return scene_snapshot(sc, under_edit ? place_in(sc.beasts, under_edit) : -1);
}

UndoStep ScenarioEditor::current() {
    std::string note;
    if (const BoardO* bo = picked()) {
        const int as_object = place_in(sc.boardos, bo);
        note = as_object >= 0 ? "o " + std::to_string(as_object)
                              : "b " + std::to_string(place_in(sc.beasts, bo));
    }
    return {snapshot(), note};
}

void ScenarioEditor::restore(const UndoStep& step) {
    int marked = -1;
    if (!restore_scene(sc, step.state, marked)) marked = -1;
    // The objects are new ones: the pick and the beast under edit are found by their places.
    char kind = 0;
    long place = -1;
    BoardO* pick = nullptr;
    if (std::sscanf(step.note.c_str(), "%c %ld", &kind, &place) == 2)
        pick = at_place(kind == 'o' ? sc.boardos : static_cast<BoardO*>(sc.beasts), place);
    blink_bo.hold(pick);
    if (BoardO* under_edit = at_place(sc.beasts, marked)) {
        ebeast.hold(under_edit);
        edit_beast_but.set_label("ReEdit beast");
    } else {
        forget_beast_under_edit();
    }
    back_color_but.back_color = sc.back_color >= 0 ? sc.back_color : BLACK;
    show_rad_ckb.state = sc.dispflags.show_circles;
    set_edited(1);
    redraw_all();
}

template <class F>
void ScenarioEditor::changing(F&& change) {
    UndoStep before = current();
    change();
    history.record(std::move(before), snapshot());
}

void ScenarioEditor::close_pressed_step() {
    if (!before_press) return;
    history.record(std::move(*before_press), snapshot());
    before_press.reset();
}

void ScenarioEditor::undo_or_redo(unsigned char c) {
    close_pressed_step();
    const std::optional<UndoStep> step =
        c == UNDO_KEY ? history.undo(current()) : history.redo(current());
    if (step) restore(*step);
}

// ---------------------------------------------------------------------------------------------
// Helpers

void ScenarioEditor::set_edited(int e) {
    edited = e;
    unsaved_work = e;
    // An edit changes what a run would do: the next Run... starts afresh.
    if (e) sc.saved_run = {};
}

void ScenarioEditor::redraw_all() {
    redraw_buttons = 1;
    redraw_flag = 1;
}

BoardO* ScenarioEditor::picked() const {
    return blink_bo.find(sc);
}

bool ScenarioEditor::is_number_field(const GBox* tb) const {
    return tb == &grid_fi || tb == &scale_fi || tb == &rotate_fi;
}

// The border pixels do not count as canvas, so a click on the edge picks nothing.
bool ScenarioEditor::in_canvas(int x, int y) const {
    return x > can.x && x < can.x + can.w && y > can.y && y < can.y + can.h;
}

}  // namespace scene_editor

const ScenarioEditorStatus& scenario_editor_status() {
    return scene_editor::current_status;
}

void edit_scenario_loop(Scenario& sc) {
    scene_editor::ScenarioEditor editor(sc);
    // On a cancelled load the destructor still runs and clears unsaved_work.
    if (!editor.start()) return;
    editor.run();
}
