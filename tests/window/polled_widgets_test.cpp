// Scripted clicks that find a widget by its caption on the screen that is polling.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/test_support.h"
#include "window/mouse.h"
#include "window/polled_widgets.h"
#include "window/window.h"

namespace {

TEST(PolledWidgets, CaptionLeavesOutTheFieldFormatAndEndMark) {
    const struct {
        const char* label;
        const char* caption;
    } cases[] = {
        {"Load...", "Load..."},      {"Grid: %s\xB0", "Grid:"}, {"Scale", "Scale"},
        {"Scale: %s\xB0", "Scale:"}, {"Name %s  \xB0", "Name"}, {"", ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(polled_widgets::caption_of(k.label), k.caption) << k.label;
}

/// A panel of two buttons and a field, polled until a button is released on; returns the
/// button's label ("" when the script ran out).
struct Panel {
    Button first, second;
    FloatI field;
    GBoxList list;
    Panel() {
        list.start(&first, 10, 10, 100, 20, "Scale");
        list.under(&second, 100, 20, "Quit", 0, 0);
        list.under(&field, 100, 15, "Scale: %s\xB0", 0, 0);
        field.set_data("");
        list.draw();
    }
    std::string poll() {
        int old_mb = 0;
        for (;;) {
            int mx = 0, my = 0, mb = 0;
            mouse_pos(&mx, &my, &mb);
            const unsigned char c = kbhit() ? static_cast<unsigned char>(getch()) : 255;
            int redraw = 0;
            GBox* hit = list.process_mouse(mx, my, mb, c, &redraw);
            if (hit == &field) return "field";
            if (hit && old_mb && !mb && hit != &field) return hit->label;
            old_mb = mb;
        }
    }
    /// Polls until a release anywhere; the label of the button released on, else "".
    std::string poll_until_released() {
        int old_mb = 0;
        for (;;) {
            int mx = 0, my = 0, mb = 0;
            mouse_pos(&mx, &my, &mb);
            const unsigned char c = kbhit() ? static_cast<unsigned char>(getch()) : 255;
            int redraw = 0;
            GBox* hit = list.process_mouse(mx, my, mb, c, &redraw);
            if (old_mb && !mb) return hit ? hit->label : "";
            old_mb = mb;
        }
    }
};

TEST(PolledWidgets, WidgetStepClicksTheCentreOfTheNamedWidget) {
    for (const char* caption : {"Scale", "Quit"}) {
        auto& b = vtest::headless(vtest::click_widget(caption));
        Panel panel;
        EXPECT_EQ(panel.poll(), caption);
        EXPECT_TRUE(b.script_done());
        EXPECT_EQ(b.mouse_x(), 60);
    }
}

TEST(PolledWidgets, FieldIsFoundByTheTextBeforeItsValue) {
    auto& b = vtest::headless(vtest::click_widget("Scale:") + "key 2.5\\n\n");
    Panel panel;
    EXPECT_EQ(panel.poll(), "field");
    EXPECT_FLOAT_EQ(panel.field.get_value(), 2.5f);
    EXPECT_EQ(b.mouse_y(), 50 + 7);  // third row of 20, 20, 15
}

TEST(PolledWidgets, ClickAfterAScreenChangeReachesTheNewScreen) {
    // The panel's Quit opens a warning with its own Quit: the second step must reach the
    // warning, not the panel behind it.
    auto& b = vtest::headless(vtest::click_widget("Quit") + vtest::click_widget("Cancel"));
    Panel panel;
    ASSERT_EQ(panel.poll(), "Quit");
    EXPECT_EQ(warnpop.popup("Really?", nullptr, nullptr, "Quit", "Cancel"), 2);
    EXPECT_TRUE(b.script_done());
}

TEST(PolledWidgets, NamedPlaceIsClickedWhileItLivesAndAWidgetComesFirst) {
    const struct {
        const char* name;
        const char* caption;
        int x, y;
    } cases[] = {
        {"place", "[Done]", 500 + 24, 330 + 4},  // centre of 48 x 8 at (500, 330)
        {"widget_of_the_same_caption", "Quit", 60, 40},
    };
    for (const auto& k : cases) {
        auto& b = vtest::headless(vtest::click_widget(k.caption));
        Panel panel;
        polled_widgets::NamedPlace done("[Done]", 500, 330, 48, 8);
        polled_widgets::NamedPlace quit("Quit", 500, 300, 48, 8);
        // Polls until the click has been made; the panel sees it only on its own widgets.
        const std::string chosen = panel.poll_until_released();
        EXPECT_EQ(b.mouse_x(), k.x) << k.name;
        EXPECT_EQ(b.mouse_y(), k.y) << k.name;
        EXPECT_EQ(chosen, std::string(k.caption) == "Quit" ? "Quit" : "") << k.name;
    }
    // Gone with its owner.
    vtest::headless("wait 1\n" + vtest::click_widget("[Done]"));
    Panel panel;
    try {
        panel.poll();
        FAIL() << "the place outlived its owner";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no widget \"[Done]\""), std::string::npos)
            << e.what();
    }
}

TEST(PolledWidgets, UnknownCaptionFailsNamingTheLine) {
    vtest::headless("wait 1\n" + vtest::click_widget("Nowhere"));
    Panel panel;
    try {
        panel.poll();
        FAIL() << "no error for a missing widget";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 2: no widget \"Nowhere\""), std::string::npos)
            << e.what();
    }
}

TEST(PolledWidgets, DestroyedWidgetsAreForgotten) {
    {
        vtest::headless("wait 1\n");
        Panel panel;
        int mx, my, mb;
        mouse_pos(&mx, &my, &mb);
        int redraw = 0;
        panel.list.process_mouse(mx, my, mb, 255, &redraw);
        EXPECT_NE(polled_widgets::find("Quit"), nullptr);
    }
    EXPECT_EQ(polled_widgets::find("Quit"), nullptr);
}

}  // namespace
