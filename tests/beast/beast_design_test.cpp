// The design editing operations of a beast: finding glyphs, deleting glyphs and single points,
// keeping nets attached to a moved group, and drawing the whole diagram.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "beast/beast.h"
#include "beast_test_util.h"
#include "platform/graphics.h"
#include "support/streams.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

using btest::append;

using Seg = std::pair<std::pair<float, float>, std::pair<float, float>>;

NGlyph* group_at(Beast& b, float x, float y, float w = 1.0f, float h = 1.0f) {
    auto* g = new NGlyph;
    g->x = x;
    g->y = y;
    g->w = w;
    g->h = h;
    append(b.n_design, g);
    return g;
}

/// A net from `from` at (fx, fy) through the listed points; the segments are added oldest
/// first, as the editor draws them, so the newest segment heads the list.
CGlyph* net_from(Beast& b, const NGlyph* from, float fx, float fy,
                 const std::vector<std::pair<float, float>>& path) {
    auto* c = new CGlyph;
    c->from.who = from->serial;
    c->from.x = fx;
    c->from.y = fy;
    float px = fx, py = fy;
    for (auto [x, y] : path) {
        auto* v = new NVec;
        v->x1 = px;
        v->y1 = py;
        v->x2 = x;
        v->y2 = y;
        c->add_vec(v, 1);
        px = x;
        py = y;
    }
    append(b.c_design, c);
    return c;
}

CConn* end_on(CGlyph* c, const NGlyph* g, float x, float y) {
    auto* e = new CConn;
    e->who = g->serial;
    e->x = x;
    e->y = y;
    c->add_to(e, 1);
    return e;
}

/// The segments of a net, newest first.
std::vector<Seg> segments(const CGlyph* c) {
    std::vector<Seg> out;
    for (const NVec* v = c->vecs; v; v = v->next) out.push_back({{v->x1, v->y1}, {v->x2, v->y2}});
    return out;
}

std::vector<long> end_groups(const CGlyph* c) {
    std::vector<long> out;
    for (const CConn* e = c->to; e; e = e->next) out.push_back(e->who);
    return out;
}

std::vector<const DGlyph*> list_of(const DGlyph* head) {
    std::vector<const DGlyph*> out;
    for (; head; head = head->next) out.push_back(head);
    return out;
}

Seg seg(float x1, float y1, float x2, float y2) {
    return {{x1, y1}, {x2, y2}};
}

// ---------------------------------------------------------------------------------------------
// Finding

TEST(BeastDesign, NearestOnAnEmptyDesignIsNull) {
    Beast b;
    EXPECT_EQ(b.nearest(0.0f, 0.0f), nullptr);
}

TEST(BeastDesign, NearestHasNoDistanceLimitAndPrefersConnectionsOnTies) {
    Beast b;
    NGlyph* far = group_at(b, 1000.0f, 1000.0f);
    EXPECT_EQ(b.nearest(0.0f, 0.0f), far);

    // A group corner and a net's start point both lie 1 from the click at the origin.
    NGlyph* a = group_at(b, 1.0f, 0.0f);
    NGlyph* twin = group_at(b, 0.0f, 1.0f);
    CGlyph* net = net_from(b, far, -1.0f, 0.0f, {});
    EXPECT_EQ(b.nearest(0.0f, 0.0f), net);
    // Among groups at the same distance the first in the list wins.
    b.remove_and_delete(net);
    EXPECT_EQ(b.nearest(0.0f, 0.0f), a);
    (void)twin;
    // A strictly nearer glyph later in the list wins.
    NGlyph* close = group_at(b, 0.5f, 0.0f);
    EXPECT_EQ(b.nearest(0.0f, 0.0f), close);
}

TEST(BeastDesign, IsInNglyphIncludesEdgesAndTakesTheFirstGroup) {
    Beast b;
    NGlyph* a = group_at(b, 0.0f, 0.0f, 2.0f, 1.0f);
    NGlyph* overlapping = group_at(b, 1.0f, 0.0f, 2.0f, 1.0f);
    struct Case {
        float x, y;
        const NGlyph* want;
    };
    for (const Case& c : {Case{0.0f, 0.0f, a}, Case{2.0f, 1.0f, a}, Case{1.5f, 0.5f, a},
                          Case{2.5f, 0.5f, overlapping}, Case{3.0f, 1.0f, overlapping},
                          Case{3.01f, 0.5f, nullptr}, Case{0.5f, -0.01f, nullptr}}) {
        EXPECT_EQ(b.is_in_nglyph(c.x, c.y), c.want) << c.x << ", " << c.y;
    }
}

