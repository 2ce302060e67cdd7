// BoardGlyph on screen: the plain view with jaws, the drawing editor's view, and the load and
// save dialogs driven by scripted input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>

#include "boardo/boardo.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

/// Headless graphics, the viewport on the whole screen and a canvas whose pixel (0, 0) is the
/// world origin at `scale` pixels per unit.
Canvas fresh_screen(float scale, float wx = 0.0f, float wy = 0.0f) {
    vtest::headless("");
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    Canvas can;
    can.set(0, 0, 640, 350);
    can.scale = scale;
    can.wx = wx;
    can.wy = wy;
    return can;
}

int px(int x, int y) {
    return gfx::page_pixel(0, x, y);
}

/// Whether colour `c` is within one pixel of (x, y) (end points are truncated).
bool color_near(int x, int y, int c) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (px(x + dx, y + dy) == c) return true;
    return false;
}

int lit_pixels() {
    int n = 0;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) n += px(x, y) != 0;
    return n;
}

BoardGlyph two_segs(int first_color = 15) {
    BoardGlyph g;
    g.add_point(0, 0, 15);
    g.add_point(1, 0, first_color);
    g.add_point(1, 1, -1);
    g.add_point(2, 1, 4);
    return g;
}

TEST(BoardGlyphDraw, LinesInTheirColoursAndNoPenUpMoves) {
    Canvas can = fresh_screen(10);
    BoardGlyph g = two_segs();
    g.add_point(3, 2, -2);
    g.draw(can, 5, 5, 0.0, 13, -1.0f);
    EXPECT_EQ(px(50, 50), 15);
    EXPECT_EQ(px(55, 50), 15);
    EXPECT_EQ(px(60, 55), 0);  // the pen-up move from (1,0) to (1,1) is not drawn
    EXPECT_EQ(px(65, 60), 4);
    EXPECT_EQ(px(75, 65), 13);  // default colour for code -2
    EXPECT_EQ(px(30, 30), 0);
}

TEST(BoardGlyphDraw, PlacementTurnsClockwiseOnScreen) {
    Canvas can = fresh_screen(10);
    BoardGlyph g;
    g.add_point(0, 0, 15);
    g.add_point(3, 0, 12);
    g.draw(can, 10, 10, std::numbers::pi / 2, 15, -1.0f);
    // The line along +x now points down the screen from (100, 100).
    EXPECT_EQ(px(100, 120), 12);
    EXPECT_EQ(px(120, 100), 0);
}

TEST(BoardGlyphDraw, FewerThanTwoPointsDrawNothingNotEvenJaws) {
    Canvas can = fresh_screen(100);
    BoardGlyph one;
    one.add_point(1, 1, 15);
    one.draw(can, 1, 1, 0.0, 15, 1.0f);
    BoardGlyph().draw(can, 1, 1, 0.0, 15, 0.0f);
    EXPECT_EQ(lit_pixels(), 0);
}

TEST(BoardGlyphDraw, JawsClosedAtOneAndOpenAtZero) {
    // 500 pixels per unit with the jaw hinge (x = 1) at pixel 50 and y = 0 at pixel 175.
    auto jaw_pixel = [](float x, float y, int& pxx, int& pyy) {
        pxx = static_cast<int>((x - 0.9f) * 500);
        pyy = static_cast<int>((y + 0.35f) * 500);
    };
    BoardGlyph body;  // a body far from the jaws
    body.add_point(-0.8f, 0, 15);
    body.add_point(-0.7f, 0, 15);

    struct Case {
        float level;
        float upper_tip_y;    // jaw point 3 (1.1, 0.2) moves out by 0.1 * (1 - level)
        float upper_front_y;  // jaw point 2 (1.2, 0.01) moves out by 0.2 * (1 - level)
    } cases[] = {{1.0f, 0.2f, 0.01f}, {0.0f, 0.3f, 0.21f}, {0.5f, 0.25f, 0.11f}};
    for (const Case& c : cases) {
        Canvas can = fresh_screen(500, 0.9f, -0.35f);
        body.draw(can, 0, 0, 0.0, 14, c.level);
        int x, y;
        jaw_pixel(1.1f, c.upper_tip_y, x, y);
        EXPECT_TRUE(color_near(x, y, 14)) << "level " << c.level;
        jaw_pixel(1.2f, c.upper_front_y, x, y);
        EXPECT_TRUE(color_near(x, y, 14)) << "level " << c.level;
        jaw_pixel(1.1f, -c.upper_tip_y, x, y);  // the lower jaw mirrors the upper one
        EXPECT_TRUE(color_near(x, y, 14)) << "level " << c.level;
        jaw_pixel(1.1f, c.upper_tip_y + 0.04f, x, y);  // and nothing beyond the tip
        EXPECT_FALSE(color_near(x, y, 14)) << "level " << c.level;
    }
    // A negative level means no jaws at all.
    Canvas can = fresh_screen(500, 0.9f, -0.35f);
    body.draw(can, 0, 0, 0.0, 14, -1.0f);
    int x, y;
    jaw_pixel(1.1f, 0.2f, x, y);
    EXPECT_FALSE(color_near(x, y, 14));
}

