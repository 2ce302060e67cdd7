// The scripted backend: script language, delivery order, end of script, clock, pointer range,
// shots; and the backend switch and close handling of host.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

using host::HeadlessBackend;
using host::ScriptEnded;
using host::ScriptStep;

/// Sets or unsets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // A null value means "unset". The old value is copied into a string before anything changes,
    // because the pointer from getenv need not stay valid once the variable is set or removed.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Scopes nest: an inner object is destroyed first, so each one puts back what it found when it
    // was built.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

  private:
    std::string name_;
    // Empty when the variable did not exist before, which differs from existing with an empty
    // value; the destructor removes the variable in the first case and sets it to "" in the
    // second.
    std::optional<std::string> old_;
};

/// A step written compactly, for comparing parsed scripts.
std::string describe(const ScriptStep& s) {
    switch (s.kind) {
        case ScriptStep::Move:
            return "move " + std::to_string(s.x) + " " + std::to_string(s.y) + " @" +
                   std::to_string(s.line);
        case ScriptStep::Press:
            return "press " + std::to_string(s.button) + " @" + std::to_string(s.line);
        case ScriptStep::Release:
            return "release " + std::to_string(s.button) + " @" + std::to_string(s.line);
        case ScriptStep::Key: {
            std::string out = "key";
            // Keys are printed as byte codes so that control bytes stay readable and a NUL does
            // not vanish. The unsigned char matters where plain char is signed: \xff must come out
            // as 255, not -1.
            for (unsigned char c : s.text) out += " " + std::to_string(c);
            return out + " @" + std::to_string(s.line);
        }
        case ScriptStep::Wait:
            return "wait " + std::to_string(s.ms) + " @" + std::to_string(s.line);
        case ScriptStep::Shot:
            return "shot " + s.text + " @" + std::to_string(s.line);
        case ScriptStep::Widget:
            return "widget " + s.text + " @" + std::to_string(s.line);
    }
    return "?";
}

// Parses with the default source name. A script that parse_script rejects throws straight through
// here, so a case in the table of good scripts fails its test instead of comparing an empty list.
std::vector<std::string> describe_all(const std::string& script) {
    std::vector<std::string> out;
    for (const ScriptStep& s : host::parse_script(script)) out.push_back(describe(s));
    return out;
}

struct ParseCase {
    const char* script;
    std::vector<std::string> steps;
};

