// The beast editor's drawing area: the left button selects, the right button places groups,
// draws nets segment by segment, and drags groups and net points; its release snaps what it
// made or moved to the grid.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "main/edit_beast_editor.h"
#include "window/tstamp.h"

namespace beast_editor {

namespace {

/// A range over every neuron of `g`, weights and learning at their defaults.
CRange whole_group(const NGlyph& g) {
    CRange r;
    r.xs = 0;
    r.xe = static_cast<short>(g.xreps - 1);
    r.ys = 0;
    r.ye = static_cast<short>(g.yreps - 1);
    r.zs = 0;
    r.ze = static_cast<short>(g.zreps - 1);
    return r;
}

/// `y` held to the group's span from top to bottom.
float clamp_to_span(float y, const NGlyph& g) {
    const float top = g.y;
    const float bottom = g.y + g.h;
    return std::min(std::max(y, top), bottom);
}

NVec* new_segment(float x1, float y1, float x2, float y2) {
    auto* v = new NVec;
    v->x1 = x1;
    v->y1 = y1;
    v->x2 = x2;
    v->y2 = y2;
    return v;
}

}  // namespace

void BeastEditor::act_in_area() {
    if (oldmb == LEFT_BUTTON && mb == 0) select();
    if ((mb & RIGHT_BUTTON) && oldmb == 0) right_pressed();
    if ((mb & RIGHT_BUTTON) && oldmb != 0 && is_on(move_ckb) && (mx != oldmx || my != oldmy))
        right_dragged();
    if (mb == 0 && oldmb == RIGHT_BUTTON) right_released();
}

void BeastEditor::select() {
    hi_pt = 0;
    hi_it = b.nearest(mxw, myw);
    if (CGlyph* net = selected_net()) {
        if (net->nearest_pt(mxw, myw, &hi_x, &hi_y)) {
            hi_pt = 1;
        } else {
            // A net without segments goes on from its start point.
            hi_x = net->from.x;
            hi_y = net->from.y;
        }
    }
    if (NGlyph* g = selected_group(); g != nullptr && is_on(set_probe_ckb)) b.probe_nglyph = g;
    redraw_flag = 1;
}

// ---------------------------------------------------------------------------------------------
// Right button pressed: new groups and new parts of nets

void BeastEditor::right_pressed() {
    if (hi_it != nullptr && is_on(new_conn_ckb)) {
        if (NGlyph* g = selected_group()) {
            start_net(*g);
        } else if (CGlyph* net = selected_net()) {
            if (NGlyph* target = b.is_in_nglyph(mxw, myw))
                end_branch(*net, *target);
            else
                continue_branch(*net);
        }
    }
    if (is_on(new_neuron_ckb)) place_group();
    set_edited(1);
    redraw_flag = 1;
}

void BeastEditor::start_net(NGlyph& g) {
    auto net = std::make_unique<CGlyph>();
    net->from.who = g.serial;
    net->from.range = whole_group(g);
    net->from.faceing = g.faceing;
    const bool faces_right = g.faceing == 0;
    net->from.x = faces_right ? g.x + g.w : g.x;
    net->from.y = myw;
    const float step = faces_right ? gridi : -gridi;
    NVec* first = new_segment(net->from.x, net->from.y, net->from.x + step, net->from.y);
    if (is_on(snap_grid_ckb)) {
        first->y1 = snapped(first->y1);
        first->x2 = snapped(first->x2);
        first->y2 = snapped(first->y2);
        net->from.y = first->y1;
    }
    net->add_vec(first, 1);
    hi_x = first->x2;
    hi_y = first->y2;
    hi_pt = 1;
    net->next = b.c_design;
    b.c_design = net.release();
    hi_it = b.c_design;
}

void BeastEditor::end_branch(CGlyph& c, NGlyph& g) {
    // The end sits on the side opposite the group's facing, its text outside the box.
    const bool faces_right = g.faceing == 0;
    auto end = std::make_unique<CConn>();
    end->who = g.serial;
    end->x = faces_right ? g.x : g.x + g.w;
    end->y = clamp_to_span(myw, g);
    end->faceing = faces_right ? 1 : 0;
    end->range = whole_group(g);
    if (is_on(snap_grid_ckb)) end->y = clamp_to_span(snapped(end->y), g);
    if (c.vecs == nullptr) {
        hi_x = c.from.x;
        hi_y = c.from.y;
    }
    NVec* v = new_segment(hi_x, hi_y, end->x, end->y);
    hi_x = end->x;
    hi_y = end->y;
    hi_pt = 0;
    c.add_to(end.release(), 1);
    c.add_vec(v, 1);
}

void BeastEditor::continue_branch(CGlyph& c) {
    if (c.vecs == nullptr) {
        // Every segment was deleted: there is no drawn point to go on from but the start.
        hi_x = c.from.x;
        hi_y = c.from.y;
    }
    c.add_vec(new_segment(hi_x, hi_y, mxw, myw), 1);
    hi_x = mxw;
    hi_y = myw;
    hi_pt = 1;
}

void BeastEditor::place_group() {
    auto* g = new NGlyph;
    g->x = mxw;
    g->y = myw;
    g->next = b.n_design;
    b.n_design = g;
    hi_it = g;
    hi_pt = 0;
    new_neuron_ckb.state = 0;
    move_ckb.state = 1;
    redraw_buttons = 1;
}

// ---------------------------------------------------------------------------------------------
// Right button held and moved: drags

void BeastEditor::right_dragged() {
    const float dx = mxw - oldmxw;
    const float dy = myw - oldmyw;
    if (hi_it != nullptr) {
        hi_it->relocate(dx, dy);
        if (NGlyph* g = selected_group()) b.adjust_connections(g->serial, dx, dy);
    }
    if (CGlyph* net = selected_net(); net != nullptr && hi_pt) drag_point(*net, dx, dy);
    fit_net_boxes();
    set_edited(1);
    redraw_flag = 1;
}

void BeastEditor::drag_point(CGlyph& c, float dx, float dy) {
    if (hi_x == c.from.x && hi_y == c.from.y) {
        slide_end(c, c.from.who, dy, "Main::Bad NGlyph select [1]\n");
    } else if (const CConn* end = c.is_a_to(hi_x, hi_y)) {
        slide_end(c, end->who, dy, "Main::Bad NGlyph select [2]\n");
    } else {
        c.drag_pts(hi_x, hi_y, hi_x + dx, hi_y + dy);
        hi_x += dx;
        hi_y += dy;
    }
}

void BeastEditor::slide_end(CGlyph& c, long who, float dy, const char* bad_group) {
    // An end moves only along its group's edge, and not past its top or bottom.
    const NGlyph* g = b.find_nglyph(who);
    if (g == nullptr) {
        std::fputs(bad_group, stderr);
        sleep_seconds(1);
        return;
    }
    const double y = static_cast<double>(hi_y) + dy;
    if (g->y <= y && y <= static_cast<double>(g->y) + g->h) {
        c.drag_pts(hi_x, hi_y, hi_x, hi_y + dy);
        hi_y += dy;
    }
}

// ---------------------------------------------------------------------------------------------
// Right button released: onto the grid

void BeastEditor::right_released() {
    if (hi_it != nullptr && is_on(snap_grid_ckb)) {
        const float x0 = hi_it->x, y0 = hi_it->y;
        hi_it->snap_to(gridi, gridi);
        if (NGlyph* g = selected_group()) b.adjust_connections(g->serial, g->x - x0, g->y - y0);
        if (CGlyph* net = selected_net(); net != nullptr && hi_pt) snap_point(*net);
    }
    fit_net_boxes();
    set_edited(1);
    redraw_flag = 1;
}

void BeastEditor::fit_net_boxes() {
    // Moving points does not move a net's box; reading the file back would fit it to the
    // segments, so it is fitted here, and the design in memory is the one its file holds.
    for (CGlyph* c = b.c_design; c != nullptr; c = static_cast<CGlyph*>(c->next))
        if (c->vecs != nullptr) c->recalc_size();
}

void BeastEditor::snap_point(CGlyph& c) {
    const bool is_end = (hi_x == c.from.x && hi_y == c.from.y) || c.is_a_to(hi_x, hi_y);
    const float nx = is_end ? hi_x : snapped(hi_x);
    const float ny = snapped(hi_y);
    c.drag_pts(hi_x, hi_y, nx, ny);
    hi_x = nx;
    hi_y = ny;
}

}  // namespace beast_editor
