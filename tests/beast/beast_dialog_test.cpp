// The beast's load, save and properties dialogs, driven by scripted input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "beast_test_util.h"
#include "platform/graphics.h"
#include "support/streams.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

using btest::add_group;

// The chooser lists ".." first and then the files by name, one per 15-pixel row from y = 24.
// A warning without buttons closes on a click anywhere.
constexpr const char* kSecondRow = "click 20 40\n";
const std::string kCancel = vtest::click_widget("Cancel");
const std::string kExtra = vtest::click_widget("New Beast");
constexpr const char* kCloseWarning = "click 320 175\n";

/// Clicks (x, y) and types `text` there one key per poll, the pointer kept in place.
std::string type_at(int x, int y, const std::string& text) {
    std::string pos = std::to_string(x) + " " + std::to_string(y) + "\n";
    std::string script = "click " + pos;
    for (char c : text)
        script += std::string("key ") + (c == '\n' ? "\\n" : std::string(1, c)) + "\nmove " + pos;
    return script;
}

const char* kSmallBeast =
    "beastfile\nnum_neurons 2\nleft_motor 1\nn_design NGlyph DGlyph xywh 0 0 1 1 serial 5 "
    "endDGlyph label $Wheel Left\n endNGlyph end_n_design endbeast\n";

TEST(BeastDialog, LoadReadsTheChosenFile) {
    const std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/SMALL.BST", kSmallBeast);
    vtest::headless(kSecondRow);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    Beast b;
    EXPECT_EQ(b.win_load(1), 0);
    EXPECT_EQ(b.ncount, 2);
    EXPECT_EQ(b.left_motor, &b.brain[1]);
    ASSERT_NE(b.n_design, nullptr);
    EXPECT_STREQ(b.n_design->label, "$Wheel Left");
}

TEST(BeastDialog, NewBeastEmptiesAndCancelKeeps) {
    const std::string dir = vtest::temp_dir();
    vtest::headless(kExtra);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    Beast b;
    add_group(b, "a");
    b.glyph.add_point(0, 0, 1);
    b.bumper_length = 0.4f;
    EXPECT_EQ(b.win_load(0), 0);
    EXPECT_EQ(b.has_design(), 0);
    EXPECT_EQ(b.bumper_length, 0.1f);
    EXPECT_EQ(b.glyph.num_points, 1);  // a new beast keeps its body

    vtest::headless(kCancel);
    Beast kept;
    add_group(kept, "a");
    EXPECT_EQ(kept.win_load(0), 2);
    EXPECT_EQ(kept.has_design(), 1);
}

TEST(BeastDialog, UnreadableFileWarnsAndStartsOver) {
    const std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/BAD.BST", "beastfile wings endbeast\n");
    vtest::headless(std::string(kSecondRow) + "shot " + dir + "/warning.png\n" + kCloseWarning +
                    kCancel);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    Beast b;
    add_group(b, "a");
    vtest::stderr_of([&] { EXPECT_EQ(b.win_load(0), 2); });
    EXPECT_EQ(b.has_design(), 0);  // the failed read emptied it
    EXPECT_TRUE(std::filesystem::exists(dir + "/warning.png"));
}

TEST(BeastDialog, SaveWritesTheTypedNameWithItsEnding) {
    const std::string dir = vtest::temp_dir();
    vtest::headless(type_at(300, 8, "/SAVED\n"));
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    Beast b;
    add_group(b, "a", 2);
    EXPECT_EQ(b.win_save(0), 0);
    const std::string text = vtest::read_text(dir + "/SAVED.BST");
    EXPECT_EQ(text.rfind("beastfile\nboardo\n", 0), 0u);
    EXPECT_NE(text.find("num_neurons 0\n"), std::string::npos);
    EXPECT_NE(text.find("xyzreps 2 1 1"), std::string::npos);

    Beast back;
    EXPECT_EQ(back.read_file((dir + "/SAVED.BST").c_str(), 0), 0);
    EXPECT_EQ(back.has_design(), 1);
}

TEST(BeastDialog, SaveIntoMissingDirectoryWarnsAndStartsOver) {
    const std::string dir = vtest::temp_dir();
    vtest::headless(type_at(300, 8, "/NODIR/SAVED\n") + kCloseWarning + kCancel);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    Beast b;
    EXPECT_EQ(b.win_save(0), 2);
    EXPECT_FALSE(std::filesystem::exists(dir + "/NODIR"));
}

// ---------------------------------------------------------------------------------------------
// Properties. Rows are 16 pixels high from the top: nine board-object rows, "Glyph File:" at
// y 144, "Choose Glyph" at 160, and "Done" (20 high) at 176.

const std::string kChooseGlyph = vtest::click_widget("Choose Glyph");
const std::string kDone = vtest::click_widget("Done");
// A click where Done stands, made while a warning is up.
constexpr const char* kWhereDoneStands = "click 300 185\n";

