// The range and neuron-group dialogs, driven by scripted mouse and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/global.h"
#include "window/window.h"

namespace {

/// Backspaces for the script's key step.
std::string bs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\\x08";
    return s;
}

// The pop-ups' answers.
const std::string POP_OK = vtest::click_widget("OK");
const std::string POP_ORIGINAL = vtest::click_widget("Original");
const std::string POP_RETRY = vtest::click_widget("Retry");
const std::string POP_ABORT = vtest::click_widget("Abort");

// The range dialog: the text field at (100, 100) and "Done" under it, each 600 x 30 (the
// first test clicks them there).
constexpr const char* RANGE_FIELD_AT_ITS_PLACE = "click 200 115\n";
constexpr const char* RANGE_DONE_AT_ITS_PLACE = "click 200 145\n";
const std::string RANGE_FIELD = vtest::click_widget("Range:");
const std::string RANGE_DONE = vtest::click_widget("Done");

std::string text_of(const CRange& r) {
    char s[CRANGE_STR_MAX];
    r.to_str(s);
    return s;
}

TEST(RangeDialog, TypedTextBecomesTheRange) {
    auto& backend =
        vtest::headless(std::string(RANGE_FIELD_AT_ITS_PLACE) +
                        "key {0.01/0.9}[0>9](0.5>1)[2w]\\n\n" + RANGE_DONE_AT_ITS_PLACE);
    CRange r;
    r.win_props();
    EXPECT_EQ(text_of(r), "{0.01/0.9}[0>9](0.5>1)[2w]");
    EXPECT_EQ(r.yw, 1);
    EXPECT_TRUE(backend.script_done());
    // The dialog's frame: light blue border, blue inside.
    EXPECT_EQ(gfx::page_pixel(0, 0, 0), LIGHTBLUE);
    EXPECT_EQ(gfx::page_pixel(0, 1, 1), BLUE);
    EXPECT_EQ(gfx::page_pixel(0, 2, 2), LIGHTBLUE);
}

TEST(RangeDialog, TextTypedWithoutEnterIsTakenByDone) {
    vtest::headless(RANGE_FIELD + "key [4>1]\n" + RANGE_DONE);
    CRange r;
    r.win_props();
    EXPECT_EQ(r.xs, 4);
    EXPECT_EQ(r.xe, 1);
}

TEST(RangeDialog, OriginalRestoresTheRangeAndKeepsEditing) {
    vtest::headless(RANGE_FIELD + "key " + bs(5) + "[1\\n\n" + POP_ORIGINAL + RANGE_DONE);
    CRange r;
    r.xe = 3;  // shows as [0>3]
    r.learn_rate = 0.5f;
    r.win_props();
    EXPECT_EQ(text_of(r), "{0.5/0.999999}[0>3]");
}

TEST(RangeDialog, RetryKeepsWhatWasReadAndStaysOpen) {
    // "[3](2" stops inside the weight group: x = 3 was read, the weight was not.
    vtest::headless(RANGE_FIELD + "key [3](2\\n\n" + POP_RETRY + RANGE_FIELD + "key (2)\\n\n" +
                    RANGE_DONE);
    CRange r;
    r.win_props();
    EXPECT_EQ(r.xs, 3);
    EXPECT_EQ(r.xsw, 2.0f);
    EXPECT_EQ(text_of(r), "[3](2)");
}

TEST(RangeDialog, AbortRestoresAndClosesAtOnce) {
    auto& backend = vtest::headless(RANGE_FIELD + "key [7>8\\n\n" + POP_ABORT);
    CRange r;
    r.ys = r.ye = 2;
    r.win_props();
    EXPECT_EQ(text_of(r), "[0][2]");
    EXPECT_TRUE(backend.script_done());  // nothing more was polled after the answer
}

TEST(RangeDialog, DoneOnBadTextOffersTheSameChoices) {
    // Done with "[1" in the field: "Original" restores, the field is parsed again and the
    // dialog closes.
    vtest::headless(RANGE_FIELD + "key [1\n" + RANGE_DONE + POP_ORIGINAL);
    CRange r;
    r.xe = 6;
    r.win_props();
    EXPECT_EQ(text_of(r), "[0>6]");

    // "Retry" after Done keeps the dialog open as if the field had been completed.
    vtest::headless(RANGE_FIELD + "key [1\n" + RANGE_DONE + POP_RETRY + RANGE_FIELD + "key [5]\n" +
                    RANGE_DONE);
    CRange s;
    s.win_props();
    EXPECT_EQ(text_of(s), "[5]");
}

