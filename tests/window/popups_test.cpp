// The warning pop-up and the colour chooser, driven by scripted clicks and keys.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "screen_check.h"
#include "support/test_support.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

// The warning box: 300 x 70 centred, buttons 27 high on a row at wy + 70.
constexpr int WX = (639 - 300) / 2;  // 169
constexpr int WY = (349 - 70) / 2;   // 139
// 139 + 70 + 10 = 219, which is 10 pixels into the 27 high button row, so a click at this height
// hits a button whenever its x does.
constexpr int BUTTON_Y = WY + 70 + 10;

// A null label leaves that button out and the others widen to fill the row. `expected` is the
// position in the argument list, not on the screen: with "Save", nullptr, "Quit" the right-hand
// button is the second one drawn but returns 3.
struct WarnCase {
    const char* name;
    const char *b1, *b2, *b3;
    int click_x;
    int expected;
};

TEST(WarnPop, ReturnsTheArgumentNumberOfTheButtonReleasedOn) {
    const WarnCase cases[] = {
        {"three, middle", "Yes", "No", "Maybe", 300, 2},
        {"three, left", "Yes", "No", "Maybe", 180, 1},
        {"three, right", "Yes", "No", "Maybe", 450, 3},
        {"first and third, right-hand", "Save", nullptr, "Quit", 400, 3},
        {"first and third, left-hand", "Save", nullptr, "Quit", 200, 1},
        {"third only", nullptr, nullptr, "Only", 300, 3},
    };
    for (const auto& k : cases) {
        auto& b = vtest::headless("click " + std::to_string(k.click_x) + " " +
                                  std::to_string(BUTTON_Y) + "\n");
        EXPECT_EQ(warnpop.popup("Question", nullptr, nullptr, k.b1, k.b2, k.b3), k.expected)
            << k.name;
        // Also proves that the pop-up played the click itself and did not return early with steps
        // left over.
        EXPECT_TRUE(b.script_done()) << k.name;
    }
}

TEST(WarnPop, ClickBesideTheButtonsKeepsWaiting) {
    // a click on the text area, keys, then a press on button 1 (172..318) released on
    // button 2 (319..465)
    auto& b =
        vtest::headless("click 300 150\nkey \\r b\npress 1\nmove 180 " + std::to_string(BUTTON_Y) +
                        "\nmove 400 " + std::to_string(BUTTON_Y) + "\nrelease 1\n");
    // The mouse button stays down from x 180 to x 400, so 2 shows that the place of the release
    // decides, not a button passed over on the way.
    EXPECT_EQ(warnpop.popup("Sure?", nullptr, nullptr, "Yes", "No"), 2);
    EXPECT_TRUE(b.script_done());
}

TEST(WarnPop, NoButtonsClosesOnAReleaseAfterTheOpeningClick) {
    // The button that opened the pop-up is still down at entry: its release does not count.
    auto& b = vtest::headless("press 1\nmove 200 160\nrelease 1\nclick 250 170\n");
    EXPECT_EQ(warnpop.popup("Just so you know"), 0);
    // Had the first release closed the box, the second click would still be waiting in the script
    // and this would fail.
    EXPECT_TRUE(b.script_done());
}