TEST(BeastProps, RowsFollowTheBoardObjectRows) {
    vtest::headless("");
    Beast b;
    std::strcpy(b.glyph.from_file, "c:\\VORLAN\\BODY.GLY");
    GBoxList list;
    b.fill_gbox_list(list, 10, 20, 300, 16);
    std::vector<GBox*> widgets;  // newest first, so the last row leads the list
    for (GBox* w = list.list; w; w = w->next) widgets.insert(widgets.begin(), w);
    ASSERT_EQ(widgets.size(), 11u);
    EXPECT_STREQ(widgets[0]->label, "X: %s\xB0");
    EXPECT_STREQ(widgets[8]->label, "Display Class Label");
    auto* field = dynamic_cast<TextI*>(widgets[9]);
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->label, "Glyph File: %s\xB0");
    EXPECT_STREQ(field->data, "c:\\VORLAN\\BODY.GLY");
    auto* button = dynamic_cast<Button*>(widgets[10]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(dynamic_cast<TextI*>(widgets[10]), nullptr);
    EXPECT_STREQ(button->label, "Choose Glyph");
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(widgets[k]->x, 10) << k;
        EXPECT_EQ(widgets[k]->y, 20 + 16 * k) << k;
        EXPECT_EQ(widgets[k]->w, 300) << k;
        EXPECT_EQ(widgets[k]->h, 16) << k;
    }
    // Committing the field does not touch the drawing's name.
    field->set_data("typed");
    list.give_all_cr();
    EXPECT_STREQ(b.glyph.from_file, "c:\\VORLAN\\BODY.GLY");
    list.deallocate_gboxes();
}

TEST(BeastProps, ChooseGlyphReplacesTheBodyDrawing) {
    const std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/BODY.GLY", "glyphfile np 2 xyc 0 0 15 xyc 2 0 15 endglyph\n");
    vtest::headless(kChooseGlyph + kSecondRow + "shot " + dir + "/props.png\n" +
                    type_at(300, 8, "\b\b\b\b\b\b\b\b5") + kDone);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    Beast b;
    b.x = 1;
    b.win_props();
    ASSERT_EQ(b.glyph.num_points, 2);
    EXPECT_EQ(b.glyph.points[2], 2.0f);
    EXPECT_EQ(std::filesystem::path(b.glyph.from_file), std::filesystem::path(dir) / "BODY.GLY");
    EXPECT_STREQ(b.from_file, "");
    EXPECT_EQ(b.x, 5.0f);  // the board-object rows work as before
    // The dialog's screen: blue with the light blue double border, the new name shown.
    EXPECT_EQ(gfx::page_pixel(0, 320, 300), BLUE);
    EXPECT_EQ(gfx::page_pixel(0, 0, 349), LIGHTBLUE);
}

TEST(BeastProps, NotADrawingWarnsAndKeepsTheOldOne) {
    const std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/JUNK.GLY", "beastfile endbeast\n");
    // The first click on Done lands in the warning, which holds the pointer, and does nothing.
    auto& script = vtest::headless(kChooseGlyph + kSecondRow + kWhereDoneStands +
                                   vtest::click_widget("OK - Revert to Original") + kDone);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    Beast b;
    b.glyph.add_point(0, 0, 4);
    std::strcpy(b.glyph.from_file, "OLD.GLY");
    b.win_props();
    EXPECT_TRUE(script.script_done());
    EXPECT_EQ(b.glyph.num_points, 1);
    EXPECT_STREQ(b.glyph.from_file, "OLD.GLY");
}

TEST(BeastProps, CancelledChooserChangesNothing) {
    const std::string dir = vtest::temp_dir();
    vtest::headless(kChooseGlyph + kCancel + kDone);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    Beast b;
    b.glyph.add_point(0, 0, 4);
    b.win_props();
    EXPECT_EQ(b.glyph.num_points, 1);
}

TEST(BeastProps, TheGlyphFieldPointsToTheButton) {
    const std::string dir = vtest::temp_dir();
    // A name typed into the field and entered brings the warning (which holds the pointer and
    // so swallows the first click on Done); the field then shows the drawing's name again and
    // no longer takes keys.
    auto& script = vtest::headless(type_at(300, 150, "X.GLY\n") + "shot " + dir + "/field.png\n" +
                                   kWhereDoneStands + vtest::click_widget("OK") +
                                   "move 300 300\nkey xyz\n" + kDone);
    Beast b;
    std::strcpy(b.glyph.from_file, "BODY.GLY");
    b.glyph.add_point(0, 0, 4);
    b.win_props();
    EXPECT_TRUE(script.script_done());
    EXPECT_STREQ(b.glyph.from_file, "BODY.GLY");
    EXPECT_EQ(b.glyph.num_points, 1);
    EXPECT_TRUE(std::filesystem::exists(dir + "/field.png"));
}

TEST(BeastProps, F1ShowsTheBeastHelpPage) {
    const std::string dir = vtest::temp_dir();
    std::filesystem::create_directories(dir + "/help");
    vtest::write_text(dir + "/help/beast", "Beasts\n");
    std::strcpy(maindir, dir.c_str());
    help_stack[0][0] = '\0';
    Beast b;
    vtest::headless(std::string("move 300 300\next F1\nkey \\x20\n") + kDone);
    b.win_props();
    EXPECT_STREQ(help_stack[0], "beast");
    maindir[0] = '\0';
}

}  // namespace