// ---------------------------------------------------------------------------------------------
// The editor's view

TEST(BoardGlyphDraw2, PenUpMovesShownDottedGreenOnlyWhenAsked) {
    BoardGlyph g = two_segs(1);
    auto green_on_pen_up = [] {
        int n = 0;
        for (int y = 50; y <= 60; ++y) n += px(60, y) == GREEN;
        return n;
    };
    Canvas can = fresh_screen(10);
    g.draw2(can, 5, 5, 0.0, 15, 0, -1, -1, -1, COPY_PUT);
    EXPECT_EQ(green_on_pen_up(), 0);
    EXPECT_EQ(px(55, 50), 1);
    EXPECT_EQ(px(65, 60), 4);

    can = fresh_screen(10);
    g.draw2(can, 5, 5, 0.0, 15, 1, -1, -1, -1, COPY_PUT);
    int green = green_on_pen_up();
    EXPECT_GT(green, 2);
    EXPECT_LT(green, 11);  // dotted, not solid
}

TEST(BoardGlyphDraw2, HighlightedSegmentInComplementPenUpStaysGreen) {
    BoardGlyph g = two_segs(1);
    Canvas can = fresh_screen(10);
    g.draw2(can, 5, 5, 0.0, 15, 1, 1, -1, -1, COPY_PUT);
    EXPECT_EQ(px(55, 50), 1);                // segment 0 as it is
    EXPECT_EQ(px(65, 60), 15 - 4);           // segment 1 highlighted
    EXPECT_TRUE(color_near(60, 55, GREEN));  // its pen-up start move stays green

    can = fresh_screen(10);
    g.draw2(can, 5, 5, 0.0, 15, 0, 0, -1, -1, COPY_PUT);
    EXPECT_EQ(px(55, 50), 15 - 1);
    EXPECT_EQ(px(65, 60), 4);
}

TEST(BoardGlyphDraw2, HighlightedPointGetsItsLineAndACircle) {
    BoardGlyph g = two_segs(1);
    Canvas can = fresh_screen(10);
    set_random_state(1);  // the first marker colour is then 346 % 15 = 1
    g.draw2(can, 5, 5, 0.0, 15, 0, -1, 2, -1, COPY_PUT);
    // Point 2 ends a pen-up move: shown although pen-up moves are hidden, and circled.
    EXPECT_TRUE(color_near(60, 55, GREEN));
    EXPECT_EQ(px(55, 50), 1);            // the other lines as they are
    EXPECT_EQ(px(68, 60), 4);            // the red line is drawn after the circle, over it
    EXPECT_TRUE(color_near(55, 60, 1));  // the circle of radius 5 in the marker colour

    can = fresh_screen(10);
    set_random_state(1);
    g.draw2(can, 5, 5, 0.0, 15, 0, -1, 0, -1, COPY_PUT);
    EXPECT_TRUE(color_near(44, 50, 1));  // point 0: radius 6
    EXPECT_EQ(px(55, 50), 1);            // its line keeps its colour (no line ends at point 0)
}

TEST(BoardGlyphDraw2, SingleSegmentAloneInWhite) {
    BoardGlyph g = two_segs(1);
    Canvas can = fresh_screen(10);
    g.draw2(can, 5, 5, 0.0, 15, 1, -1, -1, 1, COPY_PUT);
    EXPECT_EQ(px(65, 60), 15);
    EXPECT_EQ(px(55, 50), 0);
    EXPECT_FALSE(color_near(60, 55, GREEN));
}

