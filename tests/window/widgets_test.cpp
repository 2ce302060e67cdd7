// Widgets and widget lists: press/release and focus rules, text editing, numeric conversion,
// list order and misuse warnings. Most cases call process_mouse directly with the pointer,
// button mask and key a poll loop would pass; warnings are answered through the script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "screen_check.h"
#include "support/test_support.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

// Key argument for a poll in which no key was pressed. Zero would not do, because a text field
// takes 0 as the first half of an extended key and swallows the key after it.
constexpr unsigned char NONE = NO_KEY;
/// The button of the "Must be a number." warning.
const std::string CLICK_OK = vtest::click_widget("O.K.");

// Shared setup. The focus pointer GBox_has_keyboard is global, and constructing or destroying a
// widget clears it, so tests build their widgets first and click afterwards.
class Widgets : public ::testing::Test {
  protected:
    // Runs before each test. The drawing tests depend on what is on page 0:
    // ButtonSetStateRedrawsOnlyOnChange expects black wherever nothing has been drawn yet.
    void SetUp() override { backend_ = &vtest::headless(); }
    host::HeadlessBackend* backend_ = nullptr;
    // Completion flag that process_mouse sets through a pointer: 1 when Enter arrives with the
    // pointer over the focused field, 3 when it is over another widget. Every test starts with 0.
    int flag_ = 0;
};

/// Types `text` into a field with the pointer over (px, py) and no button down.
int type_into(GBox& target, int px, int py, const std::string& text, int* flag) {
    // Only the result of the last key is returned, so "x\n" gives the 2 of its Enter. Empty text
    // gives 0.
    int r = 0;
    for (unsigned char ch : text) r = target.process_mouse(px, py, 0, ch, flag);
    return r;
}

// With the terminating zero, the longest label takes 64 bytes and the longest data 80. A buffer
// bound to a text field therefore needs 80 bytes, like the bound array of TextField.
TEST_F(Widgets, LabelCutAt63AndDataAt79) {
    TextI t;
    const std::string long_text(200, 'x');
    t.set_label(long_text.c_str());
    EXPECT_EQ(std::strlen(t.label), 63u);
    t.set_data(long_text.c_str());
    EXPECT_EQ(std::strlen(t.data), 79u);
}

// Left and top edges belong to the widget, right and bottom do not: x = 10, width 5 covers 10 to
// 14, and y = 20, height 4 covers 20 to 23.
TEST_F(Widgets, TryClickCoversHalfOpenRectangle) {
    GBox g;
    g.set_xywh(10, 20, 5, 4);
    EXPECT_EQ(g.try_click(10, 20), 1);
    EXPECT_EQ(g.try_click(14, 23), 1);
    EXPECT_EQ(g.try_click(15, 23), 0);
    EXPECT_EQ(g.try_click(14, 24), 0);
    EXPECT_EQ(g.try_click(9, 20), 0);
}

TEST_F(Widgets, ButtonPressedDraggedOffSpringsBack) {
    Button b;
    b.set_xywh(100, 100, 60, 20);
    int bound = -1;
    // datap is a char pointer for every kind of widget, so the variable behind it must have the
    // type the widget writes: int for buttons, check boxes and IntI, float for FloatI, double for
    // DoubleI, characters for TextI. The starting -1 shows that a write took place.
    b.datap = reinterpret_cast<char*>(&bound);
    EXPECT_EQ(b.process_mouse(110, 110, 1, NONE, &flag_), 1);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(b.process_mouse(300, 300, 1, NONE, &flag_), 0);  // dragged off, still held
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(b.process_mouse(300, 300, 0, NONE, &flag_), 0);  // released elsewhere
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(flag_, 0);
}

// The result says that the pointer is over the button, not that a click was completed: press and
// release both return 1, and only state tells them apart.
TEST_F(Widgets, ButtonReleaseOverItReportsOver) {
    Button b;
    b.set_xywh(100, 100, 60, 20);
    EXPECT_EQ(b.process_mouse(110, 110, 1, NONE, &flag_), 1);
    EXPECT_EQ(b.process_mouse(110, 110, 0, NONE, &flag_), 1);
    EXPECT_EQ(b.state, 0);
}

