// The beast editor driven headless by scripted mouse and keys: groups placed on the grid, nets
// drawn, branched and edited, the probe, deletions and drags, checked through the design in
// memory, the saved file and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "edit_beast_support.h"
#include "load_fault.h"
#include "support/streams.h"

namespace {

using namespace betest;
using menutest::Frame;
using menutest::pixel;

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
    ASSERT_TRUE(run_editor(ed, b, two_groups() + widget("Quit") + edtest::answer("Quit")));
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
    ASSERT_TRUE(run_editor(ed, b, net_a_to_b() + widget("Quit") + edtest::answer("Quit")));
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

// ---------------------------------------------------------------------------------------------
// A whole design: branches, a range, save, reload and compile

/// One link of a compiled brain: source and target index, weight and learning.
struct Link {
    long from, to;
    float w, learn, forget;
    bool operator==(const Link&) const = default;
};

std::vector<Link> links_of(Beast& b) {
    std::vector<Link> out;
    for (std::int32_t i = 0; i < b.ncount; ++i) {
        const Neuron& n = b.brain[i];
        for (std::int32_t k = 0; k < n.nstims; ++k) {
            const Stim& s = n.s[k];
            out.push_back(
                {i, static_cast<long>(s.ptr - b.brain.get()), s.w, s.learn_rate, s.forget_rate});
        }
    }
    return out;
}

/// The design the session below draws, written by hand: groups C, B, A in the order the
/// editor keeps them (newest first), A three neurons wide; one net from A to B and C.
const char* const HAND_DESIGN =
    "beastfile\n"
    "n_design\n"
    "NGlyph\n    DGlyph  xywh 3 3 1 1 serial 903 endDGlyph\n    xyzreps 1 1 1\n"
    "    label \n    label2 \n    type 110 faceing 0\n    s_seek 0 s_leak 1 c_sus 0.99\n"
    "    endNGlyph\n"
    "NGlyph\n    DGlyph  xywh 3 0 1 1 serial 902 endDGlyph\n    xyzreps 1 1 1\n"
    "    label \n    label2 \n    type 110 faceing 0\n    s_seek 0 s_leak 1 c_sus 0.99\n"
    "    endNGlyph\n"
    "NGlyph\n    DGlyph  xywh -3 -1 1 1 serial 901 endDGlyph\n    xyzreps 3 1 1\n"
    "    label \n    label2 \n    type 110 faceing 0\n    s_seek 0 s_leak 1 c_sus 0.99\n"
    "    endNGlyph\n"
    "end_n_design\n"
    "c_design\n"
    "CGlyph\n    DGlyph  xywh -2 -0.5 5 4 serial 904 endDGlyph\n"
    "    from range xyz_se 0 2 0 0 0 0 xyzwrap_flags 0 0 0 xyse_weights 1 1 1 1 1 1 endCRange\n"
    "        who 901 xy -2 -0.5 faceing 0 endCConn\n"
    "    CConn range xyz_se 0 0 0 0 0 0 xyzwrap_flags 0 0 0 xyse_weights 0.5 1 1 1 1 1\n"
    "        endCRange who 903 xy 3 3.5 faceing 1 endCConn\n"
    "    CConn range xyz_se 0 0 0 0 0 0 xyzwrap_flags 0 0 0 xyse_weights 1 1 1 1 1 1\n"
    "        endCRange who 902 xy 3 0.5 faceing 1 endCConn\n"
    "    endCGlyph\n"
    "end_c_design\n"
    "endbeast\n";

TEST(EditBeast, BranchedNetWithAnEditedRangeSavesAFileThatCompilesLikeTheHandWrittenOne) {
    EditorRun ed;
    Beast b;
    std::string s = NEW_BEAST;
    // A, three neurons wide through its properties dialog (the new group is selected).
    s += new_group(-3.2, -1.1) + widget("Props...") + "wait 1\n" + widget("XReps:") +
         "key \\x08\\x08\\x083\\n\n" + widget("Done");
    s += new_group(3.1, 0.2) + new_group(3.1, 3.2);
    // The net: from A, a bend, onto B; then from the bend a second branch onto C.
    s += pick(-2.7, -0.6) + widget("New Connection") + right(-2.4, -0.4) + right(0.1, 1.4) +
         right(3.4, 0.6);
    s += pick(0.05, 1.45) + right(3.4, 3.7);
    // The range of the end on C.
    s += pick(3.0, 3.5) + widget("Props...") + range_dialog("[0](0.5>1)");
    s += save_as("NET") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, b, s));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_TRUE(ed.warnings.empty()) << "saved work needs no question";
    EXPECT_EQ(unsaved_work, 0);

    Beast saved;
    ASSERT_EQ(saved.read_file((ed.dir + "/NET.BST").c_str(), 0), 0);
    const std::vector<NGlyph*> g = groups(saved);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0]->xreps, 3);
    expect_corner(g[0], -3.0f, -1.0f);
    const std::vector<CGlyph*> n = nets(saved);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0]->from.range.xe, 2);
    EXPECT_EQ(path_of(n[0]).size(), 4u);
    int ends = 0;
    for (const CConn* e = n[0]->to; e; e = e->next, ++ends) {
        const bool on_c = e->who == g[2]->serial;
        EXPECT_FLOAT_EQ(e->x, 3.0f);
        EXPECT_FLOAT_EQ(e->y, on_c ? 3.5f : 0.5f);
        EXPECT_FLOAT_EQ(e->range.xsw, on_c ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(e->range.xew, 1.0f);
    }
    EXPECT_EQ(ends, 2);

    const std::string hand_path = ed.dir + "/HAND.BST";
    vtest::write_text(hand_path, HAND_DESIGN);
    Beast hand;
    ASSERT_EQ(hand.read_file(hand_path.c_str(), 0), 0);
    ASSERT_EQ(saved.compile_design(), 0);
    ASSERT_EQ(hand.compile_design(), 0);
    ASSERT_EQ(saved.ncount, 5);
    ASSERT_EQ(hand.ncount, saved.ncount);
    const std::vector<Link> got = links_of(saved);
    EXPECT_EQ(got.size(), 6u);  // each of A's three neurons to B and to C
    EXPECT_EQ(got, links_of(hand));
}

