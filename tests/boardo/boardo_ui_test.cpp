// BoardO on screen and its properties dialog, driven by scripted input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "boardo/boardo.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

int px(int x, int y) {
    return gfx::page_pixel(0, x, y);
}

int count_color(int c) {
    int n = 0;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) n += px(x, y) == c;
    return n;
}

Canvas fresh_screen(float scale) {
    vtest::headless("");
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    Canvas can;
    can.set(0, 0, 640, 350);
    can.scale = scale;
    return can;
}

/// An object at (20, 10) whose drawing is one line from (0, 0) to (2, 0) in the default
/// colour.
void make_stick(BoardO& bo) {
    bo.x = 20;
    bo.y = 10;
    bo.default_color = 14;
    bo.glyph.add_point(0, 0, 15);
    bo.glyph.add_point(2, 0, -2);
}

TEST(BoardODraw, DrawsItsDrawingAtItsPlaceAndHeading) {
    Canvas can = fresh_screen(10);
    BoardO bo;
    make_stick(bo);
    bo.heading = std::numbers::pi / 2;
    DispFlags flags;
    bo.draw(can, flags);
    EXPECT_EQ(px(200, 110), 14);  // turned to point down the screen from (200, 100)
    EXPECT_EQ(px(210, 100), 0);
    EXPECT_EQ(count_color(RED), 0);  // circles are off by default
}

TEST(BoardODraw, CollisionCircleOnlyWhenShownAndCollidable) {
    struct Case {
        int show_circles, can_collide, hide_it;
        bool stick, circle;
    } cases[] = {
        {1, 1, 0, true, true},
        {0, 1, 0, true, false},
        {1, 0, 0, true, false},
        {1, 1, 1, false, false},  // hidden: nothing at all
    };
    for (const Case& c : cases) {
        Canvas can = fresh_screen(10);
        BoardO bo;
        make_stick(bo);
        bo.radi = 2.5f;
        bo.can_collide = c.can_collide;
        bo.hide_it = c.hide_it;
        DispFlags flags;
        flags.show_circles = c.show_circles;
        bo.draw(can, flags);
        EXPECT_EQ(px(205, 100) == 14, c.stick);
        // Radius 2.5 units at 10 pixels per unit: 25 pixels left of the centre.
        EXPECT_EQ(px(175, 100) == RED, c.circle);
        EXPECT_EQ(count_color(RED) > 0, c.circle);
    }
}

TEST(BoardODraw, AbsurdRadiusDrawsNoCircleOnScreen) {
    for (float radi : {1e30f, -5.0f, NAN, INFINITY}) {
        Canvas can = fresh_screen(10);
        BoardO bo;
        make_stick(bo);
        bo.radi = radi;
        DispFlags flags;
        flags.show_circles = 1;
        bo.draw(can, flags);
        EXPECT_EQ(count_color(RED), 0) << radi;
        EXPECT_EQ(px(205, 100), 14) << radi;
    }
}

TEST(BoardODraw, NoDrawingNoCircle) {
    Canvas can = fresh_screen(10);
    BoardO bo;
    bo.glyph.add_point(0, 0, 15);  // a single point draws nothing
    DispFlags flags;
    flags.show_circles = 1;
    bo.draw(can, flags);
    EXPECT_EQ(count_color(RED), 0);
}

// ---------------------------------------------------------------------------------------------
// Properties

struct Row {
    const char* label;
    const char* text;  // the field's text, or nullptr for a check box
};