TEST_F(Widgets, ButtonSetStateRedrawsOnlyOnChange) {
    Button b;
    b.set_xywh(100, 100, 60, 20);
    // The result tells whether the state changed. A new button already has state 0, so this call
    // returns 0 and paints nothing.
    EXPECT_EQ(b.set_state(0), 0);
    EXPECT_EQ(wtest::px(130, 101), BLACK);  // unchanged state: not drawn
    EXPECT_EQ(b.set_state(1), 1);
    EXPECT_EQ(wtest::px(130, 101), LIGHTGRAY);
    EXPECT_EQ(wtest::px(159, 119), WHITE);  // pressed: bottom-right edge white
    EXPECT_EQ(wtest::px(130, 100), BLACK);  // and top edge black
    // Assigning state directly paints nothing, so draw must follow. The later set_state(0) then
    // finds the state already 0 and reports no change.
    b.state = 0;
    b.draw();
    EXPECT_EQ(wtest::px(130, 100), WHITE);
    EXPECT_EQ(wtest::px(159, 119), BLACK);
    EXPECT_EQ(b.set_state(0), 0);
}

// One poll: over picks a point inside the box, (60, 55), or one well outside, (400, 300), and mb
// is the button mask passed with it.
struct CheckStep {
    bool over;
    int mb;
};
struct CheckCase {
    const char* name;
    std::vector<CheckStep> steps;
    int final_state;
};

TEST_F(Widgets, CheckBoxTogglesOnlyOnPressAndReleaseOverIt) {
    // A press counts only if it begins over the box, and leaving the box cancels it for good:
    // coming back with the button still held does not arm it again. In "two clicks" the first
    // release sets the state to 1, the hover changes nothing, and the second release brings it
    // back to 0.
    const CheckCase cases[] = {
        {"press and release over", {{true, 1}, {true, 0}}, 1},
        {"press outside, release over", {{false, 1}, {true, 1}, {true, 0}}, 0},
        {"press over, drag off, release off", {{true, 1}, {false, 1}, {false, 0}}, 0},
        {"press over, out and back, release over",
         {{true, 1}, {false, 1}, {true, 1}, {true, 0}},
         0},
        {"press outside, drag over, release over",
         {{false, 1}, {true, 1}, {true, 1}, {true, 0}},
         0},
        {"two clicks", {{true, 1}, {true, 0}, {true, 0}, {true, 1}, {true, 0}}, 0},
        {"hover only", {{true, 0}, {true, 0}}, 0},
    };
    for (const auto& k : cases) {
        CheckBox cb;
        cb.set_xywh(50, 50, 100, 16);
        int bound = -1;
        cb.datap = reinterpret_cast<char*>(&bound);
        for (const auto& s : k.steps) {
            const int r =
                cb.process_mouse(s.over ? 60 : 400, s.over ? 55 : 300, s.mb, NONE, &flag_);
            // The result follows the pointer alone, whatever happens to the tick, so a poll that
            // toggles the box looks the same to the caller as one that merely hovers.
            EXPECT_EQ(r, s.over ? 1 : 0) << k.name;
        }
        EXPECT_EQ(cb.state, k.final_state) << k.name;
        if (k.final_state == 1) {
            EXPECT_EQ(bound, 1) << k.name;
        }
    }
}

TEST_F(Widgets, CheckBoxDrawsCrossWhenTicked) {
    CheckBox cb;
    cb.set_xywh(50, 50, 100, 16);
    cb.set_label("Tick");
    cb.draw();
    // Middle row of the widget: 50 + 16 / 2. Box, cross and the 8 pixel high caption are all
    // placed around it, so the caption starts at 58 - 4 = 54.
    const int cy = 58;
    EXPECT_EQ(wtest::px(53, cy - 4), BLACK);  // box corner in the caption colour
    EXPECT_EQ(wtest::px(57, cy), LIGHTGRAY);  // empty inside
    EXPECT_TRUE(wtest::shows_text(64, cy - 4, "Tick", BLACK));
    // set_state repaints on a change, so no draw call is needed. The cross reaches one pixel
    // beyond the box corner, to (52, 53).
    cb.set_state(1);
    EXPECT_EQ(wtest::px(57, cy), BLACK);  // the cross passes the centre
    EXPECT_EQ(wtest::px(52, cy - 5), BLACK);
}