// ---------------------------------------------------------------------------------------------
// The probe

/// Yellow pixels of the drawing area in the frame, and their bounding box.
struct YellowBox {
    int count = 0, left = 9999, top = 9999, right = -1, bottom = -1;
};
YellowBox yellow_in_area(const Frame& f) {
    YellowBox y;
    for (int yy = 3; yy < 346; ++yy) {
        for (int xx = 3; xx < 509; ++xx) {
            if (pixel(f, xx, yy) != YELLOW) continue;
            ++y.count;
            y.left = std::min(y.left, xx);
            y.right = std::max(y.right, xx);
            y.top = std::min(y.top, yy);
            y.bottom = std::max(y.bottom, yy);
        }
    }
    return y;
}

TEST(EditBeast, ProbeFrameIsDrawnAndGoesWithItsGroup) {
    EditorRun ed;
    Beast b;
    // The script runs out while the editor polls: the screen shows the probe.
    EXPECT_FALSE(run_editor(ed, b, two_groups() + widget("Set Probe") + pick(3.4, 0.4)));
    const NGlyph* bg = groups(b)[0];
    EXPECT_EQ(b.probe_nglyph, bg);
    const YellowBox y = yellow_in_area(menutest::copy_page(0));
    // A dashed frame 4 pixels outside B's box, 17 pixels a side: 25 pixels across.
    EXPECT_GT(y.count, 20);
    EXPECT_LT(y.count, 4 * 26);
    EXPECT_NEAR(y.left, px(3.0) - 4, 1);
    EXPECT_NEAR(y.top, py(0.0) - 4, 1);
    EXPECT_NEAR(y.right - y.left, 25, 1);
    EXPECT_NEAR(y.bottom - y.top, 25, 1);

    // Selecting with "Set Probe" off moves nothing; deleting the group clears the probe.
    EXPECT_FALSE(run_editor(ed, b, widget("Move") + pick(3.4, 0.4) + widget("Delete Red"), 1));
    EXPECT_EQ(b.probe_nglyph, nullptr);
    EXPECT_EQ(groups(b).size(), 1u);
    EXPECT_EQ(yellow_in_area(menutest::copy_page(0)).count, 0);
}