// Each expected entry ends in @ and the script line, counted from 1 with blank and comment lines
// included. One "click" becomes move, press and release on the same line, with button 1 unless a
// third number is given. Text after "key" loses blanks at both ends, so \x20 is the way to type an
// outer space; \n and \r both become 13. "ext" yields two bytes, 0 and then the code.
TEST(ScriptParse, EveryStepKind) {
    const ParseCase cases[] = {
        {"move 10 20", {"move 10 20 @1"}},
        {"move -5 700", {"move -5 700 @1"}},
        {"press 2\nrelease 4", {"press 2 @1", "release 4 @2"}},
        {"click 5 6", {"move 5 6 @1", "press 1 @1", "release 1 @1"}},
        {"click 5 6 2", {"move 5 6 @1", "press 2 @1", "release 2 @1"}},
        {"key ab", {"key 97 98 @1"}},
        {"key a b", {"key 97 32 98 @1"}},
        {"key   padded  \t", {"key 112 97 100 100 101 100 @1"}},
        {"key \\x20x\\x20", {"key 32 120 32 @1"}},
        {"key a\\nb\\r", {"key 97 13 98 13 @1"}},
        {"key \\t\\\\", {"key 9 92 @1"}},
        {"key \\x00\\xff\\x1B", {"key 0 255 27 @1"}},
        {"key #not a comment", {"key 35 110 111 116 32 97 32 99 111 109 109 101 110 116 @1"}},
        {"ext F1", {"key 0 59 @1"}},
        {"ext pgdn", {"key 0 81 @1"}},
        {"ext 59", {"key 0 59 @1"}},
        {"ext 0x47", {"key 0 71 @1"}},
        {"wait 250", {"wait 250 @1"}},
        {"wait 0", {"wait 0 @1"}},
        {"shot out/first shot.png", {"shot out/first shot.png @1"}},
        {"widget  Grid: ", {"widget Grid: @1"}},
        {"WIDGET New Connection", {"widget New Connection @1"}},
        {"MOVE 1 2\nClick 3 4 4", {"move 1 2 @1", "move 3 4 @2", "press 4 @2", "release 4 @2"}},
        {"# a comment\n\n   # indented comment\r\n  move 1 2\r\n", {"move 1 2 @4"}},
        {"", {}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(describe_all(c.script), c.steps) << "script: " << c.script;
    }
}

// The second member is the second byte of the key pair, written as the character with that code:
// "ext F1" must give NUL followed by ';', which is 59, the same number the table above expects.
TEST(ScriptParse, ExtendedKeyNames) {
    const std::pair<const char*, char> names[] = {
        {"F1", ';'},    {"HOME", 'G'}, {"UP", 'H'},   {"PGUP", 'I'}, {"LEFT", 'K'}, {"CENTER", 'L'},
        {"RIGHT", 'M'}, {"END", 'O'},  {"DOWN", 'P'}, {"PGDN", 'Q'}, {"INS", 'R'},  {"DEL", 'S'},
    };
    for (const auto& [name, code] : names) {
        std::vector<ScriptStep> steps = host::parse_script(std::string("ext ") + name);
        ASSERT_EQ(steps.size(), 1u) << name;
        EXPECT_EQ(steps[0].kind, ScriptStep::Key) << name;
        // The NUL is built by count because a "\0" literal passed as a C string would end at once
        // and leave only the code byte.
        EXPECT_EQ(steps[0].text, std::string(1, '\0') + code) << name;
    }
}

struct BadCase {
    const char* script;
    const char* message;  // expected part of the error text, with the line
};

TEST(ScriptParse, BadStepsNameTheirLine) {
    const BadCase cases[] = {
        {"jump 1 2", "input script:1: unknown step 'jump'"},
        {"move 1", "input script:1: expected 'move X Y'"},
        {"move 1 2 3", "input script:1: expected 'move X Y'"},
        {"move a 2", "input script:1: 'a' is not a whole number"},
        {"move 1.5 2", "'1.5' is not a whole number"},
        {"press 0", "input script:1: button must be"},
        {"press 8", "button must be"},
        {"release left", "button must be"},
        {"click 1 2 3 4", "expected 'click X Y [B]'"},
        {"click 1 2 9", "button must be"},
        {"key", "expected 'key TEXT'"},
        {"key    ", "expected 'key TEXT'"},
        {"key \\q", "unknown escape \\q"},
        {"key a\\", "lone backslash"},
        {"key \\x4", "two hexadecimal digits"},
        {"key \\xZZ", "two hexadecimal digits"},
        {"ext F13", "unknown extended key 'F13'"},
        {"ext 256", "unknown extended key '256'"},
        {"ext", "expected 'ext NAME'"},
        {"wait -1", "wait needs a number of milliseconds"},
        {"wait soon", "wait needs a number of milliseconds"},
        {"shot", "expected 'shot FILE.png'"},
        {"widget", "expected 'widget CAPTION'"},
        {"move 1 2\n# fine\n\nbogus", "input script:4: unknown step 'bogus'"},
    };
    for (const BadCase& c : cases) {
        try {
            host::parse_script(c.script);
            // ADD_FAILURE records the failure and carries on, so one wrongly accepted script does
            // not hide the results of the cases after it.
            ADD_FAILURE() << "accepted: " << c.script;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << "script: " << c.script << "\nmessage: " << e.what();
        }
    }
}

// The second argument of parse_script replaces the default "input script" at the front of the
// message.
TEST(ScriptParse, ErrorNamesTheSource) {
    try {
        host::parse_script("move 1 2\nkey \\x", "run.script");
        FAIL() << "accepted a bad escape";
    } catch (const std::runtime_error& e) {
        // rfind with start position 0 can match only at the beginning, so this tests for a prefix:
        // the source and line must open the message, not merely occur in it.
        EXPECT_EQ(std::string(e.what()).rfind("run.script:2: ", 0), 0u) << e.what();
    }
}

/// What one pass of a typical poll loop saw: read the mouse, then take a key if one waits.
struct Pass {
    int x, y, buttons;
    int key;  // -1: none
};

// The order is part of what is tested: the mouse is read before the keyboard, and at most one key
// is taken per pass. read_key is called only when a key waits, since otherwise it would run the
// script forward by itself. Either poll may throw ScriptEnded.
Pass poll_pass(HeadlessBackend& b) {
    Pass p{};
    b.read_mouse(p.x, p.y, p.buttons);
    p.key = b.key_waiting() ? b.read_key() : -1;
    return p;
}

/// Runs poll passes until the script ends and lists every change a screen would see.
std::vector<std::string> observe_until_end(HeadlessBackend& b, int max_passes = 1000) {
    std::vector<std::string> seen;
    // -1 differs from the first reading in these scripts, so the first pass always reports a
    // position and a button state, even if they are 0,0 and 0.
    int x = -1, y = -1, buttons = -1;
    // The limit turns a script that never ends into the entry "still polling" and a failed
    // comparison, not a hung test.
    for (int i = 0; i < max_passes; ++i) {
        Pass p{};
        try {
            p = poll_pass(b);
        } catch (const ScriptEnded&) {
            seen.push_back("end");
            return seen;
        }
        // Only changes are listed, so passes in which nothing happened leave no trace; the
        // expected lists fix the order of events, not the number of passes.
        if (p.x != x || p.y != y)
            seen.push_back("at " + std::to_string(p.x) + "," + std::to_string(p.y));
        if (p.buttons != buttons) seen.push_back("buttons " + std::to_string(p.buttons));
        if (p.key >= 0) seen.push_back("key " + std::to_string(p.key));
        x = p.x;
        y = p.y;
        buttons = p.buttons;
    }
    seen.push_back("still polling");
    return seen;
}

// "click 10 20" shows up as a position with no button down, then button 1, then none, which proves
// the three parts arrive in different passes. "ext F1" and "key xy" each take two passes, as the
// loop takes one key at a time.
TEST(HeadlessDelivery, PollLoopSeesEveryStepInOrder) {
    HeadlessBackend b;
    b.add_script("click 10 20\nkey a\nclick 30 40 2\next F1\nmove 5 5\nkey xy");
    std::vector<std::string> expected = {
        "at 10,20",  "buttons 0", "buttons 1", "buttons 0", "key 97",  "at 30,40", "buttons 2",
        "buttons 0", "key 0",     "key 59",    "at 5,5",    "key 120", "key 121",  "end",
    };
    EXPECT_EQ(observe_until_end(b), expected);
    EXPECT_TRUE(b.script_done());
}

TEST(HeadlessDelivery, PressAndReleaseOnSeparateReads) {
    HeadlessBackend b;
    b.add_script("click 7 8");
    int x, y, buttons;
    b.read_mouse(x, y, buttons);
    EXPECT_EQ((std::vector<int>{x, y, buttons}), (std::vector<int>{7, 8, 0}));
    b.read_mouse(x, y, buttons);
    EXPECT_EQ(buttons, 1);
    b.read_mouse(x, y, buttons);
    EXPECT_EQ(buttons, 0);
    // The final release was seen; a screen that keeps reading gets one quiet reading, then
    // the script is over.
    b.read_mouse(x, y, buttons);
    EXPECT_EQ(buttons, 0);
    EXPECT_THROW(b.read_mouse(x, y, buttons), ScriptEnded);
}

// The reading is a bit mask with one step applied per read: 1, then 1|2 = 3, then 2 once button 1
// is up, then 0.
TEST(HeadlessDelivery, ButtonsCombine) {
    HeadlessBackend b;
    b.add_script("press 1\npress 2\nrelease 1\nrelease 2");
    int x, y, buttons;
    std::vector<int> masks;
    for (int i = 0; i < 4; ++i) {
        b.read_mouse(x, y, buttons);
        masks.push_back(buttons);
    }
    EXPECT_EQ(masks, (std::vector<int>{1, 3, 2, 0}));
}

TEST(HeadlessDelivery, KeysTypedAheadAreDiscardedButScriptedKeysArriveLater) {
    // A click-or-key wait: read the mouse once, throw away keys already waiting, then poll.
    HeadlessBackend b;
    // push_keys puts "x" in the queue directly, like a key typed before the screen appeared, while
    // "key y" is still a script step.
    b.push_keys("x");
    b.add_script("key y");
    int x, y, buttons;
    b.read_mouse(x, y, buttons);
    std::string discarded;
    while (b.key_waiting()) discarded += static_cast<char>(b.read_key());
    EXPECT_EQ(discarded, "x");
    int key = -1;
    for (int i = 0; i < 10 && key < 0; ++i) {
        b.read_mouse(x, y, buttons);
        if (b.key_waiting()) key = b.read_key();
    }
    EXPECT_EQ(key, 'y');
}

TEST(HeadlessDelivery, KeyAfterAPopUpSurvivesTheNextScreensDiscard) {
    // A pop-up closes on a click and waits for the release once more; the screen below is
    // drawn, waits for the release again, throws away keys typed ahead, then polls.
    HeadlessBackend& b = vtest::headless("click 5 5\nkey y");
    int x, y, buttons;
    // After these three passes the click is used up and "key y" is the next step.
    for (int i = 0; i < 3; ++i) poll_pass(b);  // move, press, release
    b.read_mouse(x, y, buttons);               // the pop-up's release wait
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 639, 349);          // the screen below comes back
    b.read_mouse(x, y, buttons);  // its release wait
    std::string discarded;
    while (b.key_waiting()) discarded += static_cast<char>(b.read_key());
    // Two mouse reads with drawing between them have gone by since the release, and the scripted
    // key must still be held back here.
    EXPECT_EQ(discarded, "");
    int key = -1;
    for (int i = 0; i < 10 && key < 0; ++i) key = poll_pass(b).key;
    EXPECT_EQ(key, 'y');
}