// Adds a text field bound to a buffer. Its label is a pattern: the field's data is drawn in place
// of %s, so "ab" appears as "Name: ab" followed by the \xB0 character.
class TextField : public Widgets {
  protected:
    void SetUp() override {
        Widgets::SetUp();
        field.set_xywh(10, 10, 300, 12);
        field.set_label("Name: %s\xB0");
        field.datap = bound;
        // Known content that makes any store before Enter visible.
        std::strcpy(bound, "untouched");
    }
    /// Clicks the field to give it the focus.
    void focus() {
        // The press alone already moves the focus. The release that follows leaves no button down
        // for the typing.
        field.process_mouse(20, 15, 1, NONE, &flag_);
        field.process_mouse(20, 15, 0, NONE, &flag_);
    }
    TextI field;
    char bound[80];
};

TEST_F(TextField, ClickTakesFocusAndDrawsFocusLook) {
    EXPECT_EQ(GBox_has_keyboard, nullptr);
    // Unlike a button or check box, a text field returns 0 when the pointer merely rests on it.
    // Its nonzero result is kept for completed input.
    EXPECT_EQ(field.process_mouse(20, 15, 0, NONE, &flag_), 0);  // passing over: no focus
    EXPECT_EQ(GBox_has_keyboard, nullptr);
    focus();
    EXPECT_EQ(GBox_has_keyboard, &field);
    EXPECT_EQ(wtest::px(10, 10), LIGHTRED);         // focus outline
    // The caption is seven characters of 8 pixels and ends at x = 67, so this pixel shows bare
    // fill: 15 - 7 = 8.
    EXPECT_EQ(wtest::px(200, 12), 15 - LIGHTGRAY);  // complement fill
    EXPECT_TRUE(wtest::shows_text(12, 12, "Name: \xB0", 15 - BLACK));
}

TEST_F(TextField, TypingBackspaceAndEnter) {
    focus();
    EXPECT_EQ(type_into(field, 20, 15, "abc", &flag_), 0);
    EXPECT_STREQ(field.data, "abc");
    EXPECT_STREQ(bound, "untouched");  // nothing stored before Enter
    type_into(field, 20, 15, "\b", &flag_);
    EXPECT_STREQ(field.data, "ab");
    EXPECT_TRUE(wtest::shows_text(12, 12, "Name: ab\xB0", 15 - BLACK));
    EXPECT_EQ(flag_, 0);
    // Enter copies data to the bound buffer, sets data_valid and the flag, and returns 2. Text and
    // focus both stay, which is why the "x" typed later extends "ab" to "abx".
    EXPECT_EQ(field.process_mouse(20, 15, 0, 13, &flag_), 2);
    EXPECT_EQ(flag_, 1);
    EXPECT_STREQ(bound, "ab");
    EXPECT_EQ(field.data_valid, 1);
    EXPECT_EQ(field.process_mouse(20, 15, 0, NONE, &flag_), 0);
    EXPECT_EQ(field.data_valid, 0);  // cleared whenever the field is handed input
    EXPECT_EQ(type_into(field, 20, 15, "x\n", &flag_), 2);  // 10 is Enter too
    EXPECT_STREQ(bound, "abx");
}

TEST_F(TextField, BackspaceOnEmptyAndLimitOf79) {
    focus();
    type_into(field, 20, 15, "\b\b", &flag_);
    EXPECT_STREQ(field.data, "");
    const std::string eighty(80, 'q');
    type_into(field, 20, 15, eighty, &flag_);
    // The 80th character is dropped without ending the input, and the backspace that follows
    // removes a stored one, leaving 78.
    EXPECT_EQ(std::string(field.data), std::string(79, 'q'));
    type_into(field, 20, 15, "\b", &flag_);
    EXPECT_EQ(std::strlen(field.data), 78u);
}

