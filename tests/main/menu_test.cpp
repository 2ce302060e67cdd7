// The title screen and the mode menu, driven by scripted mouse and keys.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "main/app.h"
#include "menu_support.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/global.h"

namespace {

using menutest::Frame;
using menutest::pixel;
using menutest::text_at;

// Quit sits 5 pixels in from the bottom-right corner (the layout test clicks it there); the
// warning box is centred.
constexpr const char* CLICK_QUIT_AT_ITS_PLACE = "click 560 325\n";
const std::string CLICK_QUIT = vtest::click_widget("Quit");
const std::string CLICK_HELP_DONE = vtest::click_widget("[Done]");
constexpr int WARN_X = 169, WARN_Y = 139;

bool warning_shown(const Frame& f) {
    return pixel(f, WARN_X, WARN_Y) == BLACK && pixel(f, WARN_X + 1, WARN_Y + 1) == YELLOW;
}
bool help_shown(const Frame& f) {
    return text_at(f, 586, 336, "[Done]", YELLOW);
}
bool menu_shown(const Frame& f) {
    return text_at(f, 250, 60, "Choose a mode.", LIGHTGRAY) && pixel(f, 100, 120) == WHITE;
}

/// Runs the menu on `script`, keeping the first warning and help screens it polls on.
class Menu : public testing::Test {
  protected:
    void SetUp() override {
        std::snprintf(version, sizeof version, "%s", VORLAN_TITLE);
        unsaved_work = 0;
    }

    menutest::ProbeBackend& start(const std::string& script) {
        menutest::ProbeBackend& probe = menutest::start_probe(script);
        probe.on_read = [this] {
            const Frame now = menutest::copy_page(getvisualpage());
            if (warning_frame.empty() && warning_shown(now)) warning_frame = now;
            if (help_frame.empty() && help_shown(now)) help_frame = now;
        };
        return probe;
    }

