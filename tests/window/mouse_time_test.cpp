// Mouse waits, keyboard conventions and the tick-based time services, on the scripted backend.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "window/mouse.h"
#include "window/tstamp.h"

namespace {

// The calls do not nest: a single mouse_on shows the cursor after two mouse_off calls, and a
// single mouse_off hides it after two mouse_on calls.
TEST(Mouse, CursorCallsAreIdempotent) {
    auto& b = vtest::headless();
    mouse_exists();
    EXPECT_EQ(get_mouse_state(), 0);
    mouse_off();
    mouse_off();
    EXPECT_FALSE(b.cursor_visible());
    mouse_on();
    EXPECT_TRUE(b.cursor_visible());
    EXPECT_EQ(get_mouse_state(), 1);
    mouse_on();
    mouse_off();
    EXPECT_FALSE(b.cursor_visible());
    EXPECT_EQ(mouse_state, 0);
}

TEST(Mouse, PositionAndRestriction) {
    vtest::headless("move 600 300\nmove 10 10\n");
    restrict_mouse(100, 200, 50, 60);
    int x = 0, y = 0, b = -1;
    // Each mouse_pos call plays one script step, so the two moves are seen one by one. (600, 300)
    // is pulled back to the upper limits (200, 60), then (10, 10) is raised to the lower limits
    // (100, 50).
    mouse_pos(&x, &y, &b);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(b, 0);
    mouse_pos(&x, &y, &b);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // Widens the range to the full 640 x 350 screen again, so the narrow one is not left set when
    // the test ends.
    restrict_mouse(0, 639, 0, 349);
}

TEST(Mouse, WaitUpWithNoButtonReadsOnce) {
    auto& b = vtest::headless("move 5 6\nmove 7 8\n");
    int x = 0, y = 0;
    EXPECT_EQ(wait_mouse_up(&x, &y), 0);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_FALSE(b.script_done());  // the second move is still ahead
}

TEST(Mouse, WaitUpReturnsMaskHeldAtEntry) {
    vtest::headless("press 2\nmove 30 40\nrelease 2\n");
    int x = 0, y = 0;
    // The mask comes from entry, since by the time the wait ends no button is down; the position
    // comes from the move made during the wait.
    EXPECT_EQ(wait_mouse_up(&x, &y), 2);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
}

TEST(Mouse, WaitDownReturnsTheMask) {
    vtest::headless("move 1 1\nmove 50 60\npress 4\n");
    int x = 0, y = 0;
    EXPECT_EQ(wait_mouse_down(&x, &y), 4);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
}

TEST(Mouse, KeyWinsOverButtonInTheSamePass) {
    vtest::headless("key k\npress 1\n");
    int x = 0, y = 0;
    char c = 0;
    // A return of 0 means that a key ended the wait, and the key itself is in c.
    EXPECT_EQ(wait_mouse_down_or_kb(&x, &y, &c), 0);
    EXPECT_EQ(c, 'k');
}

TEST(Mouse, WaitUpOrKbTakesAKeyWaitingAtEntry) {
    auto& b = vtest::headless("press 1\nrelease 1\n");
    // Queued directly, so the key is there before the first script step is played.
    b.push_keys("q");
    int x = 0, y = 0;
    char c = 0;
    EXPECT_EQ(wait_mouse_up_or_kb(&x, &y, &c), 0);
    EXPECT_EQ(c, 'q');
    EXPECT_FALSE(b.script_done());  // returned at once, the click is still ahead
}

TEST(Mouse, WaitUpOrKbWithoutKeyWaitsForRelease) {
    auto& b = vtest::headless("press 2\nmove 9 9\nrelease 2\n");
    int x = 0, y = 0;
    char c = 'n';
    EXPECT_EQ(wait_mouse_up_or_kb(&x, &y, &c), 2);
    EXPECT_EQ(c, 'n');
    EXPECT_EQ(x, 9);
    EXPECT_TRUE(b.script_done());
}

TEST(Mouse, HitWaitsForHeldButtonThenAFullClick) {
    auto& b = vtest::headless("press 1\nrelease 1\nmove 70 80\npress 2\nrelease 2\n");
    int x = 0, y = 0;
    // The first press and release stand for a button still held at entry and are not taken as the
    // hit. The second pair is, and its release is consumed too, which is why the script is done.
    get_mouse_hit(&x, &y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 80);
    EXPECT_TRUE(b.script_done());
    EXPECT_TRUE(b.cursor_visible());
}

TEST(Mouse, HitOrKeyDiscardsKeysTypedBefore) {
    auto& b = vtest::headless("move 1 1\nkey z\n");
    b.push_keys("abc");  // typed before the call
    int x = 0, y = 0;
    char c = 0;
    EXPECT_EQ(get_mouse_hit_or_key(&x, &y, &c), 0);
    EXPECT_EQ(c, 'z');
    EXPECT_TRUE(b.script_done());
}

TEST(Mouse, HitOrKeyReturnsAClickPosition) {
    vtest::headless("click 123 45\n");
    int x = 0, y = 0;
    char c = 'n';
    get_mouse_hit_or_key(&x, &y, &c);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
    EXPECT_EQ(c, 'n');  // no key stored
}

TEST(Keyboard, F1ArrivesAsZeroThenSemicolon) {
    vtest::headless("ext F1\nkey ;\n");
    // An extended key takes two getch calls, a 0 and then its code. KEY_F1 has the same value as
    // ';', so the leading 0 is all that tells them apart.
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), KEY_F1);
    EXPECT_EQ(getch(), ';');  // a plain ';' has no 0 before it
    EXPECT_FALSE(kbhit());
}