TEST(HeadlessDelivery, LoopThatDrawsEveryPassStillGetsKeys) {
    HeadlessBackend& b = vtest::headless("key a\nkey b");
    std::string keys;
    // Drawing between polls must not keep putting the keys off. The bound of 20 passes makes a
    // stalled script fail on the comparison below.
    for (int pass = 0; pass < 20 && keys.size() < 2; ++pass) {
        int key = poll_pass(b).key;
        if (key >= 0) keys += static_cast<char>(key);
        putpixel(pass, 0, pass % 16 + 1);  // a frame of an animation
    }
    EXPECT_EQ(keys, "ab");
}

TEST(HeadlessDelivery, KeyboardOnlyLoopGetsPastMouseSteps) {
    HeadlessBackend b;
    b.add_script("click 5 6\nkey q");
    int polls = 0;
    while (!b.key_waiting()) ASSERT_LT(++polls, 50) << "keyboard loop stalled";
    EXPECT_EQ(b.read_key(), 'q');
    EXPECT_EQ(b.mouse_x(), 5);
    EXPECT_EQ(b.mouse_y(), 6);
    EXPECT_EQ(b.mouse_buttons(), 0);
}

// The opposite case: a loop that never looks at the keyboard. The key step is not lost when the
// script moves past it; it stays in the queue and can be read after the click.
TEST(HeadlessDelivery, MouseOnlyLoopGetsPastKeySteps) {
    HeadlessBackend b;
    b.add_script("key a\nwait 10\nclick 1 2");
    int x, y, buttons = 0, polls = 0;
    do {
        b.read_mouse(x, y, buttons);
        // The bound is tied to kMouseOnlyPatience so that it grows with that constant, with a
        // little room to spare.
        ASSERT_LT(++polls, 3 * HeadlessBackend::kMouseOnlyPatience + 10) << "mouse loop stalled";
    } while (buttons == 0);
    EXPECT_EQ(b.keys_waiting(), 1u);
    EXPECT_EQ(b.read_key(), 'a');
    EXPECT_EQ(b.virtual_ms(), 10u);
}