// ---------------------------------------------------------------------------------------------
// Deleting and dragging

/// A beast of two groups and the net (0, 0) -> (1, 0) -> (2, 0) -> (2, 1) ending on the second,
/// with a compiled brain the editor must drop.
void part_example(Beast& b) {
    const std::string path = vtest::temp_dir() + "/EX.BST";
    vtest::write_text(
        path,
        "beastfile\nnum_neurons 2\nn_design\n"
        "NGlyph DGlyph xywh 1.5 1 1 1 serial 702 endDGlyph xyzreps 1 1 1 endNGlyph\n"
        "NGlyph DGlyph xywh -1 -0.5 1 1 serial 701 endDGlyph xyzreps 1 1 1 endNGlyph\n"
        "end_n_design\nc_design\nCGlyph DGlyph xywh 0 0 2 1 serial 703 endDGlyph\n"
        "from range endCRange who 701 xy 0 0 faceing 0 endCConn\n"
        "CConn range endCRange who 702 xy 2 1 faceing 1 endCConn\n"
        "NVec xy1 0 0 xy2 1 0 endNVec\nNVec xy1 1 0 xy2 2 0 endNVec\n"
        "NVec xy1 2 0 xy2 2 1 endNVec\nendCGlyph\nend_c_design\nendbeast\n");
    ASSERT_EQ(b.read_file(path.c_str(), 0), 0);
    ASSERT_EQ(b.ncount, 2);
}

TEST(EditBeast, DeletedPointJoinsThePathAndCompiledNeuronsAreDroppedAtEntry) {
    EditorRun ed;
    Beast b;
    part_example(b);
    unsaved_work = 1;  // the caller's own unsaved work
    ASSERT_TRUE(run_editor(
        ed, b, pick(1.05, 0.05) + widget("Delete Point") + widget("Quit") + edtest::answer("Quit"),
        1));
    EXPECT_EQ(b.ncount, 0);
    EXPECT_EQ(b.brain, nullptr);
    const CGlyph* c = nets(b)[0];
    EXPECT_EQ(path_of(c), (std::vector<std::vector<float>>{{0, 0, 2, 0}, {2, 0, 2, 1}}));
    ASSERT_NE(c->to, nullptr);
    EXPECT_EQ(ed.warnings.size(), 1u);
    // The caller's mark is still there when the editor returns.
    EXPECT_EQ(unsaved_work, 1);
    unsaved_work = 0;
}

TEST(EditBeast, SelectionlessActionsWarnAndChangeNothing) {
    EditorRun ed;
    Beast b;
    part_example(b);
    const std::string s = widget("Delete Red") + edtest::answer("O.K.") + widget("Delete Point") +
                          edtest::answer("O.K.") + widget("Props...") + edtest::answer("O.K.") +
                          "ext DEL\n" + edtest::answer("O.K.") + widget("Quit");
    ASSERT_TRUE(run_editor(ed, b, s, 1));
    ASSERT_EQ(ed.warnings.size(), 4u);
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 0, "You must select an object first."));
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 1, "(Click on the pick checkbox.)"));
    EXPECT_TRUE(edtest::warning_line(ed.warnings[1], 0, "You must select an point first."));
    EXPECT_TRUE(edtest::warning_line(ed.warnings[2], 0, "You must select an object first."));
    EXPECT_TRUE(edtest::warning_line(ed.warnings[3], 0, "You must select an"));
    EXPECT_TRUE(edtest::warning_line(ed.warnings[3], 1, "object to delete"));
    EXPECT_EQ(groups(b).size(), 2u);
    EXPECT_EQ(path_of(nets(b)[0]).size(), 3u);
    for (int u : ed.unsaved_at_warning) EXPECT_EQ(u, 0);
}

