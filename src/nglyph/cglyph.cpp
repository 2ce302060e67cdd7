// CGlyph: a connection net with its source end, target ends and drawn segments.
#include <cmath>
#include <cstring>
#include <memory>

#include "kwfile/kwfile.h"
#include "nglyph/glyph_io.h"
#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "window/window.h"

namespace {

/// Squared distance, in float like the coordinates it compares.
float dist2(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return dx * dx + dy * dy;
}

/// Moves a point that equals (oldx, oldy) exactly.
void drag_point(float& px, float& py, float oldx, float oldy, float newx, float newy) {
    // Two points with equal coordinates move together, which keeps the joint between segments and
    // ends closed; a point that is merely close stays where it is.
    if (px == oldx && py == oldy) {
        px = newx;
        py = newy;
    }
}

}  // namespace

CGlyph::CGlyph() = default;

CGlyph::~CGlyph() {
    deallocate(0);
}

// The connection owns the nodes of both lists, so they are deleted here, with next read before its
// node goes. The from point keeps its position and range; only its who is cleared. A second call
// finds empty lists.
void CGlyph::deallocate(int deep) {
    while (to) {
        CConn* n = to->next;
        delete to;
        to = n;
    }
    while (vecs) {
        NVec* n = vecs->next;
        delete vecs;
        vecs = n;
    }
    nvecs = 0;
    from.who = 0;
    if (deep) DGlyph::deallocate(1);
}

int CGlyph::gclass() {
    return 2;
}

void CGlyph::win_props() {}
void CGlyph::relocate(float, float) {}
void CGlyph::snap_to(float, float) {}

void CGlyph::draw(Canvas& can, DGlyph* highlighted) {
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    // The colour has to be set before the ends are drawn: CConn::draw reads the current colour,
    // treats LIGHTRED as highlighted and puts the colour back afterwards.
    setcolor(highlighted == this ? LIGHTRED : LIGHTGREEN);
    for (NVec* v = vecs; v; v = v->next) v->draw(can);
    for (CConn* c = to; c; c = c->next) c->draw(can);
    from.draw(can);
}

// Measures to the from point and to the ends of the segments, since NVec::dist ignores the line
// between them. With one segment (0,0)-(10,0) and from at (0,0), the point (5,0) is at distance 5,
// not 0. Target ends are not consulted.
float CGlyph::dist(float xx, float yy) {
    float best = from.dist(xx, yy);
    for (NVec* v = vecs; v; v = v->next) best = std::fmin(best, v->dist(xx, yy));
    return best;
}

int CGlyph::nearest_pt(float xx, float yy, float* nx, float* ny) {
    // Without segments *nx and *ny are not written, so the caller has to test the result first.
    if (!vecs) return 0;
    float bx = vecs->x1, by = vecs->y1;
    float best = dist2(xx, yy, bx, by);
    auto consider = [&](float px, float py) {
        const float d = dist2(xx, yy, px, py);
        if (d < best) {  // ties keep the point found first
            best = d;
            bx = px;
            by = py;
        }
    };
    for (NVec* v = vecs; v; v = v->next) {
        consider(v->x1, v->y1);
        consider(v->x2, v->y2);
    }
    *nx = bx;
    *ny = by;
    return 1;
}

void CGlyph::drag_pts(float oldx, float oldy, float newx, float newy) {
    for (NVec* v = vecs; v; v = v->next) {
        drag_point(v->x1, v->y1, oldx, oldy, newx, newy);
        drag_point(v->x2, v->y2, oldx, oldy, newx, newy);
    }
    drag_point(from.x, from.y, oldx, oldy, newx, newy);
    for (CConn* c = to; c; c = c->next) drag_point(c->x, c->y, oldx, oldy, newx, newy);
}

// Takes ownership of v and puts it at the head of the list. With recalc 0 the box is left as it
// was, so a caller can add several segments and update once.
void CGlyph::add_vec(NVec* v, int recalc) {
    v->next = vecs;
    vecs = v;
    ++nvecs;
    if (recalc) recalc_size();
}

void CGlyph::remove_vec(NVec* v, int recalc) {
    // Walking the links instead of the nodes lets the head be removed like any other node. The
    // segment is unlinked but not deleted, so it belongs to the caller afterwards; one that is not
    // in the list changes nothing.
    for (NVec** link = &vecs; *link; link = &(*link)->next) {
        if (*link != v) continue;
        *link = v->next;
        v->next = nullptr;
        --nvecs;
        if (recalc) recalc_size();
        return;
    }
}

