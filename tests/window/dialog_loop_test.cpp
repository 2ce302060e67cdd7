// The framed screen and the poll loop the full-screen dialogs and the menu share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/host.h"
#include "support/test_support.h"
#include "window/dialog.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

/// Two buttons and a field; the loop's passes are recorded.
struct LoopFixture {
    Button done, other;
    TextI field;
    GBoxList list;
    std::vector<DialogInput> passes;
    int draws = 0;

    LoopFixture() {
        list.start(&done, 10, 10, 200, 20, "Done");
        list.under(&other, 200, 20, "Other", 0, 0);
        list.under(&field, 200, 20, "Name: %s\xB0", 0, 0);
        field.set_data("");
    }
    /// Runs the loop until Done is released on; Other asks for a redraw.
    void run(DialogLoop& loop) {
        loop.drawn_by([this] {
                ++draws;
                draw_dialog(list);
            })
            .run([this](const DialogInput& in) {
                passes.push_back(in);
                if (in.released && in.hit == &done) return DialogStep::Close;
                if (in.released && in.hit == &other) return DialogStep::Redraw;
                return DialogStep::Stay;
            });
    }
    void run() {
        DialogLoop loop(list);
        run(loop);
    }
    int f1_passes() const {
        int n = 0;
        for (const DialogInput& in : passes) n += in.f1 ? 1 : 0;
        return n;
    }
};

TEST(FramedScreen, BlueWithADoubleLightBlueFrameInCopyModeOnPageZero) {
    vtest::headless();
    // Left over from an editor: exclusive-or drawing on page 1, which was shown, and a
    // small viewport. None of it may show through the frame.
    setactivepage(1);
    setvisualpage(1);
    setviewport(100, 100, 200, 200, 1);
    setwritemode(XOR_PUT);
    draw_framed_screen();
    EXPECT_EQ(getactivepage(), 0);
    EXPECT_EQ(getvisualpage(), 0);
    const int maxx = getmaxx(), maxy = getmaxy();
    const struct {
        int x, y, color;
    } cases[] = {
        {0, 0, LIGHTBLUE},        {maxx, maxy, LIGHTBLUE},         {1, 1, BLUE},
        {2, 2, LIGHTBLUE},        {maxx - 2, maxy - 2, LIGHTBLUE}, {3, 3, BLUE},
        {maxx / 2, 0, LIGHTBLUE}, {maxx / 2, maxy / 2, BLUE},      {0, maxy / 2, LIGHTBLUE},
    };
    for (const auto& k : cases)
        EXPECT_EQ(gfx::page_pixel(0, k.x, k.y), k.color) << k.x << "," << k.y;
    // The whole screen is the viewport again.
    putpixel(maxx, maxy, WHITE);
    EXPECT_EQ(gfx::page_pixel(0, maxx, maxy), WHITE);
}

TEST(DialogLoop, ClosesOnTheReleaseThePassAsksFor) {
    auto& b = vtest::headless("move 100 20\npress 1\nwait 1\nrelease 1\n");
    LoopFixture f;
    f.run();
    EXPECT_TRUE(b.script_done());
    ASSERT_FALSE(f.passes.empty());
    const DialogInput& last = f.passes.back();
    EXPECT_EQ(last.hit, &f.done);
    EXPECT_TRUE(last.released);
    // Only the pass that saw the buttons go up reports a release.
    for (std::size_t i = 0; i + 1 < f.passes.size(); ++i) EXPECT_FALSE(f.passes[i].released) << i;
    EXPECT_EQ(f.draws, 1);
}

TEST(DialogLoop, ScreenIsDrawnAgainOnlyWhenAsked) {
    // Other asks for a redraw; a click beside the widgets does not.
    vtest::headless(vtest::click_widget("Other") + "click 400 300\nwait 1\n" +
                    vtest::click_widget("Done"));
    LoopFixture f;
    f.run();
    EXPECT_EQ(f.draws, 2);
}

TEST(DialogLoop, FinishedFieldRedrawsAndIsReported) {
    vtest::headless(vtest::click_widget("Name:") + "key abc\\n\n" + vtest::click_widget("Done"));
    LoopFixture f;
    f.run();
    EXPECT_STREQ(f.field.data, "abc");
    bool field_reported = false;
    for (const DialogInput& in : f.passes) field_reported |= in.hit == &f.field;
    EXPECT_TRUE(field_reported);
    EXPECT_EQ(f.draws, 2);  // the field asked for the screen once it was done
}

TEST(DialogLoop, F1IsTheScanCodeAfterTheExtendedKeyZero) {
    const struct {
        const char* name;
        std::string keys;
        int f1_passes;
    } cases[] = {
        {"f1", "ext F1\n", 1},
        {"semicolon_alone", "key ;\n", 0},
        {"other_extended_key_then_semicolon", "ext HOME\nkey ;\n", 0},
        {"two_zeros_then_semicolon", "key \\x00\\x00;\n", 0},
        {"f1_twice", "ext F1\next F1\n", 2},
    };
    for (const auto& k : cases) {
        vtest::headless("wait 1\n" + k.keys + vtest::click_widget("Done"));
        LoopFixture f;
        f.run();
        EXPECT_EQ(f.f1_passes(), k.f1_passes) << k.name;
    }
}

TEST(DialogLoop, PointerIsKeptInTheGivenArea) {
    const struct {
        const char* name;
        bool restricted;
        int x, y;
    } cases[] = {
        {"whole_screen", false, 0, 0},
        {"area", true, 50, 15},
    };
    for (const auto& k : cases) {
        auto& b = vtest::headless("move 0 0\nwait 1\n");
        LoopFixture f;
        DialogLoop loop(f.list);
        if (k.restricted) loop.pointer_within(50, 300, 15, 100);
        EXPECT_THROW(f.run(loop), host::ScriptEnded) << k.name;
        EXPECT_EQ(b.mouse_x(), k.x) << k.name;
        EXPECT_EQ(b.mouse_y(), k.y) << k.name;
        int xmin, xmax, ymin, ymax;
        get_mouse_range(&xmin, &xmax, &ymin, &ymax);
        EXPECT_EQ(xmax, k.restricted ? 300 : getmaxx()) << k.name;
        EXPECT_EQ(ymax, k.restricted ? 100 : getmaxy()) << k.name;
    }
}

}  // namespace