TEST(BoardGlyphDraw2, ExclusiveOrTwiceRestoresTheScreen) {
    BoardGlyph g = two_segs(1);
    Canvas can = fresh_screen(10);
    g.draw2(can, 5, 5, 0.0, 15, 1, 0, -1, -1, XOR_PUT);
    EXPECT_GT(lit_pixels(), 20);
    g.draw2(can, 5, 5, 0.0, 15, 1, 0, -1, -1, XOR_PUT);
    EXPECT_EQ(lit_pixels(), 0);
    setwritemode(COPY_PUT);
    // An empty drawing still sets the write mode: drawing a line twice then restores.
    BoardGlyph().draw2(can, 0, 0, 0.0, 15, 0, -1, -1, -1, XOR_PUT);
    setcolor(15);
    line(0, 0, 10, 0);
    line(0, 0, 10, 0);
    EXPECT_EQ(lit_pixels(), 0);
    setwritemode(COPY_PUT);
}

// ---------------------------------------------------------------------------------------------
// Load and save dialogs. The chooser lists ".." first and then the files by name, one per
// 15-pixel row from y = 24; Cancel is at the bottom right and the extra button left of it.

/// Clicks (x, y) and types `text` there one key per poll, the pointer kept in place, so that
/// every key reaches the clicked field before the script moves on ('\n' is Enter).
std::string type_at(int x, int y, const std::string& text) {
    std::string pos = std::to_string(x) + " " + std::to_string(y) + "\n";
    std::string script = "click " + pos;
    for (char c : text)
        script += std::string("key ") + (c == '\n' ? "\\n" : std::string(1, c)) + "\nmove " + pos;
    return script;
}

constexpr const char* kSecondRow = "click 20 40\n";
const std::string kCancel = vtest::click_widget("Cancel");
const std::string kExtra = vtest::click_widget("New Drawing");
constexpr const char* kCloseWarning = "click 320 175\n";

TEST(BoardGlyphDialog, LoadReadsTheChosenFile) {
    std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/SHAPE.GLY", "glyphfile np 2 xyc 1 2 3 xyc 4 5 6 endglyph\n");
    vtest::headless(kSecondRow);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    BoardGlyph g = two_segs();
    EXPECT_EQ(g.win_load(), 0);
    ASSERT_EQ(g.num_points, 2);
    EXPECT_EQ(g.points[3], 5.0f);
    EXPECT_EQ(std::filesystem::path(g.from_file), std::filesystem::path(dir) / "SHAPE.GLY");
}

TEST(BoardGlyphDialog, NewDrawingEmptiesAndCancelKeeps) {
    std::string dir = vtest::temp_dir();
    vtest::headless(kExtra);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    BoardGlyph g = two_segs();
    std::strcpy(g.from_file, "old.gly");
    EXPECT_EQ(g.win_load(), 0);
    EXPECT_EQ(g.num_points, 0);
    EXPECT_STREQ(g.from_file, "");

    vtest::headless(kCancel);
    BoardGlyph kept = two_segs();
    EXPECT_EQ(kept.win_load(), 2);
    EXPECT_EQ(kept.num_points, 4);
}

TEST(BoardGlyphDialog, UnreadableFileWarnsAndStartsOver) {
    std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/BAD.GLY", "glyphfile np 1 xyc 0 0 15 xyc 1 1 1 endglyph\n");
    vtest::headless(std::string(kSecondRow) + kCloseWarning + kCancel);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    BoardGlyph g = two_segs();
    EXPECT_EQ(g.win_load(), 2);
    EXPECT_EQ(g.num_points, 0);  // emptied before the read
}

TEST(BoardGlyphDialog, SaveWritesTheTypedNameWithItsEnding) {
    std::string dir = vtest::temp_dir();
    vtest::headless(type_at(300, 8, "/SAVED\n"));
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    BoardGlyph g = two_segs();
    EXPECT_EQ(g.win_save(0), 0);
    EXPECT_EQ(vtest::read_text(dir + "/SAVED.GLY"),
              "glyphfile\n"
              "np 4     xyc 0.000000 0.000000 15\n"
              "    xyc 1.000000 0.000000 15\n"
              "    xyc 1.000000 1.000000 -1\n"
              "    xyc 2.000000 1.000000 4\n"
              "endglyph\n");
    EXPECT_STREQ(g.from_file, "");
}

TEST(BoardGlyphDialog, SaveIntoMissingDirectoryWarnsAndStartsOver) {
    std::string dir = vtest::temp_dir();
    vtest::headless(type_at(300, 8, "/NODIR/SAVED\n") + kCloseWarning + kCancel);
    std::strcpy(dirpop.load_dir_name, dir.c_str());
    BoardGlyph g = two_segs();
    EXPECT_EQ(g.win_save(0), 2);
    EXPECT_FALSE(std::filesystem::exists(dir + "/NODIR"));
}

}  // namespace