TEST(RangeDialog, UntouchedLongRangeSurvivesDone) {
    // Longer than the 79 characters a text field holds.
    vtest::headless(RANGE_DONE);
    CRange r;
    r.xs = -30000, r.xe = 30000, r.ys = -30001, r.ye = 30001, r.zs = -30002, r.ze = 30002;
    r.xsw = 0.123456f, r.xew = 6.54321f, r.ysw = 1.5e-07f, r.yew = 2.5e+09f;
    r.zsw = -0.333333f, r.zew = 7.77777f;
    r.learn_rate = 0.0123456f, r.forget_rate = 0.999111f;
    const std::string before = text_of(r);
    ASSERT_GT(before.size(), 79u);
    r.win_props();
    EXPECT_EQ(text_of(r), before);
    EXPECT_EQ(r.zs, -30002);
}

// The group dialog: rows of 600 x 20 from (3, 3); the row centres below (the test that
// stores fields edited without Enter clicks them there). "Done" at the bottom right.
constexpr int ROW_X = 1, ROW_ZREPS = 9, ROW_FACE = 10, ROW_SUSTAIN = 13;

std::string click_row(int row) {
    return "click 300 " + std::to_string(13 + 20 * row) + "\n";
}
std::string type(const std::string& keys) {
    return "key " + keys + "\n";
}
const std::string GROUP_DONE_AT_ITS_PLACE = "click 300 335\n";
const std::string GROUP_DONE = vtest::click_widget("Done");
/// Clicks the group dialog's field or box of that caption.
std::string click_field(const char* caption) {
    return vtest::click_widget(caption);
}

TEST(GroupDialog, SenseTagMakesAnInputFacingRight) {
    auto& backend = vtest::headless(click_field("Label:") + type("$Jaws Tired\\n") + GROUP_DONE);
    NGlyph g;
    g.faceing = 1;
    g.win_props();
    EXPECT_STREQ(g.label, "$Jaws Tired");
    EXPECT_EQ(g.type, 'i');
    EXPECT_EQ(g.faceing, 0);
    EXPECT_EQ(g.charge_sustain, 0.99f);
    EXPECT_TRUE(backend.script_done());
}

TEST(GroupDialog, ActuatorTagMakesAnOutputFacingLeftWithoutSustain) {
    vtest::headless(click_field("Label:") + type("$Jaws\\n") + GROUP_DONE);
    NGlyph g;
    g.win_props();
    EXPECT_EQ(g.type, 'o');
    EXPECT_EQ(g.faceing, 1);
    EXPECT_EQ(g.charge_sustain, 0.0f);
}

TEST(GroupDialog, PlainLabelTurnsInputsBackToNormalButNotMemory) {
    const struct {
        char type;
        char after;
    } cases[] = {{'i', 'n'}, {'o', 'n'}, {'m', 'm'}};
    for (const auto& c : cases) {
        vtest::headless(click_field("Label:") + type(bs(4) + "plain\\n") + GROUP_DONE);
        NGlyph g;
        std::strcpy(g.label, "$Eye");
        g.type = c.type;
        g.win_props();
        EXPECT_STREQ(g.label, "plain");
        EXPECT_EQ(g.type, c.after) << c.type;
    }
}

TEST(GroupDialog, UnknownTagChangesNothing) {
    vtest::headless(click_field("Label:") + type("$Tail\\n") + GROUP_DONE);
    NGlyph g;
    g.type = 'm';
    g.win_props();
    EXPECT_STREQ(g.label, "$Tail");
    EXPECT_EQ(g.type, 'm');
}

TEST(GroupDialog, TypeFieldTakesItsFirstLetter) {
    vtest::headless(click_field("Type:") + type(bs(6) + "input\\n") + GROUP_DONE);
    NGlyph g;
    g.win_props();
    EXPECT_EQ(g.type, 'i');

    // Anything else warns (again at Done, the field still reading "x") and keeps the type.
    auto& backend =
        vtest::headless(click_field("Type:") + type(bs(6) + "x\\n") + POP_OK + GROUP_DONE + POP_OK);
    NGlyph h;
    h.type = 'o';
    h.win_props();
    EXPECT_EQ(h.type, 'o');
    EXPECT_TRUE(backend.script_done());
}

