// Beast: the operations the beast editor uses on the design diagram. Glyphs refer to each
// other only by serial, so every deletion here also removes whatever named the deleted group:
// a connection end left naming a missing group would make the compiler index past its arrays.
#include <cstdio>

#include "beast/beast.h"
#include "window/tstamp.h"
#include "window/window.h"

namespace {

/// Unlinks and destroys every node of the list at `head` that `doomed` picks, keeping the
/// order of the rest. Serves the glyph lists and the lists of connection ends alike.
template <typename Node, typename Pred>
void erase_if(Node*& head, Pred doomed) {
    Node* prev = nullptr;
    Node* node = head;
    while (node) {
        Node* following = static_cast<Node*>(node->next);
        if (doomed(*node)) {
            if (prev)
                prev->next = following;
            else
                head = following;
            node->next = nullptr;
            delete node;
        } else {
            prev = node;
        }
        node = following;
    }
}

void report(const char* text) {
    std::fputs(text, stderr);
    sleep_seconds(1);
}

bool same_point(float ax, float ay, float bx, float by) {
    return ax == bx && ay == by;
}

}  // namespace

void Beast::draw_internal(Canvas& can, DGlyph* hi_it) {
    for (DGlyph* g = n_design; g; g = g->next) g->draw(can, hi_it);
    for (DGlyph* g = c_design; g; g = g->next) g->draw(can, hi_it);
}

DGlyph* Beast::nearest(float xx, float yy) {
    DGlyph* best = nullptr;
    float best_dist = 0.0f;
    auto consider = [&](DGlyph* g) {
        const float d = g->dist(xx, yy);
        if (best == nullptr || d < best_dist) {
            best = g;
            best_dist = d;
        }
    };
    for (DGlyph* g = c_design; g; g = g->next) consider(g);
    for (DGlyph* g = n_design; g; g = g->next) consider(g);
    return best;
}

NGlyph* Beast::is_in_nglyph(float xx, float yy) {
    for (DGlyph* g = n_design; g; g = g->next) {
        if (g->x <= xx && xx <= g->x + g->w && g->y <= yy && yy <= g->y + g->h)
            return static_cast<NGlyph*>(g);
    }
    return nullptr;
}

void Beast::remove_and_delete(DGlyph* dg) {
    if (dg == nullptr) return;
    const long serial = dg->serial;
    bool group_removed = false;
    erase_if(n_design, [&](const NGlyph& g) {
        if (&g != dg) return false;
        group_removed = true;
        return true;
    });
    erase_if(c_design, [dg](const CGlyph& c) { return &c == dg; });
    if (!group_removed) return;

    // A connection dies with its source group; ends on the group go, their segments stay.
    erase_if(c_design, [serial](const CGlyph& c) { return c.from.who == serial; });
    for (CGlyph* c = c_design; c; c = static_cast<CGlyph*>(c->next))
        erase_if(c->to, [serial](const CConn& end) { return end.who == serial; });
}

void Beast::delete_design_point(float xx, float yy, CGlyph* hi_it) {
    if (hi_it == nullptr) {
        report("Beast::delete_design_point:NULL hi_it\n");
        return;
    }
    if (hi_it->gclass() != 2) {
        report("Beast::delete_design_point:hi_it not a CGlyph\n");
        return;
    }
    if (same_point(xx, yy, hi_it->from.x, hi_it->from.y)) {
        warnpop.popup("Use the Delete Red button to delete", " the entire red net.", nullptr,
                      "O.K.");
        return;
    }
    erase_if(hi_it->to, [&](const CConn& end) { return same_point(end.x, end.y, xx, yy); });

    // Each segment ends at the point it added: drop the one that added (xx, yy) and start the
    // segments that left the point at its first point instead, so the path closes the gap.
    NVec* adder = hi_it->vecs;
    while (adder && !same_point(adder->x2, adder->y2, xx, yy)) adder = adder->next;
    if (adder == nullptr) {
        report("Beast::delete_design_point:No point in vecs?\n");
        return;
    }
    const float px = adder->x1, py = adder->y1;
    hi_it->remove_vec(adder, 1);
    delete adder;
    for (NVec* v = hi_it->vecs; v; v = v->next) {
        if (same_point(v->x1, v->y1, xx, yy)) {
            v->x1 = px;
            v->y1 = py;
        }
    }
    hi_it->recalc_size();
}

void Beast::adjust_connections(long nglyph_id, float dx, float dy) {
    // Every point equal to (x, y) moves, compared before anything of the net moved.
    auto move_with = [dx, dy](CGlyph& c, float& px, float& py) {
        const float ox = px, oy = py;
        for (NVec* v = c.vecs; v; v = v->next) {
            if (same_point(v->x1, v->y1, ox, oy)) {
                v->x1 += dx;
                v->y1 += dy;
            }
            if (same_point(v->x2, v->y2, ox, oy)) {
                v->x2 += dx;
                v->y2 += dy;
            }
        }
        px = ox + dx;
        py = oy + dy;
    };
    for (CGlyph* c = c_design; c; c = static_cast<CGlyph*>(c->next)) {
        if (c->from.who == nglyph_id) move_with(*c, c->from.x, c->from.y);
    }
    for (CGlyph* c = c_design; c; c = static_cast<CGlyph*>(c->next)) {
        for (CConn* end = c->to; end; end = end->next) {
            if (end->who == nglyph_id) move_with(*c, end->x, end->y);
        }
    }
}