TEST(EditBeast, DraggedGroupTakesItsEndsAndOnlyTheCoincidingSegmentPoints) {
    EditorRun ed;
    Beast b;
    std::string s = net_a_to_b() + widget("Move") + pick(-2.9, -0.9);
    s += drag({{-2.9, -0.9}, {-2.5, -0.6}, {-2.1, -0.3}, {-1.9, 0.1}});
    ASSERT_FALSE(run_editor(ed, b, s));
    const NGlyph* a = groups(b)[1];
    // Moved by about (1, 1), then snapped: the corner by exactly (1, 1).
    expect_corner(a, -2.0f, 0.0f);
    const CGlyph* c = nets(b)[0];
    EXPECT_NEAR(c->from.x, -1.0f, 1e-5);
    EXPECT_NEAR(c->from.y, 0.5f, 1e-5);
    const std::vector<std::vector<float>> p = path_of(c);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[0][0], -1.0f, 1e-5);
    EXPECT_NEAR(p[0][1], 0.5f, 1e-5);
    // The far end of the first segment and the rest stay.
    EXPECT_EQ(p[0][2], -1.5f);
    EXPECT_EQ(p[0][3], -0.5f);
    EXPECT_EQ(p[2], (std::vector<float>{0.0f, 1.5f, 3.0f, 0.5f}));
    EXPECT_FLOAT_EQ(c->to->x, 3.0f);
}

TEST(EditBeast, DraggedStartPointSlidesAlongItsGroupAndStopsAtTheEdge) {
    EditorRun ed;
    Beast b;
    std::string s = net_a_to_b() + widget("Move") + pick(-2.0, -0.5);
    s += drag({{-2.0, -0.5}, {-1.6, -0.3}, {-1.2, -0.1}, {-0.8, 0.2}, {-0.4, 0.8}, {0.0, 2.0}});
    ASSERT_FALSE(run_editor(ed, b, s));
    const CGlyph* c = nets(b)[0];
    EXPECT_FLOAT_EQ(c->from.x, -2.0f);  // only up and down
    EXPECT_FLOAT_EQ(c->from.y, 0.0f);   // A's bottom edge, not beyond
    const std::vector<std::vector<float>> p = path_of(c);
    EXPECT_FLOAT_EQ(p[0][0], -2.0f);
    EXPECT_FLOAT_EQ(p[0][1], 0.0f);
    expect_corner(groups(b)[1], -3.0f, -1.0f);  // the group itself stays
}

TEST(EditBeast, DraggedTargetEndSlidesAlongItsGroupOnly) {
    EditorRun ed;
    Beast b;
    // The end on B at (3, 0.5); dragged up and sideways it moves up only, and stops in B.
    std::string s = net_a_to_b() + widget("Move") + pick(3.0, 0.5);
    s += drag({{3.0, 0.5}, {2.6, 0.3}, {2.2, 0.1}, {2.0, -0.6}});
    ASSERT_FALSE(run_editor(ed, b, s));
    const CGlyph* c = nets(b)[0];
    EXPECT_FLOAT_EQ(c->to->x, 3.0f);
    EXPECT_FLOAT_EQ(c->to->y, 0.0f);
    const std::vector<std::vector<float>> p = path_of(c);
    EXPECT_EQ(p.back(), (std::vector<float>{0.0f, 1.5f, 3.0f, 0.0f}));
}

TEST(EditBeast, PropsOnAMiddlePointOpensNothingButMarksTheBeastEdited) {
    EditorRun ed;
    Beast b;
    part_example(b);
    // A dialog would take the Quit click; Quit asks because Props counts as an edit.
    ASSERT_TRUE(run_editor(
        ed, b, pick(1.0, 0.0) + widget("Props...") + widget("Quit") + edtest::answer("Quit"), 1));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 2, "Quit anyway?"));
}

