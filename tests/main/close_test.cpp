// The window-close question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "main/app.h"
#include "menu_support.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/mouse.h"

namespace {

using menutest::Frame;
using menutest::text_at;

// The question's two answers.
const std::string CLICK_QUIT_BUTTON = vtest::click_widget("Quit");
const std::string CLICK_CANCEL_BUTTON = vtest::click_widget("Cancel");

/// A screen in the middle of some editor: both pages drawn, unusual drawing state, the mouse
/// confined to part of the screen and its cursor shown.
void busy_screen() {
    setactivepage(1);
    setfillstyle(SOLID_FILL, GREEN);
    bar(0, 0, 639, 349);
    setactivepage(0);
    setfillstyle(SOLID_FILL, MAGENTA);
    bar(0, 0, 639, 349);
    setcolor(YELLOW);
    for (int i = 0; i < 350; i += 7) line(0, i, 639, 349 - i);
    setviewport(20, 30, 300, 200, 1);
    setcolor(LIGHTCYAN);
    setwritemode(XOR_PUT);
    restrict_mouse(10, 100, 20, 120);
    mouse_on();
}

/// Keeps the first polled screen that shows the question box.
void keep_question(Frame& asked) {
    Frame now = menutest::copy_page(0);
    if (asked.empty() && menutest::pixel(now, 170, 140) == YELLOW) asked = std::move(now);
}

class CloseQuestion : public testing::Test {
  protected:
    void TearDown() override { unsaved_work = 0; }
};

TEST_F(CloseQuestion, NothingUnsavedEndsAtOnceWithoutDrawing) {
    unsaved_work = 0;
    menutest::start_probe("");  // any poll would end the script and throw
    busy_screen();
    const Frame before = menutest::copy_page(0);
    EXPECT_TRUE(confirm_close());
    EXPECT_EQ(menutest::copy_page(0), before);
}

TEST_F(CloseQuestion, QuitAnswerEnds) {
    unsaved_work = 1;
    menutest::ProbeBackend& probe = menutest::start_probe(CLICK_QUIT_BUTTON);
    Frame asked;
    probe.on_read = [&] { keep_question(asked); };
    busy_screen();
    EXPECT_TRUE(confirm_close());
    EXPECT_TRUE(probe.script_done());
    EXPECT_TRUE(text_at(asked, 179, 159, "Unsaved work will be lost.", BLACK));
    EXPECT_TRUE(text_at(asked, 179, 174, "Quit Vorlan?", BLACK));
}

TEST_F(CloseQuestion, CancelPutsBackScreenDrawingStateAndMouse) {
    unsaved_work = 1;
    menutest::ProbeBackend& probe = menutest::start_probe(CLICK_CANCEL_BUTTON + "move 600 300\n");
    Frame asked;
    probe.on_read = [&] { keep_question(asked); };
    busy_screen();
    const Frame page0 = menutest::copy_page(0), page1 = menutest::copy_page(1);

    EXPECT_FALSE(confirm_close());

    EXPECT_TRUE(text_at(asked, 179, 174, "Quit Vorlan?", BLACK));
    EXPECT_EQ(menutest::copy_page(0), page0);
    EXPECT_EQ(menutest::copy_page(1), page1);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 20);
    EXPECT_EQ(vp.top, 30);
    EXPECT_EQ(vp.right, 300);
    EXPECT_EQ(vp.bottom, 200);
    EXPECT_EQ(getcolor(), LIGHTCYAN);
    EXPECT_EQ(get_mouse_state(), 1);
    EXPECT_TRUE(probe.cursor_visible());

    // The pointer is held in the interrupted screen's range again, not in the question box.
    int xmin, xmax, ymin, ymax;
    get_mouse_range(&xmin, &xmax, &ymin, &ymax);
    EXPECT_EQ(xmin, 10);
    EXPECT_EQ(xmax, 100);
    EXPECT_EQ(ymin, 20);
    EXPECT_EQ(ymax, 120);
    int mx, my, mb;
    mouse_pos(&mx, &my, &mb);
    EXPECT_EQ(mx, 100);
    EXPECT_EQ(my, 120);
}

}  // namespace