TEST(Keyboard, KbhitReportsATypedKey) {
    vtest::headless("key x\n");
    // The limit turns a key that never arrives into a failure instead of an endless loop.
    int polls = 0;
    while (!kbhit()) ASSERT_LT(++polls, 10);
    EXPECT_EQ(getch(), 'x');
}

TEST(Time, TimeStampCounts) {
    const short before = tstamp;
    next_time_stamp();
    next_time_stamp();
    // The sum is computed as int, so it is cut back to short to match a counter that wraps.
    EXPECT_EQ(tstamp, static_cast<short>(before + 2));
}

TEST(Time, AcuDiffConvertsTicksToSeconds) {
    // At 18.2 ticks a second, 182 ticks are 10 seconds; a negative difference keeps its sign.
    EXPECT_NEAR(acu_diff(182), 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(acu_diff(0), 0.0f);
    EXPECT_NEAR(acu_diff(-91), -5.0f, 1e-5f);
}

TEST(Time, TickCountFollowsTheClock) {
    vtest::headless();
    const long t0 = acu_time();
    delay(10000);  // ten seconds of virtual time
    const long t1 = acu_time();
    EXPECT_EQ(t1 - t0, 182);
    sleep_seconds(5);
    EXPECT_EQ(acu_time() - t1, 91);
}

struct WaitCase {
    int hundredths;
    long ticks;
};

TEST(Time, Wait100WaitsWholeTicksAtLeastOne) {
    // Hundredths times 0.182, rounded down but at least 1: 3 gives 0.546 and so 1, 11 gives 2.002
    // and so 2, 100 gives 18.2 and so 18.
    const WaitCase cases[] = {{0, 1}, {3, 1}, {6, 1}, {11, 2}, {55, 10}, {100, 18}};
    for (const auto& k : cases) {
        vtest::headless();
        // Start right after a tick so the count of ticks that pass is exact.
        acu_wait_diff(acu_time());
        const long before = acu_time();
        wait100(k.hundredths);
        EXPECT_EQ(acu_time() - before, k.ticks) << "wait100(" << k.hundredths << ")";
    }
}

TEST(Time, AcuWaitDiffReturnsALaterCount) {
    vtest::headless();
    const long now = acu_time();
    // The count has to go past the target, not just reach it, so waiting for now + 3 returns now +
    // 4.
    const long later = acu_wait_diff(now + 3);
    EXPECT_EQ(later, now + 4);
    EXPECT_GT(acu_time(), now + 3);
}

}  // namespace