TEST(BoardOProps, FillGboxListRowsInOrderBoundToMembers) {
    vtest::headless("");
    BoardO bo;
    bo.x = 1.5f;
    bo.heading = 0.25;
    bo.hide_it = 1;
    bo.default_color = 7;
    GBoxList list;
    bo.fill_gbox_list(list, 10, 20, 300, 16);

    const Row rows[] = {{"X: %s\xB0", "1.500000"},
                        {"Y: %s\xB0", "0.000000"},
                        {"Can Collide", nullptr},
                        {"Hide It", nullptr},
                        {"Dammage: %s\xB0", "1.000000"},
                        {"Armor: %s\xB0", "0.000000"},
                        {"Heading: %s (radians)\xB0", "0.250000"},
                        {"Default Color: %s\xB0", "7"},
                        {"Display Class Label", nullptr}};
    std::vector<GBox*> widgets;  // newest first, so the last row leads the list
    for (GBox* w = list.list; w; w = w->next) widgets.insert(widgets.begin(), w);
    ASSERT_EQ(widgets.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        GBox* w = widgets[k];
        EXPECT_STREQ(w->label, rows[k].label) << k;
        EXPECT_EQ(w->x, 10) << k;
        EXPECT_EQ(w->y, 20 + 16 * k) << k;
        EXPECT_EQ(w->w, 300) << k;
        EXPECT_EQ(w->h, 16) << k;
        if (rows[k].text) {
            auto* field = dynamic_cast<TextI*>(w);
            ASSERT_NE(field, nullptr) << k;
            EXPECT_STREQ(field->data, rows[k].text) << k;
        } else {
            EXPECT_NE(dynamic_cast<CheckBox*>(w), nullptr) << k;
        }
    }
    EXPECT_EQ(dynamic_cast<CheckBox*>(widgets[2])->state, 1);
    EXPECT_EQ(dynamic_cast<CheckBox*>(widgets[3])->state, 1);
    EXPECT_EQ(dynamic_cast<CheckBox*>(widgets[8])->state, 0);
    EXPECT_NE(dynamic_cast<DoubleI*>(widgets[6]), nullptr);
    EXPECT_NE(dynamic_cast<IntI*>(widgets[7]), nullptr);

    // Committing writes every member back.
    dynamic_cast<TextI*>(widgets[1])->set_data("-3.5");
    dynamic_cast<TextI*>(widgets[4])->set_data("0.125");
    dynamic_cast<TextI*>(widgets[5])->set_data("2");
    dynamic_cast<TextI*>(widgets[6])->set_data("-1.0625");
    dynamic_cast<TextI*>(widgets[7])->set_data("12");
    list.give_all_cr();
    EXPECT_EQ(bo.x, 1.5f);
    EXPECT_EQ(bo.y, -3.5f);
    EXPECT_EQ(bo.dammage, 0.125f);
    EXPECT_EQ(bo.armor, 2.0f);
    EXPECT_EQ(bo.heading, -1.0625);
    EXPECT_EQ(bo.default_color, 12);
    list.deallocate_gboxes();
}

/// Clicks (x, y) and types `text` there one key per poll, the pointer kept in place.
std::string type_at(int x, int y, const std::string& text) {
    std::string pos = std::to_string(x) + " " + std::to_string(y) + "\n";
    std::string script = "click " + pos;
    for (unsigned char c : text) {
        char key[8];
        std::snprintf(key, sizeof key, "\\x%02X", c);
        script += std::string("key ") + key + "\nmove " + pos;
    }
    return script;
}

// Rows are 16 pixels high from the top of the screen; Done lies under the ninth row.
const std::string kDone = vtest::click_widget("Done");

TEST(BoardOProps, DialogEditsFieldsAndCheckBoxes) {
    BoardO bo;
    bo.x = 4;
    vtest::headless(type_at(300, 8, std::string(8, '\b') + "12.5") +  // X
                    vtest::click_widget("Hide It") +
                    type_at(300, 104, std::string(8, '\b') + "3\n") +  // Heading, with Enter
                    kDone);
    bo.win_props();
    EXPECT_EQ(bo.x, 12.5f);
    EXPECT_EQ(bo.hide_it, 1);
    EXPECT_EQ(bo.heading, 3.0);
    EXPECT_EQ(bo.can_collide, 1);
    // The dialog's screen: blue with the light blue double border.
    EXPECT_EQ(px(320, 300), BLUE);
    EXPECT_EQ(px(0, 349), LIGHTBLUE);
    EXPECT_EQ(px(2, 300), LIGHTBLUE);
}

TEST(BoardOProps, F1ShowsTheBoardObjectHelpPage) {
    std::string dir = vtest::temp_dir();
    std::filesystem::create_directories(dir + "/help");
    vtest::write_text(dir + "/help/boardo", "Board objects\n");
    std::strcpy(maindir, dir.c_str());
    help_stack[0][0] = '\0';
    BoardO bo;
    // F1, then a space leaves the help page, then Done.
    vtest::headless(std::string("move 300 300\next F1\nkey \\x20\n") + kDone);
    bo.win_props();
    EXPECT_STREQ(help_stack[0], "boardo");
    maindir[0] = '\0';
}

TEST(BoardOProps, KeyOverDoneCloses) {
    BoardO bo;
    vtest::headless("move 300 150\nkey q\n");
    bo.win_props();  // returns: a key read with the pointer on Done counts as pressing it
    EXPECT_EQ(bo.x, 0.0f);
}

}  // namespace