TEST(WarnPop, DrawsYellowBoxLinesAndConfinesTheMouse) {
    // The click at 300 ends the pop-up; the move to 0, 0 is there for the mouse_pos call at the
    // end, which must report it held at the box's corner.
    vtest::headless("click 300 " + std::to_string(BUTTON_Y) + "\nmove 0 0\n");
    warnpop.popup("first line", "second", "third", "OK");
    EXPECT_EQ(wtest::px(WX, WY), BLACK);
    EXPECT_EQ(wtest::px(WX + 1, WY + 1), YELLOW);
    EXPECT_EQ(wtest::px(WX + 2, WY + 50), BLACK);  // inner frame
    EXPECT_EQ(wtest::px(WX + 300, WY + 100), BLACK);
    EXPECT_EQ(wtest::px(WX + 150, WY + 99), YELLOW);  // box grown to 100 for the buttons
    EXPECT_TRUE(wtest::shows_text(WX + 10, WY + 15 + 5, "first line", BLACK));
    EXPECT_TRUE(wtest::shows_text(WX + 10, WY + 30 + 5, "second", BLACK));
    EXPECT_TRUE(wtest::shows_text(WX + 10, WY + 45 + 5, "third", BLACK));
    // one button fills the row: 294 wide from wx + 3, caption centred
    EXPECT_EQ(wtest::px(WX + 3, WY + 70), WHITE);
    // Centre of the button less half the caption: 147 is half of 294 and 8 half of two 8 pixel
    // letters; 13 is half of 27 and 4 half the letter height.
    EXPECT_TRUE(wtest::shows_text(WX + 3 + 147 - 8, WY + 70 + 13 - 4, "OK", BLACK));
    int x = 0, y = 0, m = 0;
    mouse_pos(&x, &y, &m);  // the range is left on the box
    EXPECT_EQ(x, WX);
    EXPECT_EQ(y, WY);
}

TEST(WarnPop, WithoutButtonsTheBoxStays70High) {
    vtest::headless("click 300 180\n");
    warnpop.popup("short");
    EXPECT_EQ(wtest::px(WX + 150, WY + 70), BLACK);
    EXPECT_EQ(wtest::px(WX + 150, WY + 71), BLACK);  // nothing drawn below
    EXPECT_EQ(wtest::px(WX + 150, WY + 67), YELLOW);
}