// read_key carries out steps until a key is available. Button 1 is still down afterwards because
// the script never releases it, and the clock stands at exactly 100, so running the steps adds no
// time beyond the wait. The second call takes "w" from what is left, and the third finds neither
// key nor step.
TEST(HeadlessDelivery, ReadKeyRunsTheScriptUntilAKeyArrives) {
    HeadlessBackend b;
    b.add_script("move 3 4\npress 1\nwait 100\nkey zw");
    EXPECT_EQ(b.read_key(), 'z');
    EXPECT_EQ(b.mouse_x(), 3);
    EXPECT_EQ(b.mouse_buttons(), 1);
    EXPECT_EQ(b.virtual_ms(), 100u);
    EXPECT_EQ(b.read_key(), 'w');
    EXPECT_THROW(b.read_key(), ScriptEnded);
}

// All three keys come from one step but are read one per pass, so the script has no steps left
// while keys still wait. The end may be signalled only when the queue is empty too.
TEST(HeadlessDelivery, KeysLeftWaitingAreAllReadBeforeTheEnd) {
    HeadlessBackend b;
    b.add_script("key abc");
    std::vector<std::string> seen = observe_until_end(b);
    std::vector<std::string> expected = {"at 0,0", "buttons 0", "key 97",
                                         "key 98", "key 99",    "end"};
    EXPECT_EQ(seen, expected);
}

