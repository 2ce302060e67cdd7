// The beast editor: a gridded, zoomable drawing area on the left showing the beast's design
// (neuron groups and the connection nets between them), and a column of buttons, check boxes
// and the grid field on the right. One polling loop reads the mouse and the keys and redraws
// the panel or the drawing area only when a flag asks. This file holds the loop and the
// screen; the actions live in edit_beast_panel.cpp, edit_beast_area.cpp and edit_beast_keys.cpp.
#include "main/edit_beast.h"
#include "main/editor_panel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "main/app.h"
#include "main/edit_beast_editor.h"
#include "main/snapshots.h"
#include "platform/graphics.h"
#include "window/dialog.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/window.h"

namespace beast_editor {

namespace {

constexpr int BUTW = 120;
constexpr int BUTH = 18;
constexpr int CHECKH = 15;
constexpr int BUTY = 3;

/// The view first shows this many world units across the drawing area.
constexpr int FIRST_VIEW_UNITS = 30;
/// Radius in pixels of the ring around the selected point.
constexpr int POINT_RING = 3;
/// Pixels between a probe group's box and its dashed frame.
constexpr int PROBE_MARGIN = 4;
/// Grid dots this many pixels apart or closer are not drawn (they would paint the area).
constexpr double MIN_GRID_PIXELS = 4.0;

}  // namespace

BeastEditor::BeastEditor(Beast& beast) : b(beast) {
    maxx = getmaxx();
    maxy = getmaxy();
    butx = maxx - BUTW - 3;
    outer_unsaved = unsaved_work;
}

BeastEditor::~BeastEditor() {
    // What the editor marked goes with it; the caller's own mark stays.
    unsaved_work = outer_unsaved;
}

bool BeastEditor::start(int skip_load) {
    b.deallocate_neurons();
    can.set(0, 0, butx - 4, maxy);
    can.scale = static_cast<float>(can.getw() / FIRST_VIEW_UNITS);
    can.center_at(0.0f, 0.0f);
    if (skip_load == 0) {
        if (b.win_load(1) == DIALOG_CANCELLED) return false;
        // A file may carry a compiled brain; the editor changes only the design, and a brain
        // saved beside a changed design would be run instead of it.
        b.deallocate_neurons();
    }
    set_edited(0);
    build_panel();
    mouse_pos(&mx, &my, &mb);
    can.mouse_to_world(mx, my, mxw, myw);
    redraw_all();
    return true;
}

void BeastEditor::build_panel() {
    gbl.start(&load_but, butx, BUTY, BUTW, BUTH, "Load...");
    gbl.under(&save_but, BUTW, BUTH, "Save...", 0, 0);
    gbl.under(&show_grid_ckb, BUTW, CHECKH, "Show Grid", 0, 0);
    show_grid_ckb.state = 1;
    gbl.under(&snap_grid_ckb, BUTW, CHECKH, "Snap to Grid", 0, 0);
    snap_grid_ckb.state = 1;
    gbl.under(&grid_fi, BUTW, CHECKH, field_label("Grid: ").c_str(), 0, 0);
    grid_fi.datap = reinterpret_cast<char*>(&gridi);
    grid_fi.set_value(gridi);
    last_good_grid = gridi;
    gbl.under(&move_ckb, BUTW, CHECKH, "Move", 0, 0);
    move_ckb.state = 1;
    gbl.under(&new_neuron_ckb, BUTW, CHECKH, "New Neuron", 0, 0);
    gbl.under(&new_conn_ckb, BUTW, CHECKH, "New Connection", 0, 0);
    gbl.under(&set_probe_ckb, BUTW, CHECKH, "Set Probe", 0, 0);
    gbl.under(&delete_red_but, BUTW, BUTH, "Delete Red", 0, 0);
    gbl.under(&delete_point_but, BUTW, BUTH, "Delete Point", 0, 0);
    gbl.under(&props_but, BUTW, BUTH, "Props...", 0, 0);
    gbl.under(&io_info_but, BUTW, BUTH, "I/O Info...", 0, 0);
    gbl.add(&quit_but, butx, maxy - 3 - BUTH, BUTW, BUTH, "Quit");
}

void BeastEditor::run() {
    for (;;) {
        if (redraw_buttons) draw_panel();
        if (redraw_flag) draw_area();
        poll();
        const bool released = oldmb != 0 && mb == 0;
        // A press may begin a drag: the beast as it was is kept until the buttons go up.
        if (mb != 0 && oldmb == 0) before_press = current();
        if (hit_widget == &grid_fi) {
            // Reported on every pass the pointer rests on it; it changes only the view.
            act_on_panel(hit_widget);
        } else if (hit_widget != nullptr && released) {
            close_pressed_step();
            bool go_on = true;
            changing([&] { go_on = act_on_panel(hit_widget); });
            if (!go_on) return;
        }
        if (mouse_in_area()) act_in_area();
        if (released) close_pressed_step();
        act_on_key(key);
    }
}

// ---------------------------------------------------------------------------------------------
// Undo and redo

void BeastEditor::close_pressed_step() {
    if (!before_press) return;
    history.record(std::move(*before_press), beast_snapshot(b));
    before_press.reset();
}

void BeastEditor::undo_or_redo(unsigned char c) {
    close_pressed_step();
    const std::optional<UndoStep> step =
        c == UNDO_KEY ? history.undo(current()) : history.redo(current());
    if (!step || !restore_beast(b, step->state)) return;
    select_from_note(step->note);
    set_edited(1);
    redraw_all();
}

UndoStep BeastEditor::current() {
    // The selected glyph by its list and place, and the selected point.
    std::string note;
    int i = 0;
    for (const DGlyph* g = b.n_design; g != nullptr; g = g->next, ++i)
        if (g == hi_it) note = "n " + std::to_string(i);
    i = 0;
    for (const DGlyph* g = b.c_design; g != nullptr; g = g->next, ++i)
        if (g == hi_it) note = "c " + std::to_string(i);
    if (!note.empty()) {
        char point[64];
        std::snprintf(point, sizeof point, " %d %.9g %.9g", hi_pt, static_cast<double>(hi_x),
                      static_cast<double>(hi_y));
        note += point;
    }
    return {beast_snapshot(b), note};
}

void BeastEditor::select_from_note(const std::string& note) {
    // The glyphs are new ones: the selection is found again by its place.
    select_nothing();
    char list = 0;
    int place = -1, pt = 0;
    float x = 0.0f, y = 0.0f;
    if (std::sscanf(note.c_str(), "%c %d %d %f %f", &list, &place, &pt, &x, &y) != 5) return;
    DGlyph* g = list == 'n' ? static_cast<DGlyph*>(b.n_design) : b.c_design;
    for (; g != nullptr && place > 0; --place) g = g->next;
    if (g == nullptr) return;
    hi_it = g;
    hi_pt = pt;
    hi_x = x;
    hi_y = y;
}

// ---------------------------------------------------------------------------------------------
// The screen

void BeastEditor::draw_panel() {
    redraw_buttons = 0;
    mouse_off();
    setactivepage(0);
    draw_panel_background(butx, maxx, maxy);
    gbl.draw();
}

void BeastEditor::draw_area() {
    redraw_flag = 0;
    mouse_off();
    setactivepage(0);
    setwritemode(COPY_PUT);
    can.filltrim(BLACK, BLUE);
    b.draw_internal(can, hi_it);
    draw_probe_frame();
    write_status();
    draw_grid_or_warn();
    if (hi_pt) {
        int px, py;
        can.world_to_pix(hi_x, hi_y, px, py);
        setcolor(LIGHTMAGENTA);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        circle(px, py, POINT_RING);
    }
    setvisualpage(0);
}

void BeastEditor::draw_probe_frame() {
    const NGlyph* g = b.probe_nglyph;
    if (g == nullptr) return;
    int left, top, right, bottom;
    can.world_to_pix(g->x, g->y, left, top);
    can.world_to_pix(g->x + g->w, g->y + g->h, right, bottom);
    setcolor(YELLOW);
    setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
    rectangle(left - PROBE_MARGIN, top - PROBE_MARGIN, right + PROBE_MARGIN, bottom + PROBE_MARGIN);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void BeastEditor::write_status() {
    char text[128];
    if (is_on(show_grid_ckb)) {
        std::snprintf(text, sizeof text, "F1 for help.  Grid Space %f   free memory %ld",
                      static_cast<double>(gridi), available_memory());
    } else {
        std::snprintf(text, sizeof text, "F1 for help.  free memory %ld", available_memory());
    }
    setcolor(WHITE);
    outtextxy(6, maxy - 16, text);
}

void BeastEditor::draw_grid_or_warn() {
    if (!is_on(show_grid_ckb)) return;
    if (MIN_GRID_PIXELS / can.scale >= gridi) {
        warnpop.popup("Grid spaceing too", "small to display,");
        show_grid_ckb.state = 0;
        redraw_all();
        can.clip();
        return;
    }
    can.draw_grid(gridi, WHITE);
}

void BeastEditor::poll() {
    setviewport(0, 0, maxx, maxy, 1);
    restrict_mouse(0, maxx, 0, maxy);
    mouse_on();
    oldmx = mx;
    oldmy = my;
    oldmb = mb;
    oldmxw = mxw;
    oldmyw = myw;
    mouse_pos(&mx, &my, &mb);
    can.mouse_to_world(mx, my, mxw, myw);
    key = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
    if (esc_flag == 0 && is_history_key(key)) {
        undo_or_redo(key);
        key = NO_KEY;
    }
    hit_widget = gbl.process_mouse(mx, my, mb, key, &redraw_buttons);
    key_in_field = key != NO_KEY && key_went_to_field(gbl, mx, my);
    keep_grid_usable();
}

void BeastEditor::keep_grid_usable() {
    // The field takes any number the C library reads, "nan" and "inf" among them; a spacing
    // that is not finite would put every snapped point at NaN. The last usable one stays.
    if (std::isfinite(gridi)) {
        last_good_grid = gridi;
        return;
    }
    gridi = last_good_grid;
    grid_fi.set_value(gridi);
    setviewport(0, 0, maxx, maxy, 1);
    grid_fi.draw();
}

bool BeastEditor::mouse_in_area() const {
    return mx > can.x && mx < can.x + can.w && my > can.y && my < can.y + can.h;
}

// ---------------------------------------------------------------------------------------------
// Helpers

void BeastEditor::set_edited(int e) {
    edited = e;
    unsaved_work = e || outer_unsaved;
}

void BeastEditor::select_nothing() {
    hi_it = nullptr;
    hi_pt = 0;
}

void BeastEditor::redraw_all() {
    redraw_buttons = 1;
    redraw_flag = 1;
}

float BeastEditor::snapped(float v) const {
    return static_cast<float>(round_to(v, gridi));
}

CGlyph* BeastEditor::selected_net() const {
    if (hi_it == nullptr || hi_it->gclass() != 2) return nullptr;
    return static_cast<CGlyph*>(hi_it);
}

NGlyph* BeastEditor::selected_group() const {
    if (hi_it == nullptr || hi_it->gclass() != 1) return nullptr;
    return static_cast<NGlyph*>(hi_it);
}

}  // namespace beast_editor

void edit_beast_loop(Beast& b, int skip_load) {
    beast_editor::BeastEditor editor(b);
    if (!editor.start(skip_load)) return;
    editor.run();
}
