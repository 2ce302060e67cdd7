// The beast editor driven headless by scripted mouse and keys: groups placed on the grid, nets
// drawn, branched and edited, the probe, deletions and drags, checked through the design in
// memory, the saved file and the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_edit_beast_support.h"

namespace {

using namespace betest;
using menutest::Frame;
using menutest::pixel;

struct Pt {
    float x, y;
};

void expect_corner(const NGlyph* g, float x, float y) {
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->x, x);
    EXPECT_FLOAT_EQ(g->y, y);
}

/// The segments of a net, oldest first, as (x1, y1, x2, y2).
std::vector<std::vector<float>> path_of(const CGlyph* c) {
    std::vector<std::vector<float>> out;
    for (const NVec* v = c->vecs; v; v = v->next)
        out.insert(out.begin(), {v->x1, v->y1, v->x2, v->y2});
    return out;
}

/// Two groups: A with its corner at (-3, -1), then B at (3, 0). The list holds B first.
std::string two_groups() {
    return std::string(NEW_BEAST) + new_group(-3.2, -1.1) + new_group(3.1, 0.2);
}

/// Two groups and a net from A bending at (0, 1.5) and ending on B.
std::string net_a_to_b() {
    return two_groups() + pick(-2.7, -0.6) + widget("New Connection") + right(-2.4, -0.4) +
           right(0.1, 1.4) + right(3.4, 0.6);
}

TEST(EditBeast, NewGroupsLandOnTheGridAndTheModeReturnsToMove) {
    EditorRun ed;
    Beast b;
    ASSERT_TRUE(run_editor(ed, b, two_groups() + widget("Quit") + edtest::WARN_FIRST));
    EXPECT_TRUE(ed.probe->script_done());
    const std::vector<NGlyph*> g = groups(b);
    ASSERT_EQ(g.size(), 2u);
    expect_corner(g[1], -3.0f, -1.0f);
    expect_corner(g[0], 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(g[0]->w, 1.0f);
    EXPECT_EQ(g[0]->xreps, 1);
    EXPECT_EQ(b.c_design, nullptr);
    // Placing marked the beast edited: Quit asked.
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 2, "Quit anyway?"));
    EXPECT_EQ(ed.unsaved_at_warning[0], 1);
    EXPECT_EQ(unsaved_work, 0);
}

TEST(EditBeast, NetDrawnFromAFacingEdgeWithABendToATarget) {
    EditorRun ed;
    Beast b;
    ASSERT_TRUE(run_editor(ed, b, net_a_to_b() + widget("Quit") + edtest::WARN_FIRST));
    const std::vector<NGlyph*> g = groups(b);
    ASSERT_EQ(g.size(), 2u);
    const NGlyph* a = g[1];
    const NGlyph* bg = g[0];
    const std::vector<CGlyph*> n = nets(b);
    ASSERT_EQ(n.size(), 1u);
    const CGlyph* c = n[0];
    EXPECT_EQ(c->from.who, a->serial);
    EXPECT_FLOAT_EQ(c->from.x, -2.0f);  // A's right edge: A faces right
    EXPECT_FLOAT_EQ(c->from.y, -0.5f);
    EXPECT_EQ(path_of(c), (std::vector<std::vector<float>>{{-2.0f, -0.5f, -1.5f, -0.5f},
                                                           {-1.5f, -0.5f, 0.0f, 1.5f},
                                                           {0.0f, 1.5f, 3.0f, 0.5f}}));
    ASSERT_NE(c->to, nullptr);
    EXPECT_EQ(c->to->next, nullptr);
    EXPECT_EQ(c->to->who, bg->serial);
    EXPECT_FLOAT_EQ(c->to->x, 3.0f);  // B's back edge
    EXPECT_FLOAT_EQ(c->to->y, 0.5f);
    EXPECT_EQ(c->to->faceing, 1);
}

}  // namespace