// The quiet poll is counted separately for mouse and keyboard: one read_mouse does not use up the
// one key_waiting, and the second call of either kind throws.
TEST(HeadlessDelivery, EmptyScriptAllowsOneQuietPollOfEachKind) {
    HeadlessBackend b;
    int x, y, buttons;
    EXPECT_NO_THROW(b.read_mouse(x, y, buttons));
    EXPECT_FALSE(b.key_waiting());
    EXPECT_THROW(b.key_waiting(), ScriptEnded);
    EXPECT_THROW(b.read_mouse(x, y, buttons), ScriptEnded);
    EXPECT_TRUE(b.script_done());
}

TEST(HeadlessDelivery, StepsAddedLaterContinueTheScript) {
    HeadlessBackend b(host::parse_script("move 1 1"));
    int x, y, buttons;
    b.read_mouse(x, y, buttons);
    // script_done turns true as soon as the last step has been carried out, before any call throws
    // ScriptEnded. Adding steps at that point makes it false again.
    EXPECT_TRUE(b.script_done());
    b.add_script("move 2 2");
    EXPECT_FALSE(b.script_done());
    b.read_mouse(x, y, buttons);
    EXPECT_EQ(x, 2);
}

TEST(HeadlessClock, MillisDelayAndWaitSteps) {
    HeadlessBackend b;
    std::uint64_t t0 = b.millis();
    EXPECT_EQ(b.millis(), t0 + 1);  // every reading moves time on, so clock loops end
    b.delay_ms(500);
    // millis returns the time and then moves it on by one: the two readings give t0 and t0+1 and
    // leave the clock at t0+2, and the delay adds 500. virtual_ms looks at the clock without
    // moving it.
    EXPECT_EQ(b.virtual_ms(), t0 + 502);

    b.add_script("wait 1000\nkey k");
    std::uint64_t before = b.virtual_ms();
    int polls = 0;
    while (!b.key_waiting()) ASSERT_LT(++polls, 10);
    // The wait step adds its full 1000 at once, and polling the keyboard adds nothing.
    EXPECT_EQ(b.virtual_ms(), before + 1000);

    std::uint64_t start = b.millis();
    while (b.millis() < start + 50) {
    }
    // Reading start leaves the clock at start+1. The loop stops on the reading that returns
    // start+50, which moves the clock on to start+51.
    EXPECT_EQ(b.virtual_ms(), start + 51);
}

// Both limits belong to the range. With x in 100..200 and y in 50..60, the move to 10,10 is
// reported as 100,50, the one to 300,300 as 200,60, and 150,55 passes unchanged.
TEST(HeadlessPointer, RestrictionClampsReportedPositions) {
    HeadlessBackend b;
    b.add_script("move 10 10\nmove 300 300\nmove 150 55");
    b.restrict_x(100, 200);
    b.restrict_y(60, 50);  // reversed limits are taken in order
    int x, y, buttons;
    b.read_mouse(x, y, buttons);
    EXPECT_EQ((std::pair{x, y}), (std::pair{100, 50}));
    b.read_mouse(x, y, buttons);
    EXPECT_EQ((std::pair{x, y}), (std::pair{200, 60}));
    b.read_mouse(x, y, buttons);
    EXPECT_EQ((std::pair{x, y}), (std::pair{150, 55}));
    // A narrower range pulls the pointer inside at once.
    b.restrict_x(0, 120);
    b.restrict_y(0, 20);
    // No read happens after the new limits are set, so the stored position itself must have moved
    // from 150,55 to 120,20.
    EXPECT_EQ((std::pair{b.mouse_x(), b.mouse_y()}), (std::pair{120, 20}));
}