TEST(EditBeast, NetWithEverySegmentDeletedGoesOnFromItsStartPoint) {
    EditorRun ed;
    Beast b;
    part_example(b);
    // Delete the three points from the end back; the start point cannot go.
    std::string s = pick(2.0, 1.0) + widget("Delete Point") + pick(2.0, 0.0) +
                    widget("Delete Point") + pick(1.0, 0.0) + widget("Delete Point");
    s += pick(0.0, 0.0) + widget("Delete Point") + edtest::answer("O.K.");
    // Extend: the new segment starts at the start point (0, 0).
    s += widget("New Connection") + right(-0.4, 2.1);
    ASSERT_FALSE(run_editor(ed, b, s, 1));
    // With no segment left there is no point to select: the start point is not offered.
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 0, "You must select an point first."));
    const CGlyph* c = nets(b)[0];
    EXPECT_EQ(c->to, nullptr);
    EXPECT_EQ(path_of(c), (std::vector<std::vector<float>>{{0.0f, 0.0f, -0.5f, 2.0f}}));
}

TEST(EditBeast, EndOnAMissingGroupIsReportedWhenDraggedAndStays) {
    EditorRun ed;
    Beast b;
    part_example(b);
    CGlyph* c = nets(b)[0];
    c->from.who = 999;  // as a damaged file could leave it
    const std::string err = vtest::stderr_of([&] {
        EXPECT_FALSE(run_editor(ed, b, pick(0.0, 0.0) + drag({{0.0, 0.0}, {0.0, 0.2}}), 1));
    });
    EXPECT_NE(err.find("Main::Bad NGlyph select [1]\n"), std::string::npos) << err;
    EXPECT_FLOAT_EQ(c->from.y, 0.0f);
    EXPECT_EQ(path_of(c).front(), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
}

TEST(EditBeast, UnreadableFileWarnsAndLeavesNoHalfReadDesign) {
    EditorRun ed;
    Beast b;
    part_example(b);
    // A group is read, then a word that is no command: the whole read fails.
    vtest::write_text(ed.dir + "/BAD.BST",
                      "beastfile\nn_design\nNGlyph DGlyph xywh 0 0 1 1 serial 5 endDGlyph "
                      "endNGlyph\nbogus\n");
    vtest::stderr_of([&] {
        EXPECT_FALSE(run_editor(
            ed, b,
            widget("Load...") + EditorRun::choose("BAD.BST") + edtest::WARN_ANY + CANCEL_CHOOSER,
            1));
    });
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 0, "Unable to read the file"));
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 2, "(Not a Beast file?)"));
    // The beast is empty (a new one), not the part of BAD.BST that was read.
    EXPECT_EQ(b.n_design, nullptr);
    EXPECT_EQ(b.c_design, nullptr);

    // At the start, a bad file and then Cancel return from the editor.
    Beast fresh;
    vtest::stderr_of([&] {
        EXPECT_TRUE(run_editor(ed, fresh,
                               EditorRun::choose("BAD.BST") + edtest::WARN_ANY + CANCEL_CHOOSER));
    });
    EXPECT_EQ(fresh.n_design, nullptr);
}

TEST(EditBeast, LoadedBrainIsDroppedSoASavedFileNeverPairsItWithAnotherDesign) {
    EditorRun ed;
    Beast b;
    part_example(b);
    ASSERT_EQ(b.write_file((ed.dir + "/EX.BST").c_str(), 0), 0);
    Beast loaded;
    EXPECT_FALSE(run_editor(ed, loaded, EditorRun::choose("EX.BST")));
    EXPECT_EQ(groups(loaded).size(), 2u);
    EXPECT_EQ(loaded.ncount, 0);
    EXPECT_EQ(loaded.brain, nullptr);
}