TEST_F(TextField, ExtendedKeyChangesNothing) {
    focus();
    type_into(field, 20, 15, "ab", &flag_);
    // 0 then a scan code: Home (G), cursor up (H), Enter's code 13 as a scan code too.
    for (unsigned char scan : {static_cast<unsigned char>('G'), static_cast<unsigned char>('H'),
                               static_cast<unsigned char>(13)}) {
        // The 0 only sets esc_flag, and the next key clears it again without being used. If the
        // flag were ignored, scan code 13 would count as Enter and overwrite bound.
        EXPECT_EQ(field.process_mouse(20, 15, 0, 0, &flag_), 0);
        EXPECT_EQ(field.esc_flag, 1);
        EXPECT_EQ(field.process_mouse(20, 15, 0, scan, &flag_), 0);
        EXPECT_EQ(field.esc_flag, 0);
    }
    EXPECT_STREQ(field.data, "ab");
    EXPECT_STREQ(bound, "untouched");
}

// Tab and Escape are stored like letters, so Escape does not cancel an edit.
TEST_F(TextField, ControlCharactersAreText) {
    focus();
    type_into(field, 20, 15, "a\tb\x1b", &flag_);
    EXPECT_STREQ(field.data, "a\tb\x1b");
}

TEST_F(TextField, KeysReachFocusOnlyWhilePointerOverAWidget) {
    Button other;
    GBoxList list;
    list.start(&field, 10, 10, 300, 12, "Name: %s\xB0");
    list.add(&other, 10, 40, 80, 20, "Other");
    // The click has to follow the construction of the button, which would otherwise clear the
    // focus. A key goes from the list to the widget under the pointer and from there to the
    // focused field, so with no widget under the pointer nobody passes it on.
    list.process_mouse(20, 15, 1, NONE, &flag_);  // click the field
    list.process_mouse(20, 15, 0, NONE, &flag_);
    list.process_mouse(20, 45, 0, 'a', &flag_);    // over the button
    list.process_mouse(500, 300, 0, 'b', &flag_);  // over nothing: dropped
    EXPECT_STREQ(field.data, "a");
    EXPECT_EQ(GBox_has_keyboard, &field);
}

TEST_F(TextField, EnterOverAnotherWidgetSetsFlagThree) {
    // A plain widget passes the field's completion on, so the list reports the field; a
    // button reports only that the pointer is over it, which does not count once the flag is 3.
    for (const bool plain : {true, false}) {
        GBox box;
        Button button;
        GBox& other = plain ? box : static_cast<GBox&>(button);
        std::strcpy(bound, "untouched");
        field.set_data("");
        GBoxList list;
        list.start(&field, 10, 10, 300, 12, "Name: %s\xB0");
        list.add(&other, 10, 40, 80, 20, "Other");
        // The first round leaves 3 here, so the second must start from 0 for the check before
        // Enter to hold.
        flag_ = 0;
        list.process_mouse(20, 15, 1, NONE, &flag_);
        list.process_mouse(20, 15, 0, NONE, &flag_);
        list.process_mouse(20, 45, 0, 'z', &flag_);
        EXPECT_EQ(flag_, 0);
        GBox* hit = list.process_mouse(20, 45, 0, 13, &flag_);
        EXPECT_EQ(flag_, 3);
        EXPECT_EQ(hit, plain ? static_cast<GBox*>(&field) : nullptr);
        EXPECT_STREQ(bound, "z");
    }
}

TEST_F(TextField, ClickingAnotherFieldMovesFocusAndRedrawsBoth) {
    // Built before focus() is called, since constructing it afterwards would take the focus away
    // and leave no old focus to repaint.
    TextI second;
    second.set_xywh(10, 40, 300, 12);
    focus();
    EXPECT_EQ(wtest::px(10, 10), LIGHTRED);
    second.process_mouse(20, 45, 1, NONE, &flag_);
    EXPECT_EQ(GBox_has_keyboard, &second);
    EXPECT_EQ(wtest::px(10, 10), LIGHTGRAY);  // the old focus is drawn plain again
    EXPECT_EQ(wtest::px(10, 40), LIGHTRED);
}