// Without any restriction x runs from 0 to 639 and y from 0 to 349, so -4,900 becomes 0,349 and
// 700,-1 becomes 639,0. The cursor starts hidden.
TEST(HeadlessPointer, DefaultRangeIsTheScreenAndCursorStateIsKept) {
    HeadlessBackend b;
    b.add_script("move -4 900\nmove 700 -1");
    int x, y, buttons;
    b.read_mouse(x, y, buttons);
    EXPECT_EQ((std::pair{x, y}), (std::pair{0, 349}));
    b.read_mouse(x, y, buttons);
    EXPECT_EQ((std::pair{x, y}), (std::pair{639, 0}));
    EXPECT_FALSE(b.cursor_visible());
    b.set_cursor_visible(true);
    EXPECT_TRUE(b.cursor_visible());
    b.set_cursor_visible(false);
    EXPECT_FALSE(b.cursor_visible());
}

TEST(HeadlessShot, SavesTheVisualPageOnceTheScreenPolls) {
    std::string dir = vtest::temp_dir();
    std::string shot = dir + "/shot.png";
    // Installing the script first is fine, since its steps are carried out only when the program
    // polls; the drawing below is finished before the shot.
    HeadlessBackend& b = vtest::headless("click 1 1\nshot " + shot);
    setactivepage(1);
    setcolor(WHITE);
    line(0, 0, 100, 100);
    // Page 1 holds the line and page 0 does not. Saving both gives reference files to tell which
    // page the shot was taken from.
    ASSERT_TRUE(gfx::save_page_png(1, (dir + "/page1.png").c_str()));
    ASSERT_TRUE(gfx::save_page_png(0, (dir + "/page0.png").c_str()));
    setvisualpage(1);

    // The click's release is read in the same pass as a keyboard test: no shot yet.
    for (int i = 0; i < 3; ++i) poll_pass(b);
    EXPECT_FALSE(std::filesystem::exists(shot));
    // The first three passes used up move, press and release; the shot is due on the fourth.
    poll_pass(b);
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_EQ(vtest::read_text(shot), vtest::read_text(dir + "/page1.png"));
    // Without this check the test would also pass if both pages looked the same and the shot had
    // come from page 0.
    EXPECT_NE(vtest::read_text(shot), vtest::read_text(dir + "/page0.png"));
}

// A shot that cannot be saved is reported on stderr with its script line but does not throw, and
// the same read_key call goes on to deliver the next step's key.
TEST(HeadlessShot, UnwritableFileIsReportedAndTheRunGoesOn) {
    HeadlessBackend& b = vtest::headless("shot /nonexistent-dir/x.png\nkey z");
    int key = -1;
    const std::string err = vtest::stderr_of([&] { EXPECT_NO_THROW(key = b.read_key()); });
    EXPECT_EQ(key, 'z');
    EXPECT_NE(err.find("input script line 1: cannot save /nonexistent-dir/x.png"),
              std::string::npos)
        << err;
}

TEST(HostBackend, DefaultIsAnEmptyHeadlessScript) {
    // With no backend installed, host::backend() must still supply one. Its script is empty, so
    // one quiet mouse reading is allowed and the next one throws.
    host::set_backend(nullptr);
    auto* b = dynamic_cast<HeadlessBackend*>(&host::backend());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->script_done());
    int x, y, buttons;
    host::backend().read_mouse(x, y, buttons);
    EXPECT_THROW(host::backend().read_mouse(x, y, buttons), ScriptEnded);
}