    Frame warning_frame, help_frame;
};

TEST_F(Menu, QuitReturnsAndLeavesTheMenuDrawnAsLaidOut) {
    menutest::ProbeBackend& probe = start(CLICK_QUIT_AT_ITS_PLACE);
    main_loop();
    EXPECT_TRUE(probe.script_done());
    EXPECT_EQ(getvisualpage(), 0);
    EXPECT_EQ(getactivepage(), 0);
    const Frame f = menutest::copy_page(0);

    struct Dot {
        int x, y, color;
    };
    // Blue ground with two light-blue frames, at the border and 2 pixels in.
    for (const Dot d :
         {Dot{0, 0, LIGHTBLUE}, Dot{639, 349, LIGHTBLUE}, Dot{320, 0, LIGHTBLUE},
          Dot{0, 200, LIGHTBLUE}, Dot{1, 1, BLUE}, Dot{2, 2, LIGHTBLUE}, Dot{637, 347, LIGHTBLUE},
          Dot{3, 3, BLUE}, Dot{50, 50, BLUE}, Dot{620, 200, BLUE}}) {
        EXPECT_EQ(pixel(f, d.x, d.y), d.color) << "at " << d.x << "," << d.y;
    }

    struct ButtonCase {
        int x, y;
        const char* label;
    };
    for (const ButtonCase b :
         {ButtonCase{100, 100, "Edit Drawing"}, ButtonCase{250, 100, "Edit/Run Scenario"},
          ButtonCase{400, 100, "Edit Beast"}, ButtonCase{495, 305, "Quit"}}) {
        SCOPED_TRACE(b.label);
        // Raised look: white top-left edges, black bottom-right edges, grey face, 140 x 40.
        EXPECT_EQ(pixel(f, b.x, b.y + 20), WHITE);
        EXPECT_EQ(pixel(f, b.x + 70, b.y), WHITE);
        EXPECT_EQ(pixel(f, b.x + 139, b.y + 20), BLACK);
        EXPECT_EQ(pixel(f, b.x + 70, b.y + 39), BLACK);
        EXPECT_EQ(pixel(f, b.x + 2, b.y + 2), LIGHTGRAY);
        EXPECT_EQ(pixel(f, b.x - 1, b.y + 20), BLUE);
        EXPECT_EQ(pixel(f, b.x + 70, b.y - 1), BLUE);
        EXPECT_EQ(pixel(f, b.x + 70, b.y + 40), BLUE);
        const int len = static_cast<int>(std::strlen(b.label));
        EXPECT_TRUE(text_at(f, b.x + 70 - len * 4, b.y + 16, b.label, BLACK));
    }
    // The 10-pixel gaps between the mode buttons show the ground.
    EXPECT_EQ(pixel(f, 240, 120), BLUE);
    EXPECT_EQ(pixel(f, 249, 120), BLUE);
    EXPECT_EQ(pixel(f, 390, 120), BLUE);

    EXPECT_TRUE(text_at(f, 250, 60, "Choose a mode.", LIGHTGRAY));
    EXPECT_TRUE(text_at(f, 250, 72, "The F1 Key gets help.", LIGHTGRAY));
    EXPECT_TRUE(text_at(f, 5, 289, "Vorlan Version 0.5 Beta", LIGHTBLUE));

    long bytes = 0;
    char tail = 0;
    ASSERT_EQ(std::sscanf(main_banner, "Available memory: %ld%c", &bytes, &tail), 1) << main_banner;
    EXPECT_GT(bytes, 0);
    EXPECT_TRUE(text_at(f, 5, 337, main_banner, LIGHTBLUE));
}

struct InertCase {
    const char* name;
    const char* script;
};

class Inert : public Menu, public testing::WithParamInterface<InertCase> {};

// Each gesture must leave the menu polling: the script then runs out inside main_loop.
// A Quit would return normally; a mode or help would be caught showing its screen.
TEST_P(Inert, GestureDoesNothing) {
    start(GetParam().script);
    EXPECT_THROW(main_loop(), host::ScriptEnded);
    EXPECT_TRUE(warning_frame.empty()) << "a mode was started";
    EXPECT_TRUE(help_frame.empty()) << "help was opened";
    EXPECT_TRUE(menu_shown(menutest::copy_page(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Menu, Inert,
    testing::Values(
        InertCase{"release_off_a_mode_button", "move 170 120\npress 1\nmove 50 200\nrelease 1\n"},
        InertCase{"release_off_quit", "move 560 325\npress 1\nmove 300 250\nrelease 1\n"},
        InertCase{"quit_held_down", "move 560 325\npress 1\n"},
        InertCase{"click_on_the_ground", "click 300 250\nclick 245 120\n"},
        InertCase{"semicolon_without_prefix", "key ;\n"},
        InertCase{"other_extended_key_then_semicolon", "ext UP\nkey ;\n"},
        InertCase{"extended_key_other_than_f1", "ext HOME\n"}),
    [](const testing::TestParamInfo<InertCase>& param_info) { return param_info.param.name; });

class MenuHelp : public Menu {
  protected:
    void SetUp() override {
        Menu::SetUp();
        const std::string dir = vtest::temp_dir();
        std::filesystem::create_directory(dir + "/help");
        vtest::write_text(dir + "/help/main", "Menu page\n");
        ASSERT_TRUE(set_maindir(dir.c_str()));
    }
};

TEST_F(MenuHelp, F1OpensTopicMainThenTheMenuReturns) {
    menutest::ProbeBackend& probe =
        start("ext F1\nwait 1\n" + CLICK_HELP_DONE + "wait 1\n" + CLICK_QUIT);
    main_loop();
    EXPECT_TRUE(probe.script_done());
    ASSERT_FALSE(help_frame.empty()) << "help was not shown";
    EXPECT_TRUE(text_at(help_frame, 5, 12, "Menu page", LIGHTGREEN));
    EXPECT_TRUE(menu_shown(menutest::copy_page(0)));
}

TEST(Intro, TypesTheTitleInLightBlueAtTheCentreAndWaitsThreeSeconds) {
    menutest::ProbeBackend& probe = menutest::start_probe("");
    // The typed look: at each pause the text so far is on screen and nothing beyond it.
    int pauses = 0;
    bool typed_in_order = true;
    probe.on_delay = [&] {
        if (pauses < 23) {
            const Frame now = menutest::copy_page(0);
            const std::string shown = std::string(VORLAN_TITLE).substr(0, pauses);
            typed_in_order = typed_in_order && text_at(now, 203, 150, shown.c_str(), LIGHTBLUE);
            for (int x = 203 + 8 * pauses; x < 203 + 8 * 23; ++x) {
                for (int y = 150; y < 158; ++y) typed_in_order &= pixel(now, x, y) == BLACK;
            }
        }
        ++pauses;
    };
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, 639, 349);  // something for the intro to clear
    const std::uint64_t before = probe.virtual_ms();

    do_intro();

    EXPECT_STREQ(version, "Vorlan Version 0.5 Beta");
    EXPECT_TRUE(typed_in_order);
    EXPECT_EQ(pauses, 24);  // 10 ms after each of 23 prefixes, then the 3 s wait
    // 23 typing pauses of 10 ms and the 3-second wait.
    EXPECT_GE(probe.virtual_ms() - before, 23u * 10 + 3000);
    const Frame f = menutest::copy_page(0);
    EXPECT_TRUE(text_at(f, 203, 150, "Vorlan Version 0.5 Beta", LIGHTBLUE));
    EXPECT_EQ(pixel(f, 0, 0), BLACK);
    EXPECT_EQ(pixel(f, 639, 349), BLACK);
    EXPECT_EQ(pixel(f, 202, 153), BLACK);
}

}  // namespace