// Only %s is replaced; %d and %n have to come out as plain characters. Without the focus the text
// is drawn in black, not in the complement.
TEST_F(TextField, LabelWithStrayDirectiveIsDrawnLiterally) {
    field.set_label("%d%n %s");
    field.set_data("ok");
    field.draw();  // must not read a missing argument
    EXPECT_TRUE(wtest::shows_text(12, 12, "%d%n ok", BLACK));
}

// The button never held the focus, yet its short life clears it. Clearing on every construction
// and destruction keeps the global pointer from outliving the widget it points to.
TEST_F(Widgets, ConstructingOrDestroyingAWidgetDropsTheFocus) {
    TextI t;
    t.set_xywh(0, 0, 100, 12);
    t.process_mouse(5, 5, 1, NONE, &flag_);
    ASSERT_EQ(GBox_has_keyboard, &t);
    { Button b; }
    EXPECT_EQ(GBox_has_keyboard, nullptr);
}

TEST_F(Widgets, FloatFieldConvertsTypedNumber) {
    FloatI f;
    f.set_xywh(10, 10, 200, 12);
    float bound = -1.0f;
    f.datap = reinterpret_cast<char*>(&bound);
    f.process_mouse(20, 15, 1, NONE, &flag_);
    // The backspaces empty the field first: a zero in its six-decimal format, 0.000000, is eight
    // characters long, and extra backspaces do no harm.
    type_into(f, 20, 15, std::string(8, '\b') + "2", &flag_);
    EXPECT_STREQ(f.data, "2");
    EXPECT_EQ(f.process_mouse(20, 15, 0, 13, &flag_), 2);
    EXPECT_EQ(bound, 2.0f);
    EXPECT_EQ(f.get_value(), 2.0f);
    // Enter also rewrites the text from the converted value, so the typed "2" becomes "2.000000".
    EXPECT_STREQ(f.data, "2.000000");
    EXPECT_EQ(f.data_valid, 1);
}

TEST_F(Widgets, NonNumberWarnsAndRestoresOldText) {
    // Must be queued before convert, which does not return until the warning's button has been
    // clicked.
    backend_->add_script(CLICK_OK);
    FloatI f;
    f.set_xywh(10, 10, 200, 12);
    f.set_value(1.5f);
    float bound = 1.5f;
    f.datap = reinterpret_cast<char*>(&bound);
    f.set_data("abc");
    // convert returns 1 on failure and 0 on success. On failure the text is rebuilt from the last
    // good value, and the bound variable keeps its content.
    EXPECT_EQ(f.convert(), 1);
    EXPECT_TRUE(backend_->script_done());  // the warning waited for its O.K.
    EXPECT_TRUE(wtest::shows_text(179, 139 + 15 + 5, "Must be a number.", BLACK));
    // The caption is centred in its button: four characters are 32 pixels wide, so x = 172 + 147 -
    // 16 = 303, and y = 209 + 13 - 4 = 218.
    EXPECT_TRUE(wtest::shows_text(172 + 294 / 2 - 16, 209 + 13 - 4, "O.K.", BLACK));
    EXPECT_STREQ(f.data, "1.500000");
    EXPECT_EQ(f.get_value(), 1.5f);
    EXPECT_EQ(bound, 1.5f);
    EXPECT_EQ(f.data_valid, 0);
}

struct NumberCase {
    const char* typed;
    const char* int_shown;
    int int_value;
    const char* double_shown;
    double double_value;
};

