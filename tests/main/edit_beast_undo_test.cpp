// The beast editor's added keys: Ctrl+Z and Ctrl+Y take back and make again every kind of
// change to the design, and A shows the whole design.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "edit_beast_support.h"
#include "undo_support.h"

namespace {

using namespace betest;
using menutest::Frame;
using namespace undotest;  // the undo tests' shared support

/// A new beast with two groups, A with its corner at (-3, -1) and B at (3, 0), and a net from
/// A bending at (0, 1.5) onto B, which stays selected with New Connection ticked.
std::string design() {
    return std::string(NEW_BEAST) + new_group(-3.2, -1.1) + new_group(3.1, 0.2) + pick(-2.7, -0.6) +
           widget("New Connection") + right(-2.4, -0.4) + right(0.1, 1.4) + right(3.4, 0.6);
}

/// The beast's file text once the editor has done the design and then `script`.
std::string text_after(const std::string& script) {
    EditorRun ed;
    vtest::write_text(ed.dir + "/SIMPLE.BST",
                      vtest::read_text(std::string(VORLAN_DIST_DIR) + "/SIMPLE.BST"));
    Beast b;
    // Serial numbers count on through the program: each run starts them as the program does.
    DGlyph::unique = 1;
    EXPECT_FALSE(run_editor(ed, b, design() + script));
    EXPECT_TRUE(ed.probe->script_done());
    return without_dir(file_text(b), ed.dir);
}

class EditBeastUndo : public testing::TestWithParam<ChangeCase> {};

TEST_P(EditBeastUndo, UndoGivesTheTextBeforeAndRedoTheTextAfter) {
    expect_undo_round_trip(text_after, GetParam().change);
}

INSTANTIATE_TEST_SUITE_P(
    EditBeast, EditBeastUndo,
    testing::Values(ChangeCase{"NewGroup", new_group(0.0, 4.0)},
                    ChangeCase{"DragGroup", widget("Move") + pick(-2.7, -0.6) +
                                                drag({{-2.7, -0.6}, {-2.0, 0.5}, {-1.0, 2.0}})},
                    ChangeCase{"DragNetPoint", widget("Move") + pick(0.05, 1.45) +
                                                   drag({{0.05, 1.45}, {0.5, 2.0}, {1.0, 2.5}})},
                    ChangeCase{"StartNet", pick(3.4, 0.4) + right(3.6, 0.6)},
                    ChangeCase{"ExtendNet", right(1.0, 3.0)},
                    ChangeCase{"DeleteRed", pick(-2.7, -0.6) + widget("Delete Red")},
                    ChangeCase{"DeleteKey", pick(3.4, 0.6) + "ext DEL\n"},
                    ChangeCase{"DeletePoint", pick(0.05, 1.45) + widget("Delete Point")},
                    ChangeCase{"GroupProps", pick(-2.7, -0.6) + widget("Props...") + "wait 1\n" +
                                                 widget("XReps:") + "key \\x08\\x08\\x083\\n\n" +
                                                 widget("Done")},
                    ChangeCase{"RangeProps",
                               pick(3.0, 0.6) + widget("Props...") + range_dialog("[0](0.5>1)")},
                    ChangeCase{"SetProbe", widget("Set Probe") + pick(-2.7, -0.6)},
                    ChangeCase{"Load", widget("Load...") + edtest::answer("Load") +
                                           EditorRun::choose("SIMPLE")},
                    ChangeCase{"New", widget("Load...") + edtest::answer("Load") + NEW_BEAST}),
    [](const testing::TestParamInfo<ChangeCase>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(EditBeastUndoHistory, MoreThanAHundredGroupsGoAndComeBackAndANewChangeClearsTheRedo) {
    const std::string before = text_after("");
    std::string placed;
    for (int i = 0; i < 105; ++i) placed += new_group(-6.0 + (i % 10), -6.0 + (i / 10) * 0.5);
    const std::string after = text_after(placed);
    ASSERT_NE(after, before);
    EXPECT_EQ(text_after(placed + times(105, UNDO)), before);
    EXPECT_EQ(text_after(placed + times(105, UNDO) + times(105, REDO)), after);
    // Undone, then another change: nothing is left to redo.
    const std::string delete_a = widget("Move") + pick(-2.7, -0.6) + widget("Delete Red");
    EXPECT_EQ(text_after(new_group(0.0, 4.0) + UNDO + delete_a + REDO), text_after(delete_a));
}

TEST(EditBeastUndoHistory, TheSelectionComesBackWithTheState) {
    // A dragged, the drag taken back, then dragged another way: A is still selected, and
    // only the second drag shows.
    const std::string pick_a = widget("Move") + pick(-2.7, -0.6);
    const std::string down = drag({{-2.7, -0.6}, {-2.7, 1.4}});
    EXPECT_EQ(text_after(pick_a + drag({{-2.7, -0.6}, {-0.7, -0.6}}) + UNDO + down),
              text_after(pick_a + down));
}

// ---------------------------------------------------------------------------------------------
// Show all

/// The box of every pixel drawn in the drawing area above its status line.
struct InkBox {
    int left = 10000, top = 10000, right = -1, bottom = -1;
};
InkBox ink_of(const Frame& f) {
    InkBox box;
    for (int y = 3; y < 3 + 349 - 16 - 4; ++y)
        for (int x = 3; x < 509; ++x) {
            if (menutest::pixel(f, x, y) == BLACK) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

TEST(EditBeastShowAll, AShowsTheWholeDesignOfEverySample) {
    const std::vector<std::string> beasts = undotest::samples(".BST");
    ASSERT_GE(beasts.size(), 5u);
    for (const std::string& path : beasts) {
        SCOPED_TRACE(path);
        EditorRun ed;
        std::snprintf(dirpop.load_dir_name, sizeof dirpop.load_dir_name, "%s", VORLAN_DIST_DIR);
        std::string name = path.substr(path.rfind('/') + 1);
        name = name.substr(0, name.size() - 4);
        Beast b;
        Frame last;
        ed.on_screen = [&](const Frame& f) { last = f; };
        // Without the grid, whose dots cover the area.
        const std::string s = EditorRun::choose(name) + widget("Show Grid") + "key A\nwait 1\n" +
                              "move 600 340\nwait 1\nmove 600 340\n";
        ASSERT_FALSE(run_editor(ed, b, s));
        ASSERT_NE(b.n_design, nullptr);
        const InkBox box = ink_of(last);
        ASSERT_GE(box.right, 0) << "nothing drawn";
        // Clear of every edge of the area, and large: most of its width or height.
        EXPECT_GT(box.left, 4);
        EXPECT_GT(box.top, 4);
        EXPECT_LT(box.right, 507);
        EXPECT_LT(box.bottom, 3 + 349 - 16 - 5);
        EXPECT_GT(std::max((box.right - box.left) / 506.0, (box.bottom - box.top) / 320.0), 0.6);
    }
}

TEST(EditBeastShowAll, TheGridFieldWithTheKeyboardKeepsTheKey) {
    EditorRun ed;
    Beast b;
    int grid_warnings = 0;
    // The field emptied, then A: the field refuses "A" when Enter completes it.
    std::string s = design() + widget("Grid:") + "key \\x08\\x08\\x08\\x08\\x08\\x08\\x08\\x08\n";
    s += "key A\nkey \\n\n" + widget("O.K.");
    ASSERT_FALSE(run_editor(ed, b, s));
    EXPECT_TRUE(ed.probe->script_done());
    for (const Frame& w : ed.warnings)
        if (edtest::warning_line(w, 0, "Must be a number.")) ++grid_warnings;
    EXPECT_EQ(grid_warnings, 1);
}

}  // namespace
