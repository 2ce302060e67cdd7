// The beast editor's view and keys: zoom with its limit, Home, the grid and its warning, the
// status line, the help keys, Quit with and without edits, and the menu's "Edit Beast".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "edit_beast_support.h"

namespace {

using namespace betest;
using menutest::Frame;
using menutest::pixel;

/// A beast with one single-neuron group whose box is (0, 0)-(1, 1).
void unit_group_at_origin(Beast& b) {
    auto* g = new NGlyph;
    g->x = 0.0f;
    g->y = 0.0f;
    b.n_design = g;
}

/// Bounding box of the white pixels of the drawing area above the status line.
struct Box {
    int left = 9999, top = 9999, right = -1, bottom = -1;
    int width() const { return right - left; }
};
Box white_box(const Frame& f) {
    Box b;
    for (int y = 3; y < 330; ++y) {
        for (int x = 3; x < 509; ++x) {
            if (pixel(f, x, y) != WHITE) continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

std::string keys(const std::string& name, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += "ext " + name + "\n";
    return s;
}

TEST(EditBeastView, ZoomStopsOnceTheScaleReachesEightyAndHomeShowsFortyUnitsAcross) {
    EditorRun ed;
    Beast b;
    unit_group_at_origin(b);
    // Grid off, so that only the group is white. 17 pixels a unit at first.
    EXPECT_FALSE(run_editor(ed, b, widget("Show Grid"), 1));
    Box box = white_box(menutest::copy_page(0));
    EXPECT_EQ(box.left, ORIGIN_X);
    EXPECT_EQ(box.top, ORIGIN_Y);
    EXPECT_EQ(box.width(), 17);

    // 17 x 1.5^4 = 86.06 is the last step: further Page Ups change nothing. The centre stays.
    EXPECT_FALSE(run_editor(ed, b, widget("Show Grid") + keys("PGUP", 7), 1));
    box = white_box(menutest::copy_page(0));
    EXPECT_NEAR(box.width(), 86, 1);
    EXPECT_NEAR(box.left, ORIGIN_X, 1);
    EXPECT_NEAR(box.top, ORIGIN_Y, 1);

    // Home after zooming and panning: 512 / 40 = 12 pixels a unit, the origin in the middle.
    EXPECT_FALSE(run_editor(
        ed, b,
        widget("Show Grid") + keys("PGUP", 2) + keys("LEFT", 1) + keys("DOWN", 2) + keys("HOME", 1),
        1));
    box = white_box(menutest::copy_page(0));
    EXPECT_EQ(box.width(), 12);
    EXPECT_EQ(box.left, ORIGIN_X);
    EXPECT_EQ(box.top, ORIGIN_Y);

    // Panning moves the view by a third of the area: the group moves 170 pixels right.
    EXPECT_FALSE(run_editor(ed, b, widget("Show Grid") + keys("LEFT", 1), 1));
    EXPECT_NEAR(white_box(menutest::copy_page(0)).left, ORIGIN_X + 170, 1);
    // The keypad centre brings the origin back.
    EXPECT_FALSE(run_editor(ed, b, widget("Show Grid") + keys("UP", 1) + keys("CENTER", 1), 1));
    EXPECT_EQ(white_box(menutest::copy_page(0)).top, ORIGIN_Y);
}

TEST(EditBeastView, GridTooDenseWarnsOnceAndUnticksShowGrid) {
    EditorRun ed;
    Beast b;
    // The first view: dots every 0.5 units and the status line with the spacing.
    EXPECT_FALSE(run_editor(ed, b, NEW_BEAST));
    Frame f = menutest::copy_page(0);
    EXPECT_EQ(pixel(f, ORIGIN_X, ORIGIN_Y), WHITE);
    EXPECT_EQ(pixel(f, ORIGIN_X + 8, ORIGIN_Y), WHITE);  // 0.5 x 17 = 8.5 pixels, truncated
    EXPECT_EQ(pixel(f, px(0.25), ORIGIN_Y), BLACK);
    EXPECT_TRUE(
        edtest::ink_at(f, 9, 336, "F1 for help.  Grid Space 0.500000   free memory", WHITE));

    // 17 / 1.5 = 11.3 pixels a unit still shows the grid; 7.6 would put the dots 3.8 apart.
    EXPECT_FALSE(run_editor(ed, b, keys("PGDN", 2) + edtest::WARN_ANY + keys("PGDN", 1), 1));
    ASSERT_EQ(ed.warnings.size(), 1u);
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 0, "Grid spaceing too"));
    EXPECT_TRUE(edtest::warning_line(ed.warnings[0], 1, "small to display,"));
    f = menutest::copy_page(0);
    EXPECT_EQ(white_box(f).right, -1) << "grid dots are still drawn";
    EXPECT_TRUE(edtest::ink_at(f, 9, 336, "F1 for help.  free memory", WHITE));
}

TEST(EditBeastView, LetterKeysAndF1OpenTheirHelpPages) {
    EditorRun ed;
    const std::string main_dir = vtest::temp_dir();
    std::snprintf(maindir, HOST_PATH_MAX, "%s", main_dir.c_str());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"b", "whisk"},  {"E", "eyes"}, {"p", "pain"},   {"J", "jaws"},  {"t", "fatigue"},
        {"w", "wheels"}, {"N", "nose"}, {"h", "hunger"}, {"i", "windi"}, {"S", "smell"}};
    std::filesystem::create_directory(main_dir + "/help");
    std::string script = NEW_BEAST;
    std::vector<std::string> want;
    for (const auto& [key, topic] : cases) {
        vtest::write_text(main_dir + "/help/" + topic, "TOPIC " + topic + "\n");
        script += "key " + key + "\n" + widget("[Done]");
        want.push_back(topic);
    }
    vtest::write_text(main_dir + "/help/ebeast", "TOPIC ebeast\n");
    // F1; and a letter while the grid field has the keyboard still opens its page.
    script += "ext F1\n" + widget("[Done]");
    want.push_back("ebeast");
    script += widget("Grid:") + "key e\n" + widget("[Done]");
    want.push_back("eyes");
    std::vector<std::string> seen;
    ed.on_screen = [&](const Frame& f) {
        for (const auto& [key, topic] : cases) {
            for (const std::string& t : {topic, std::string("ebeast")}) {
                if (menutest::text_at(f, 5, 12, ("TOPIC " + t).c_str(), LIGHTGREEN) &&
                    (seen.empty() || seen.back() != t))
                    seen.push_back(t);
            }
        }
    };
    Beast b;
    EXPECT_FALSE(run_editor(ed, b, script));
    EXPECT_EQ(seen, want);
    EXPECT_TRUE(ed.warnings.empty());
}