TEST(BeastDesign, FindNglyphBySerial) {
    Beast b;
    NGlyph* a = group_at(b, 0.0f, 0.0f);
    NGlyph* c = group_at(b, 2.0f, 0.0f);
    EXPECT_EQ(b.find_nglyph(a->serial), a);
    EXPECT_EQ(b.find_nglyph(c->serial), c);
    EXPECT_EQ(b.find_nglyph(c->serial + 1000), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Deleting glyphs

/// Groups A, B, C; net AB from A to B; net AC from A to B and C; net CB from C to B.
struct ThreeGroups {
    Beast b;
    NGlyph *a, *bg, *c;
    CGlyph *ab, *abc, *cb;
    ThreeGroups() {
        a = group_at(b, 0.0f, 0.0f);
        bg = group_at(b, 3.0f, 0.0f);
        c = group_at(b, 3.0f, 3.0f);
        ab = net_from(b, a, 1.0f, 0.5f, {{3.0f, 0.5f}});
        end_on(ab, bg, 3.0f, 0.5f);
        abc = net_from(b, a, 1.0f, 0.2f, {{2.0f, 0.2f}, {3.0f, 0.2f}});
        end_on(abc, bg, 3.0f, 0.2f);
        auto* branch = new NVec;  // a second branch from (2, 0.2) down to C
        branch->x1 = 2.0f;
        branch->y1 = 0.2f;
        branch->x2 = 3.0f;
        branch->y2 = 3.2f;
        abc->add_vec(branch, 1);
        end_on(abc, c, 3.0f, 3.2f);
        cb = net_from(b, c, 4.0f, 3.5f, {{4.5f, 3.5f}, {4.5f, 0.8f}, {3.0f, 0.8f}});
        end_on(cb, bg, 3.0f, 0.8f);
    }
};

TEST(BeastDesign, DeletingASourceGroupDeletesItsNets) {
    ThreeGroups t;
    t.b.remove_and_delete(t.a);
    EXPECT_EQ(list_of(t.b.n_design), (std::vector<const DGlyph*>{t.bg, t.c}));
    EXPECT_EQ(list_of(t.b.c_design), (std::vector<const DGlyph*>{t.cb}));
    EXPECT_EQ(end_groups(t.cb), (std::vector<long>{t.bg->serial}));
}

TEST(BeastDesign, DeletingATargetGroupDropsOnlyItsEndsAndKeepsTheSegments) {
    ThreeGroups t;
    const std::vector<Seg> abc_before = segments(t.abc);
    t.b.remove_and_delete(t.bg);
    EXPECT_EQ(list_of(t.b.n_design), (std::vector<const DGlyph*>{t.a, t.c}));
    // Every net survives; AB and CB keep no end at all, ABC keeps its end on C.
    EXPECT_EQ(list_of(t.b.c_design), (std::vector<const DGlyph*>{t.ab, t.abc, t.cb}));
    EXPECT_TRUE(end_groups(t.ab).empty());
    EXPECT_TRUE(end_groups(t.cb).empty());
    EXPECT_EQ(end_groups(t.abc), (std::vector<long>{t.c->serial}));
    EXPECT_EQ(segments(t.abc), abc_before);
    EXPECT_EQ(segments(t.ab).size(), 1u);
}

TEST(BeastDesign, DeletingANetLeavesEverythingElse) {
    ThreeGroups t;
    t.b.remove_and_delete(t.abc);
    EXPECT_EQ(list_of(t.b.n_design), (std::vector<const DGlyph*>{t.a, t.bg, t.c}));
    EXPECT_EQ(list_of(t.b.c_design), (std::vector<const DGlyph*>{t.ab, t.cb}));
    EXPECT_EQ(end_groups(t.ab), (std::vector<long>{t.bg->serial}));
    EXPECT_EQ(end_groups(t.cb), (std::vector<long>{t.bg->serial}));
    // A null glyph or one that is in neither list changes nothing.
    t.b.remove_and_delete(nullptr);
    NGlyph stranger;
    t.b.remove_and_delete(&stranger);
    EXPECT_EQ(list_of(t.b.n_design).size(), 3u);
    EXPECT_EQ(list_of(t.b.c_design).size(), 2u);
}

TEST(BeastDesign, DeletingEveryGroupLeavesNoEndNamingAMissingGroup) {
    ThreeGroups t;
    for (NGlyph* g : {t.c, t.bg}) {
        t.b.remove_and_delete(g);
        for (const CGlyph* n = t.b.c_design; n; n = static_cast<const CGlyph*>(n->next)) {
            EXPECT_NE(t.b.find_nglyph(n->from.who), nullptr);
            for (const CConn* e = n->to; e; e = e->next)
                EXPECT_NE(t.b.find_nglyph(e->who), nullptr);
        }
    }
    t.b.remove_and_delete(t.a);
    EXPECT_EQ(t.b.n_design, nullptr);
    EXPECT_EQ(t.b.c_design, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Deleting a point

class DeletePoint : public testing::Test {
  protected:
    void SetUp() override {
        vtest::headless();
        src = group_at(b, -1.0f, -0.5f);
        dst = group_at(b, 2.0f, 1.0f);
        // (0, 0) -> (1, 0) -> (2, 0) -> (2, 1), ending on dst.
        net = net_from(b, src, 0.0f, 0.0f, {{1.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}});
        end_on(net, dst, 2.0f, 1.0f);
    }
    Beast b;
    NGlyph *src = nullptr, *dst = nullptr;
    CGlyph* net = nullptr;
};

TEST_F(DeletePoint, AMiddlePointIsSplicedOut) {
    b.delete_design_point(1.0f, 0.0f, net);
    EXPECT_EQ(segments(net), (std::vector<Seg>{seg(2, 0, 2, 1), seg(0, 0, 2, 0)}));
    EXPECT_EQ(net->nvecs, 2);
    EXPECT_EQ(end_groups(net), (std::vector<long>{dst->serial}));
    EXPECT_FLOAT_EQ(net->x, 0.0f);
    EXPECT_FLOAT_EQ(net->w, 2.0f);
    EXPECT_FLOAT_EQ(net->h, 1.0f);
}

TEST_F(DeletePoint, AnEndPointTakesItsEndAlong) {
    b.delete_design_point(2.0f, 1.0f, net);
    EXPECT_EQ(segments(net), (std::vector<Seg>{seg(1, 0, 2, 0), seg(0, 0, 1, 0)}));
    EXPECT_EQ(net->to, nullptr);
    // The box shrinks to what is left.
    EXPECT_FLOAT_EQ(net->h, 0.0f);
}

TEST_F(DeletePoint, TheStartPointWarnsAndChangesNothing) {
    const std::string dir = vtest::temp_dir();
    vtest::headless("shot " + dir + "/w.png\n" + vtest::click_widget("O.K."));
    const std::vector<Seg> before = segments(net);
    b.delete_design_point(0.0f, 0.0f, net);
    EXPECT_EQ(segments(net), before);
    EXPECT_EQ(end_groups(net), (std::vector<long>{dst->serial}));
    EXPECT_FALSE(vtest::read_text(dir + "/w.png").empty()) << "no warning was shown";
}

TEST_F(DeletePoint, CallsTheEditorNeverMakesAreReportedAndChangeNothing) {
    struct Case {
        const char* message;
        float x, y;
        bool null_glyph;
    };
    const std::vector<Seg> before = segments(net);
    for (const Case& c :
         {Case{"Beast::delete_design_point:NULL hi_it\n", 1.0f, 0.0f, true},
          Case{"Beast::delete_design_point:No point in vecs?\n", 5.0f, 5.0f, false}}) {
        EXPECT_EQ(vtest::stderr_of(
                      [&] { b.delete_design_point(c.x, c.y, c.null_glyph ? nullptr : net); }),
                  c.message);
        EXPECT_EQ(segments(net), before);
    }
    // A glyph that says it is no connection, with a point like the net's.
    struct NotANet : CGlyph {
        int gclass() override { return 1; }
    } odd;
    auto* v = new NVec;
    v->x2 = 1.0f;
    odd.add_vec(v, 1);
    EXPECT_EQ(vtest::stderr_of([&] { b.delete_design_point(1.0f, 0.0f, &odd); }),
              "Beast::delete_design_point:hi_it not a CGlyph\n");
    EXPECT_EQ(odd.nvecs, 1);
}

TEST_F(DeletePoint, AnEndAwayFromEverySegmentGoesButTheSegmentsStay) {
    end_on(net, dst, 7.0f, 7.0f);
    EXPECT_EQ(vtest::stderr_of([&] { b.delete_design_point(7.0f, 7.0f, net); }),
              "Beast::delete_design_point:No point in vecs?\n");
    EXPECT_EQ(end_groups(net), (std::vector<long>{dst->serial}));
    EXPECT_EQ(net->nvecs, 3);
}

// ---------------------------------------------------------------------------------------------
// A moved group keeps its nets

TEST(BeastDesign, AdjustConnectionsMovesEndsAndOnlyTheSegmentPointsOnThem) {
    Beast b;
    NGlyph* a = group_at(b, 0.0f, 0.0f);
    NGlyph* other = group_at(b, 3.0f, 0.0f);
    // Out of a: a start point shared by two segments (a fork at the start) and a far point.
    CGlyph* out = net_from(b, a, 1.0f, 0.5f, {{2.0f, 0.5f}, {3.0f, 0.5f}});
    auto* fork = new NVec;
    fork->x1 = 1.0f;
    fork->y1 = 0.5f;
    fork->x2 = 2.0f;
    fork->y2 = 2.0f;
    out->add_vec(fork, 1);
    end_on(out, other, 3.0f, 0.5f);
    // Into a: from the other group back to a's left edge.
    CGlyph* in = net_from(b, other, 4.0f, 0.5f, {{5.0f, 0.5f}, {5.0f, -1.0f}, {0.0f, 0.25f}});
    end_on(in, a, 0.0f, 0.25f);
    // A net between the other groups only.
    CGlyph* unrelated = net_from(b, other, 4.0f, 0.8f, {{1.0f, 0.5f}});

    b.adjust_connections(a->serial, 1.0f, 0.0f);

    EXPECT_FLOAT_EQ(out->from.x, 2.0f);
    EXPECT_FLOAT_EQ(out->from.y, 0.5f);
    EXPECT_EQ(segments(out),
              (std::vector<Seg>{seg(2, 0.5f, 2, 2), seg(2, 0.5f, 3, 0.5f), seg(2, 0.5f, 2, 0.5f)}));
    EXPECT_FLOAT_EQ(out->to->x, 3.0f);  // the end on the other group stays
    EXPECT_FLOAT_EQ(in->to->x, 1.0f);
    EXPECT_FLOAT_EQ(in->to->y, 0.25f);
    EXPECT_EQ(segments(in),
              (std::vector<Seg>{seg(5, -1, 1, 0.25f), seg(5, 0.5f, 5, -1), seg(4, 0.5f, 5, 0.5f)}));
    EXPECT_FLOAT_EQ(in->from.x, 4.0f);
    // A point of another net that happens to equal a's old start point stays.
    EXPECT_EQ(segments(unrelated), (std::vector<Seg>{seg(4, 0.8f, 1, 0.5f)}));
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST(BeastDesign, DrawInternalDrawsNetsOverGroupsAndHighlightsTheSelection) {
    vtest::headless();
    Beast b;
    NGlyph* g = group_at(b, 0.0f, 0.0f, 4.0f, 4.0f);
    // A horizontal net across the middle of the group's box.
    CGlyph* net = net_from(b, g, -1.0f, 2.0f, {{5.0f, 2.0f}});
    Canvas can;
    can.set(0, 0, 200, 200);
    can.scale = 20.0f;
    can.wx = -2.0f;
    can.wy = -2.0f;
    auto draw = [&](DGlyph* hi) {
        setactivepage(0);
        can.filltrim(BLACK, BLUE);
        b.draw_internal(can, hi);
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
    };
    // The net's line meets the box's left edge at world (0, 2): pixel (40, 80) in the area.
    const int ex = 3 + 40, ey = 3 + 80;
    draw(nullptr);
    EXPECT_EQ(gfx::page_pixel(0, ex, ey), LIGHTGREEN);
    EXPECT_EQ(gfx::page_pixel(0, ex, 3 + 60), WHITE);  // the box's edge at world (0, 1)
    draw(net);
    EXPECT_EQ(gfx::page_pixel(0, ex, ey), LIGHTRED);
    draw(g);
    EXPECT_EQ(gfx::page_pixel(0, ex, ey), LIGHTGREEN);
    EXPECT_EQ(gfx::page_pixel(0, ex, 3 + 60), LIGHTRED);
}

}  // namespace