TEST(GroupDialog, RepsBelowOneAreReplacedByOne) {
    auto& backend = vtest::headless(click_field("XReps:") + type(bs(1) + "0\\n") + POP_OK +
                                    click_field("YReps:") + type(bs(1) + "-4\\n") + POP_OK +
                                    click_field("ZReps:") + type(bs(1) + "6\\n") + GROUP_DONE);
    NGlyph g;
    g.win_props();
    EXPECT_EQ(g.xreps, 1);
    EXPECT_EQ(g.yreps, 1);
    EXPECT_EQ(g.zreps, 6);
    EXPECT_TRUE(backend.script_done());
}

TEST(GroupDialog, RepsBeyondSixteenBitsAreCapped) {
    vtest::headless(click_field("XReps:") + type(bs(1) + "70000\\n") + POP_OK + GROUP_DONE);
    NGlyph g;
    g.win_props();
    EXPECT_EQ(g.xreps, 32767);
}

TEST(GroupDialog, DoneStoresFieldsEditedWithoutEnter) {
    vtest::headless(click_row(ROW_X) + type(bs(8) + "2.5") + click_row(ROW_ZREPS) +
                    type(bs(1) + "3") + click_row(ROW_SUSTAIN) + type(bs(8) + "0.5") +
                    click_row(ROW_FACE) + GROUP_DONE_AT_ITS_PLACE);
    NGlyph g;
    g.win_props();
    EXPECT_EQ(g.x, 2.5f);
    EXPECT_EQ(g.zreps, 3);
    EXPECT_EQ(g.charge_sustain, 0.5f);
    EXPECT_EQ(g.faceing, 1);  // the check box was ticked
}

TEST(GroupDialog, LabelsKeepSixtyTwoCharacters) {
    const std::string typed(70, 'k');
    vtest::headless(click_field("Label:") + type(typed + "\\n") + GROUP_DONE);
    NGlyph g;
    std::memset(g.label2, 0, sizeof g.label2);
    g.win_props();
    EXPECT_EQ(std::string(g.label), std::string(62, 'k'));
    EXPECT_STREQ(g.label2, "");  // nothing spilled into the next member
}

TEST(GroupDialog, SecondLabelWarnsAboutATagButKeepsIt) {
    auto& backend = vtest::headless(click_field("Label2:") + type("$Eye\\n") + POP_OK + GROUP_DONE);
    NGlyph g;
    g.win_props();
    EXPECT_STREQ(g.label2, "$Eye");
    EXPECT_EQ(g.type, 'n');
    EXPECT_TRUE(backend.script_done());
}

// F1 in either dialog opens its help page; after the page is done the dialog is drawn again
// and goes on as before.
struct HelpCase {
    const char* topic;
    std::string done;  ///< the script step that closes the dialog
    void (*open)();
};

class DialogHelp : public testing::TestWithParam<HelpCase> {};

TEST_P(DialogHelp, F1ShowsTheDialogsPageAndReturnsToIt) {
    const HelpCase& c = GetParam();
    const std::string dir = vtest::temp_dir();
    std::filesystem::create_directories(dir + "/help");
    vtest::write_text(dir + "/help/" + c.topic, std::string("Page ") + c.topic + "\n");
    std::strcpy(maindir, dir.c_str());
    help_stack[0][0] = '\0';
    auto& backend = vtest::headless("move 300 300\next F1\nkey \\x20\n" + c.done);
    c.open();
    EXPECT_STREQ(help_stack[0], c.topic);
    EXPECT_TRUE(backend.script_done()) << "the dialog did not come back for Done";
    // The dialog's frame is on the screen again, not the blue help page.
    EXPECT_EQ(gfx::page_pixel(0, 0, 0), LIGHTBLUE);
    maindir[0] = '\0';
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogHelp,
                         testing::Values(HelpCase{"range", RANGE_DONE,
                                                  [] {
                                                      CRange r;
                                                      r.win_props();
                                                  }},
                                         HelpCase{"group", GROUP_DONE,
                                                  [] {
                                                      NGlyph g;
                                                      g.win_props();
                                                  }}),
                         [](const auto& test_param) {
                             return std::string(test_param.param.topic);
                         });

}  // namespace