TEST(EditBeast, GridFieldKeepsItsLastUsableSpacing) {
    EditorRun ed;
    // Each "n" typed also opens the page on noses; [Done] closes it, and the pointer goes back
    // over the field, which takes keys only under the pointer.
    const std::string main_dir = vtest::temp_dir();
    std::snprintf(maindir, HOST_PATH_MAX, "%s", main_dir.c_str());
    std::filesystem::create_directory(main_dir + "/help");
    vtest::write_text(main_dir + "/help/nose", "NOSES\n");
    const std::string back_to_field = widget("[Done]") + "move 576 76\n";
    Beast b;
    // "nan" is no number: the field says so and keeps 0.5.
    std::string s = std::string(NEW_BEAST) + widget("Grid:");
    for (int i = 0; i < 8; ++i) s += "key \\x08\nmove 576 76\n";
    s += "key n\n" + back_to_field + "key a\nmove 576 76\nkey n\n" + back_to_field + "key \\n\n" +
         widget("O.K.") + new_group(1.1, 1.1);
    ASSERT_FALSE(run_editor(ed, b, s));
    expect_corner(groups(b)[0], 1.0f, 1.0f);
    // A usable spacing is taken: 0.25.
    s = widget("Grid:");
    for (int i = 0; i < 8; ++i) s += "key \\x08\nmove 576 76\n";
    s += "key 0.25\\n\n" + new_group(2.2, 2.2);
    ASSERT_FALSE(run_editor(ed, b, s, 1));
    expect_corner(groups(b)[0], 2.25f, 2.25f);
}

TEST(EditBeast, SelectedNetIsRedWithARingAroundItsSelectedPoint) {
    EditorRun ed;
    Beast b;
    EXPECT_FALSE(run_editor(ed, b, net_a_to_b() + pick(0.1, 1.4)));
    const Frame f = menutest::copy_page(0);
    // The bend (0, 1.5) lies at pixel (259, 202): 1.5 x 17 = 25.5 below the origin, truncated.
    int ring = 0, ring_far = 0, red = 0, green = 0;
    for (int y = 3; y < 330; ++y) {
        for (int x = 3; x < 509; ++x) {
            const int c = pixel(f, x, y);
            const bool near_bend = std::abs(x - ORIGIN_X) <= 4 && std::abs(y - 202) <= 4;
            if (c == LIGHTMAGENTA) ++(near_bend ? ring : ring_far);
            if (c == LIGHTRED) ++red;
            if (c == LIGHTGREEN) ++green;
        }
    }
    EXPECT_GT(ring, 8);
    EXPECT_EQ(ring_far, 0);
    EXPECT_GT(red, 50);   // the whole net in the highlight colour
    EXPECT_EQ(green, 0);  // no net left in the plain colour
}

TEST(EditBeast, OutOfMemoryWarnsAndKeepsTheBeastAndTheEditorGoesOn) {
    EditorRun ed;
    Beast b;
    part_example(b);
    const NGlyph* groups = b.n_design;
    const CGlyph* nets = b.c_design;
    ASSERT_NE(groups, nullptr);
    // Memory runs out as the beast's body drawing is opened, part way through the beast.
    vtest::write_text(ed.dir + "/HUGE.GLY", "glyphfile\nnp 1 xyc 0 0 15 endglyph\n");
    vtest::write_text(ed.dir + "/HUGE.BST",
                      "beastfile\nglyphfile " + ed.dir + "/HUGE.GLY\nendbeast\n");
    const loadfault::OutOfMemoryOn fault("/HUGE.GLY");
    EXPECT_TRUE(run_editor(ed, b,
                           widget("Load...") + EditorRun::choose("HUGE.BST") + edtest::WARN_ANY +
                               CANCEL_CHOOSER + widget("Quit"),
                           1));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 0, "Unable to read the file"));
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 2, "(Not enough memory)"));
    EXPECT_EQ(b.n_design, groups);
    EXPECT_EQ(b.c_design, nets);
}

}  // namespace