TEST(WarnPop, LongLinesAreShortenedInTheMiddleToStayInTheBox) {
    const std::string deep = "/home/someone/work/vorlan/install/a/deep/tree/VORLAN/HELP/main";
    const struct {
        std::string line;
        // A longer line keeps 16 characters at each end around "...", 16 + 3 + 16 = 35. The 37
        // character case thus ends in 15 y and the z, while exactly 35 characters stay whole.
        std::string shown;  // what the box shows: 280 pixels, 35 characters at most
    } cases[] = {
        {"The help file is not available", "The help file is not available"},
        {std::string(35, 'x'), std::string(35, 'x')},
        {std::string(36, 'y') + "z", std::string(16, 'y') + "..." + std::string(15, 'y') + "z"},
        {deep, deep.substr(0, 16) + "..." + deep.substr(deep.size() - 16)},
        {std::string(5000, 'w') + "/END",
         std::string(16, 'w') + "..." + std::string(12, 'w') + "/END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        // Checks the table itself, so that a wrongly written expectation can't pass for a line
        // that fits.
        ASSERT_LE(c.shown.size(), 35u);
        vtest::headless("click 300 180\n");
        setactivepage(0);
        // The whole screen is painted blue first, a colour the box doesn't use, so that a stray
        // pixel outside the box shows up below.
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        setfillstyle(SOLID_FILL, BLUE);
        bar(0, 0, getmaxx(), getmaxy());
        warnpop.popup("Unable to read the file", c.line.c_str(), "(Not a Scenario file?)");
        EXPECT_TRUE(wtest::shows_text(WX + 10, WY + 30 + 5, c.shown, BLACK));
        EXPECT_TRUE(wtest::shows_text(WX + 10, WY + 15 + 5, "Unable to read the file", BLACK));
        // Nothing is drawn beside the box, and its right-hand frame is whole.
        int outside = 0;
        // The box's last column and row, WX + 300 and WY + 70, belong to it, hence the strict
        // comparisons. Pixels are counted so that a spill gives one failure, not thousands.
        for (int y = 0; y <= getmaxy(); ++y)
            for (int x = 0; x <= getmaxx(); ++x)
                if ((x < WX || x > WX + 300 || y < WY || y > WY + 70) && wtest::px(x, y) != BLUE)
                    ++outside;
        EXPECT_EQ(outside, 0);
        // Text starts at WX + 10, so 35 characters end at WX + 289. A 36th would reach WX + 297,
        // the column next to the inner frame.
        for (int y = WY + 3; y <= WY + 67; ++y) {
            EXPECT_EQ(wtest::px(WX + 298, y), BLACK) << y;
            EXPECT_EQ(wtest::px(WX + 297, y), YELLOW) << y;
        }
    }
}

// Colour chooser: 18 cells of (639 - 10) / 18 = 34 pixels from x = 5.
constexpr int CW = 34;
// The middle of a cell, away from its borders: cell 2 gives 5 + 68 + 17 = 90.
int cell_x(int cell) {
    return 5 + cell * CW + CW / 2;
}

TEST(ColorPop, ClickOnACellReturnsItsCode) {
    // Cells 0 to 15 return their own number; the last two, labelled "Clear" and "Default", return
    // -1 and -2.
    const std::pair<int, int> cases[] = {{0, 0}, {7, 7}, {15, 15}, {16, -1}, {17, -2}};
    for (const auto& [cell, code] : cases) {
        vtest::headless("click " + std::to_string(cell_x(cell)) + " 150\n");
        EXPECT_EQ(colorpop.choose_color(4), code) << "cell " << cell;
    }
}

TEST(ColorPop, PointerBeyondTheStripIsConfinedToTheLastCell) {
    // The strip ends at 5 + 18 * 34 = 617, so x 639 lies to the right of it.
    vtest::headless("click 639 349\n");
    EXPECT_EQ(colorpop.choose_color(0), -2);
}

TEST(ColorPop, KeyChoosesTheCellUnderThePointer) {
    vtest::headless("move " + std::to_string(cell_x(2)) + " 120\nkey x\n");
    EXPECT_EQ(colorpop.choose_color(0), 2);
}

TEST(ColorPop, CurrentColourDrawnTallerWithLabels) {
    // This click on cell 0 only ends the chooser; the checks read the picture it leaves on the
    // screen.
    vtest::headless("click 20 150\n");
    colorpop.choose_color(-1);
    const int clear_x = 5 + 16 * CW;
    EXPECT_EQ(wtest::px(clear_x + 10, 95), LIGHTBLUE);  // the taller cell's outline
    EXPECT_EQ(wtest::px(clear_x + 10, 97), BLACK);
    EXPECT_EQ(wtest::px(5 + 3 * CW + 10, 97), BLUE);  // other cells start at 100
    EXPECT_EQ(wtest::px(5 + 3 * CW + 10, 100), LIGHTBLUE);
    EXPECT_EQ(wtest::px(5 + 3 * CW + 10, 150), CYAN);  // colour 3 fills its cell
    EXPECT_TRUE(wtest::shows_text(100, 85, "Click on a color", LIGHTGRAY));
    const char* clear = "Clear";
    // The letters run downwards, 8 pixels apart, since "Clear" written across would need 40 pixels
    // and a cell has 34.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(
            wtest::shows_text(clear_x + 3, 105 + 8 * i, std::string(1, clear[i]), LIGHTGRAY));
    const char* def = "Default";
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(
            wtest::shows_text(5 + 17 * CW + 3, 105 + 8 * i, std::string(1, def[i]), LIGHTGRAY));
    EXPECT_EQ(getvisualpage(), 0);
}

TEST(ColorPop, DefaultAndPaletteCurrentCells) {
    vtest::headless("click 20 150\n");
    colorpop.choose_color(-2);
    EXPECT_EQ(wtest::px(5 + 17 * CW + 10, 95), LIGHTBLUE);
    // With -2 current, cell 16 is back to normal height and the background shows above it at y 97.
    EXPECT_EQ(wtest::px(5 + 16 * CW + 10, 97), BLUE);
    vtest::headless("click 20 150\n");
    colorpop.choose_color(12);
    // The colour fills the added height too: y 97 is above the top of an ordinary cell.
    EXPECT_EQ(wtest::px(5 + 12 * CW + 10, 97), LIGHTRED);
}

}  // namespace