TEST_F(Widgets, IntAndDoubleFieldsFormatAfterConversion) {
    // Leading blanks are skipped and reading stops at the first character that does not fit, so "
    // 42x" gives 42. The integer field cuts 0.5 down to 0 and shows "0", losing the typed
    // fraction.
    const NumberCase cases[] = {
        {"17", "17", 17, "17.000000", 17.0},
        {"-3", "-3", -3, "-3.000000", -3.0},
        {"0.5", "0", 0, "0.500000", 0.5},
        {"  42x", "42", 42, "42.000000", 42.0},
    };
    for (const auto& k : cases) {
        IntI i;
        int ib = 99;
        i.datap = reinterpret_cast<char*>(&ib);
        i.set_data(k.typed);
        EXPECT_EQ(i.convert(), 0) << k.typed;
        EXPECT_STREQ(i.data, k.int_shown) << k.typed;
        EXPECT_EQ(ib, k.int_value) << k.typed;
        DoubleI d;
        double db = 99.0;
        d.datap = reinterpret_cast<char*>(&db);
        d.set_data(k.typed);
        EXPECT_EQ(d.convert(), 0) << k.typed;
        EXPECT_STREQ(d.data, k.double_shown) << k.typed;
        EXPECT_EQ(db, k.double_value) << k.typed;
    }
}

TEST_F(Widgets, GiveAllCrCommitsNeverClickedFields) {
    TextI name;
    IntI count;
    Button ok;
    char name_buf[80] = "old";
    int count_val = 0;
    name.datap = name_buf;
    count.datap = reinterpret_cast<char*>(&count_val);
    name.set_data("fresh");
    count.set_data("12");
    GBoxList list;
    list.start(&ok, 0, 300, 60, 20, "OK");
    list.add(&name, 0, 0, 200, 12, "Name: %s\xB0");
    list.add(&count, 0, 20, 200, 12, "Count: %s\xB0");
    count.process_mouse(5, 25, 1, NONE, &flag_);  // focus on one field must not matter
    // Commits every field in the list as if Enter had been given to each, with no regard to
    // pointer or focus. Afterwards no widget has the focus, and the OK button is not pressed by
    // it.
    list.give_all_cr();
    EXPECT_EQ(GBox_has_keyboard, nullptr);
    EXPECT_STREQ(name_buf, "fresh");
    EXPECT_EQ(count_val, 12);
    EXPECT_EQ(ok.state, 0);
}

// Widgets are visited from the newest to the oldest, and a later hit replaces an earlier one. At
// (65, 65) both d and c are hit and c is reported; at (75, 75) only d, which covers 30 to 79, is
// left.
TEST_F(Widgets, ListIsNewestFirstAndReportsLastQualifyingWidget) {
    GBox a, b, c, d;
    a.back_color = RED;
    b.back_color = GREEN;
    c.back_color = BLUE;
    d.back_color = CYAN;
    GBoxList list;
    list.start(&a, 0, 0, 50, 50, "a");
    list.add(&b, 10, 10, 50, 50, "b");
    list.add(&c, 20, 20, 50, 50, "c");
    list.add(&d, 30, 30, 50, 50, "d");
    EXPECT_EQ(list.list, &d);
    EXPECT_EQ(d.next, &c);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(b.next, &a);
    EXPECT_EQ(a.next, nullptr);
    EXPECT_STREQ(c.label, "c");
    EXPECT_EQ(c.x, 20);
    // all four overlap at (35, 35): the start widget is visited last
    EXPECT_EQ(list.process_mouse(35, 35, 0, NONE, &flag_), &a);
    EXPECT_EQ(list.process_mouse(65, 65, 0, NONE, &flag_), &c);
    EXPECT_EQ(list.process_mouse(75, 75, 0, NONE, &flag_), &d);
    EXPECT_EQ(list.process_mouse(600, 300, 0, NONE, &flag_), nullptr);
    list.draw();
    EXPECT_EQ(wtest::px(35, 35), RED);  // drawn last, on top
    EXPECT_EQ(wtest::px(75, 75), CYAN);
}