void CGlyph::add_to(CConn* cc, int recalc) {
    cc->next = to;
    to = cc;
    if (recalc) recalc_size();
}

void CGlyph::remove_to(CConn* cc, int recalc) {
    for (CConn** link = &to; *link; link = &(*link)->next) {
        if (*link != cc) continue;
        *link = cc->next;
        cc->next = nullptr;
        if (recalc) recalc_size();
        return;
    }
}

void CGlyph::recalc_size() {
    // The box starts with zero size at the from point and grows over both ends of each segment;
    // target ends take no part. From (5,5), the point (2,9) gives x 2, w 3, y 5, h 4.
    x = from.x;
    y = from.y;
    w = 0.0f;
    h = 0.0f;
    auto include = [this](float px, float py) {
        if (px < x) {
            // w grows by the shift while x still holds the old left edge, which keeps the right
            // edge in place; the order of these two lines matters.
            w = w + (x - px);
            x = px;
        }
        if (py < y) {
            h = h + (y - py);
            y = py;
        }
        if (x + w < px) w = px - x;
        if (y + h < py) h = py - y;
    };
    for (NVec* v = vecs; v; v = v->next) {
        include(v->x1, v->y1);
        include(v->x2, v->y2);
    }
}

CConn* CGlyph::is_a_to(float xx, float yy) {
    for (CConn* c = to; c; c = c->next) {
        if (c->x == xx && c->y == yy) return c;
    }
    return nullptr;
}

int CGlyph::read_file(const char* fname) {
    return read_whole_file(*this, fname, "CGlyph");
}

int CGlyph::write_file(const char* fname) {
    return write_whole_file(fname, " CGlyph ");
}

int CGlyph::read_file(std::FILE* fp) {
    deallocate(0);
    // Each segment read recomputes the box. Doing that once per segment would cost time
    // quadratic in the segments, so the box is brought up to date only before something that
    // reads it or changes its inputs (the base section, the from point) and at the end; the
    // result is the same.
    bool box_stale = false;
    auto refresh_box = [&]() {
        // A connection without segments keeps the box read from its DGlyph section, because only
        // an NVec section marks the box stale.
        if (box_stale) recalc_size();
        box_stale = false;
    };
    char word[glyph_io::WORD_MAX];
    for (;;) {
        if (!kw::read_word(fp, word, sizeof word)) break;
        bool ok = true;
        int ignored = 0;
        if (kw::is_word(word, "DGlyph")) {
            refresh_box();
            ok = DGlyph::read_file(fp) == 0;
        } else if (kw::is_word(word, "from")) {
            refresh_box();
            ok = from.read_file(fp) == 0;
        } else if (kw::is_word(word, "nvecs")) {
            // Older files announce the count; the list itself is what counts.
            ok = std::fscanf(fp, "%d", &ignored) != EOF;
        } else if (kw::is_word(word, "num_CConn")) {
            ok = std::fscanf(fp, "%d", &ignored) == 1;
        } else if (kw::is_word(word, "CConn")) {
            // The pointer owns the new end until its section has been read in full, so a failed
            // read frees it; release then hands it to the list.
            auto cc = std::make_unique<CConn>();
            ok = cc->read_file(fp) == 0;
            if (ok) add_to(cc.release(), 0);
        } else if (kw::is_word(word, "NVec")) {
            auto v = std::make_unique<NVec>();
            ok = v->read_file(fp) == 0;
            if (ok) {
                add_vec(v.release(), 0);
                box_stale = true;
            }
        } else if (kw::is_word(word, "endCGlyph")) {
            refresh_box();
            return 0;
        } else {
            std::fprintf(stderr, "CGlyph::read_file: bad command [%s]\n", word);
            ok = false;
        }
        if (!ok) break;
    }
    // Reached on a bad section, an unknown word or input that ends before endCGlyph. The ends and
    // segments read so far are freed, so no half-filled lists remain.
    deallocate(1);
    return FILE_BAD;
}

int CGlyph::write_file(std::FILE* fp) {
    kw::Writer out(fp);
    out.put("    DGlyph ");
    out.part([&](std::FILE* f) { return DGlyph::write_file(f); });
    out.put("    from ");
    out.part([&](std::FILE* f) { return from.write_file(f); });
    for (CConn* c = to; c && out.ok(); c = c->next) {
        out.put("    CConn ");
        out.part([&](std::FILE* f) { return c->write_file(f); });
    }
    for (NVec* v = vecs; v && out.ok(); v = v->next) {
        out.put("    NVec ");
        out.part([&](std::FILE* f) { return v->write_file(f); });
    }
    out.put("    endCGlyph\n");
    return out.result();
}