TEST(EditBeastView, QuitWithoutEditsAsksNothingAndCancelKeepsEditing) {
    EditorRun ed;
    Beast b;
    ASSERT_TRUE(run_editor(ed, b, std::string(NEW_BEAST) + pick(1.0, 1.0) + widget("Quit")));
    EXPECT_TRUE(ed.warnings.empty()) << "selecting is not an edit";

    EditorRun ed2;
    ASSERT_TRUE(run_editor(ed2, b,
                           std::string(NEW_BEAST) + new_group(0.0, 0.0) + widget("Quit") +
                               edtest::answer("Cancel") + new_group(2.0, 0.0) + widget("Quit") +
                               edtest::answer("Quit")));
    ASSERT_EQ(ed2.warnings.size(), 2u);
    for (const Frame& f : ed2.warnings) {
        EXPECT_TRUE(edtest::warning_line(f, 0, "The current Beast"));
        EXPECT_TRUE(edtest::warning_line(f, 1, "has been edited."));
        EXPECT_TRUE(edtest::warning_line(f, 2, "Quit anyway?"));
    }
    EXPECT_EQ(groups(b).size(), 2u);
    EXPECT_EQ(ed2.unsaved_at_warning, (std::vector<int>{1, 1}));
    EXPECT_EQ(unsaved_work, 0);
}

TEST(EditBeastView, MenuRunsTheEditorOnItsBeastAndEmptiesItAfterwards) {
    EditorRun ed;
    // Cancelling the chooser goes straight back to the menu; then a visit that places a group.
    const std::string quit_menu = widget("Quit");
    const std::string s = widget("Edit Beast") + CANCEL_CHOOSER + widget("Edit Beast") + NEW_BEAST +
                          new_group(0.0, 0.0) + widget("Quit") + edtest::answer("Quit") + quit_menu;
    std::size_t groups_while_editing = 0;
    ed.on_screen = [&](const Frame&) {
        groups_while_editing = std::max(groups_while_editing, groups(ebp_b).size());
    };
    ASSERT_TRUE(ed.run_screen(s, [] { main_loop(); }));
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_EQ(groups_while_editing, 1u);
    EXPECT_EQ(ebp_b.n_design, nullptr);
    EXPECT_EQ(ed.warnings.size(), 1u);  // only the Quit question
}

}  // namespace