TEST(HostBackend, EnvironmentChoosesTheBackend) {
    std::string dir = vtest::temp_dir();
    std::string script = dir + "/steps.txt";
    vtest::write_text(script, "# demo\nkey q\n");
    {
        // Null, both for an unset variable and for "sdl", means no backend was built from the
        // environment. The inner braces end each setting before the next one starts.
        ScopedEnv video("VORLAN_VIDEO", nullptr);
        EXPECT_EQ(host::make_backend_from_env(), nullptr);
    }
    {
        ScopedEnv video("VORLAN_VIDEO", "sdl");
        EXPECT_EQ(host::make_backend_from_env(), nullptr);
    }
    ScopedEnv video("VORLAN_VIDEO", "headless");
    {
        ScopedEnv path("VORLAN_SCRIPT", script.c_str());
        std::unique_ptr<host::Backend> b = host::make_backend_from_env();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->read_key(), 'q');
        EXPECT_THROW(b->read_key(), ScriptEnded);
    }
    {
        // Headless without a script file is not an error: the backend gets an empty script, and
        // read_key throws at once because no key can ever arrive.
        ScopedEnv path("VORLAN_SCRIPT", nullptr);
        std::unique_ptr<host::Backend> b = host::make_backend_from_env();
        ASSERT_NE(b, nullptr);
        EXPECT_THROW(b->read_key(), ScriptEnded);
    }
}

// For a file, its path takes the place of "input script" in the parser's messages, so the second
// line of bad.txt is reported as the path followed by ":2:". The directory case compares only as
// far as "cannot", leaving the rest of the wording open.
TEST(HostBackend, BadScriptFilesAreErrorsNamingTheFile) {
    std::string dir = vtest::temp_dir();
    std::string bad = dir + "/bad.txt";
    vtest::write_text(bad, "move 1 2\nfly away\n");
    ScopedEnv video("VORLAN_VIDEO", "headless");
    const std::pair<std::string, std::string> cases[] = {
        {bad, bad + ":2: unknown step 'fly'"},
        {dir + "/missing.txt", dir + "/missing.txt: cannot open the input script"},
        {dir, dir + ": cannot"},  // a directory is not a script
    };
    for (const auto& [file, message] : cases) {
        ScopedEnv path("VORLAN_SCRIPT", file.c_str());
        try {
            host::make_backend_from_env();
            ADD_FAILURE() << "accepted " << file;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

/// A headless backend whose window close button can be "pressed".
class ClosableBackend : public HeadlessBackend {
  public:
    bool close_requested() override { return requested; }
    // host.cpp calls this when a close is refused; the test reads the flag to see that it did.
    void clear_close_request() override { requested = false; }
    bool requested = false;
};

ClosableBackend& install_closable() {
    auto b = std::make_unique<ClosableBackend>();
    // The reference is taken before the pointer is moved away. Moving a unique_ptr does not move
    // the object, so it stays valid for as long as the host keeps this backend.
    ClosableBackend& ref = *b;
    host::set_backend(std::move(b));
    return ref;
}

// A handler that returns false refuses the close: the request is cleared and check_close_request
// returns. The handler calls check_close_request itself while the request is still pending, and
// asked staying at 1 shows that the question is not put a second time from inside.
TEST(HostClose, RefusedCloseIsClearedAndTheProgramGoesOn) {
    ClosableBackend& b = install_closable();
    int asked = 0;
    host::set_close_handler([&] {
        ++asked;
        host::check_close_request();  // the question's own poll loop comes back here
        return false;
    });
    host::check_close_request();
    EXPECT_EQ(asked, 0);  // nothing requested, nothing asked
    b.requested = true;
    host::check_close_request();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(b.requested);
    // The handler holds a reference to the local variable asked, so it must be removed before this
    // test returns.
    host::set_close_handler(nullptr);
}

TEST(HostCloseDeathTest, AgreedOrUnhandledCloseEndsWithStatusZero) {
    // In this style the child process starts the test program afresh and runs only this test up to
    // the death statement, rather than going on from a fork. Backend and handler are therefore set
    // up inside each statement and do not touch the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_closable().requested = true;
            host::set_close_handler([] { return true; });
            host::check_close_request();
            std::exit(5);
        },
        testing::ExitedWithCode(0), "");
    // With no handler there is nobody to ask, so the close goes ahead as if agreed. In both cases
    // exit(5) is reached only if check_close_request returns, and the status then fails the check
    // for 0. The empty pattern accepts any stderr output.
    EXPECT_EXIT(
        {
            install_closable().requested = true;
            host::set_close_handler(nullptr);
            host::check_close_request();
            std::exit(5);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