TEST_F(Widgets, UnderAndRightOfPlaceAgainstTheNewestWidget) {
    GBox a, b, c;
    GBoxList list;
    list.start(&a, 10, 20, 100, 30, "a");
    // Keeps the x of the newest widget and puts y below it: 20 + 30 + 5 = 55. The horizontal
    // offset 99 has no effect.
    list.under(&b, 40, 10, "b", 99, 5);
    EXPECT_EQ(b.x, 10);
    EXPECT_EQ(b.y, 55);
    EXPECT_EQ(b.w, 40);
    EXPECT_EQ(b.h, 10);
    // Now b is the newest: x = 10 + 40 + 3 = 53, and y stays at 55. Here it is the vertical offset
    // 99 that has no effect.
    list.right_of(&c, 70, 12, "c", 3, 99);
    EXPECT_EQ(c.x, 53);
    EXPECT_EQ(c.y, 55);
    EXPECT_EQ(list.list, &c);
    EXPECT_EQ(c.next, &b);
}

struct MisuseCase {
    const char* name;
    const char* message;
    const char* shown;  // the message as the box holds it: 35 characters at most
};

TEST_F(Widgets, MisuseShowsWarningAndLeavesWidgetOut) {
    // A text over 35 characters keeps its first 16 and last 16 around three dots. The message for
    // under has 36 and is shortened; the one for start has 32 and stays whole.
    const MisuseCase cases[] = {
        {"under", "GBoxList::under: No previous object.", "GBoxList::under:...previous object."},
        {"right_of", "GBoxList::right_of: No previous object.",
         "GBoxList::right_...previous object."},
        {"start", "GBoxList::start: list not empty?", "GBoxList::start: list not empty?"},
    };
    for (const auto& k : cases) {
        // Each case gets its own script with a single click, so script_done shows that the call
        // raised a warning and used that click up.
        auto& backend = vtest::headless("click 10 10\n");  // any click closes it
        GBox first, obj;
        GBoxList list;
        const std::string which = k.name;
        if (which == "start") list.add(&first, 0, 0, 10, 10, "first");
        if (which == "under") list.under(&obj, 10, 10, "x", 0, 0);
        if (which == "right_of") list.right_of(&obj, 10, 10, "x", 0, 0);
        if (which == "start") list.start(&obj, 5, 5, 10, 10, "x");
        EXPECT_TRUE(backend.script_done()) << k.name;
        // a message too long for the box loses its middle
        EXPECT_TRUE(wtest::shows_text(179, 139 + 15 + 5, k.shown, BLACK)) << k.name;
        if (which == "start") {
            EXPECT_EQ(list.list, &obj) << "start still makes the widget the list";
        } else {
            EXPECT_EQ(list.list, nullptr) << k.name;
        }
    }
}

// Only widgets made with new may be in a list when this is called. The other tests put local
// objects in theirs and so never call it.
TEST_F(Widgets, DeallocateDeletesHeapWidgets) {
    GBoxList list;
    list.start(new Button, 0, 0, 10, 10, "a");
    list.add(new TextI, 0, 20, 10, 10, "b %s");
    list.add(new FloatI, 0, 40, 10, 10, "c %s");
    list.deallocate_gboxes();  // the sanitizer build reports leaks or double frees
    EXPECT_EQ(list.list, nullptr);
}

TEST_F(Widgets, ButtonCaptionCentredAndShiftedWhenPressed) {
    Button b;
    b.set_xywh(100, 100, 80, 20);
    b.set_label("Go");
    // "Go" is 16 pixels wide and 8 high, hence the halves 8 and 4. States 1 and 2 both move the
    // caption one pixel right and down.
    b.draw();
    // x = 100 + 40 - 8, y = 100 + 10 - 4
    EXPECT_TRUE(wtest::shows_text(132, 106, "Go", BLACK));
    EXPECT_EQ(wtest::px(100, 100), WHITE);
    EXPECT_EQ(wtest::px(179, 119), BLACK);
    b.set_state(1);
    EXPECT_TRUE(wtest::shows_text(133, 107, "Go", BLACK));
    b.state = 2;
    b.draw();
    EXPECT_TRUE(wtest::shows_text(133, 107, "Go", DARKGRAY));
    b.state = 0;
    b.text_color = LIGHTGRAY;  // same as the background: drawn in the complement
    b.draw();
    EXPECT_TRUE(wtest::shows_text(132, 106, "Go", 15 - LIGHTGRAY));
}

}  // namespace
