// Scripted backend: virtual clock, scripted mouse and keys. Used by the tests directly and by
// the program under VORLAN_VIDEO=headless with the script file named by VORLAN_SCRIPT.
//
// Script language, one step a line (blank lines and lines whose first non-blank is '#' are
// skipped; command words and key names are case-insensitive):
//   move X Y          pointer to (X, Y)
//   press B           button B down (1 left, 2 right, 4 middle; sums allowed)
//   release B         button B up
//   click X Y [B]     move, press, release (B defaults to 1)
//   key TEXT          each character typed; \n and \r are Enter (13), \t tab, \\ backslash,
//                     \xNN any byte. TEXT is trimmed: write \x20 for a leading/trailing space
//   ext NAME          0 then the scan code: F1 F2 HOME END UP DOWN LEFT RIGHT PGUP PGDN INS DEL
//                     CENTER, or a number (decimal, or 0xNN). F12 is the screenshot key: the
//                     backend takes it (platform/screenshot.h) and the program never sees it
//   wait MS           the virtual clock advances
//   shot FILE.png     saves the visible page
//   widget CAPTION    left click on the centre of the widget of that caption on the screen
//                     that is polling, or of a place the screen names ("[Done]" of a help
//                     page; see below)
//
// Delivery. Each poll (a mouse reading or a keyboard test) delivers at most one step:
//   - a mouse reading delivers the next step at once when it is a mouse change and no key
//     is left waiting, so a press and its release are always seen on separate readings and
//     keys typed before a click are taken before it (a screen that reads only the mouse
//     gets the change on its next reading, as under the next rule);
//   - every other step (key, wait, shot) is delivered while the program waits for input:
//     by a keyboard test whose previous keyboard test since the last delivery found nothing
//     new, with nothing drawn in between (or, for a screen that draws on every pass, two
//     such tests in a row). So keys are typed while a screen's poll loop runs, never during
//     the mouse readings and the first keyboard test with which a freshly drawn screen
//     starts (where it may discard keys typed ahead), and a shot is taken once the screen
//     is drawn and polling. A screen that reads only the mouse gets such a step after
//     kMouseOnlyPatience quiet readings;
//   - a keyboard test that finds the program waiting and no mouse reading since the last
//     delivery also lets the next mouse change happen (the user moves the mouse while a
//     screen reads only the keyboard), so the script never stalls;
//   - read_key (blocking) delivers steps until a key is waiting; reading a key counts as a
//     delivery (the program acted on input).
//   - a `widget` step is delivered like a key, once the screen waits for input: a click
//     right after a screen change would otherwise be taken by the new screen's first mouse
//     readings, before its widgets are up. It then asks the toolkit's widget locator (see
//     host.h) where the widget is, moves the pointer there and puts a press and a release of
//     the left button at the front of the script. Its caption is the widget's label with a
//     field's "%s" and end mark left out ("Grid:" for "Grid: %s"). When no widget of the
//     polling screen has that caption the step throws std::runtime_error naming the line.
// When every step has been delivered, a poll of the same kind that again finds nothing new
// throws ScriptEnded, so the last step is always seen by one full pass of a poll loop and a
// screen that keeps polling after the script ends fails instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"

namespace host {

/// One parsed script step.
struct ScriptStep {
    enum Kind { Move, Press, Release, Key, Wait, Shot, Widget };
    Kind kind = Move;
    int x = 0, y = 0, button = 0;
    std::string text;      // key bytes, the shot file name or a widget caption
    int line = 0;          // line in the script, for messages
    std::uint32_t ms = 0;  // length of a Wait
};

/// Parses script text. Throws std::runtime_error "SOURCE:LINE: problem" for a bad step.
std::vector<ScriptStep> parse_script(const std::string& text,
                                     const std::string& source = "input script");

/// The scripted backend (see the delivery rules above).
class HeadlessBackend : public Backend {
  public:
    HeadlessBackend() = default;
    explicit HeadlessBackend(std::vector<ScriptStep> steps);

    /// Appends steps (tests build scripts piece by piece).
    void add_steps(const std::vector<ScriptStep>& steps);
    void add_script(const std::string& text);
    /// Queues key bytes as already waiting (typed before the program looks).
    void push_keys(const std::string& bytes);
    /// True once every step has been delivered and no key is left waiting.
    bool script_done() const;

    void read_mouse(int& x, int& y, int& buttons) override;
    void set_cursor_visible(bool visible) override;
    void restrict_x(int min, int max) override;
    void restrict_y(int min, int max) override;
    bool key_waiting() override;
    int read_key() override;
    /// Returns the virtual time, then advances it by 1 ms (busy waits on the clock end).
    std::uint64_t millis() override;
    void delay_ms(std::uint32_t ms) override;

    bool cursor_visible() const { return cursor_visible_; }
    int mouse_x() const { return x_; }
    int mouse_y() const { return y_; }
    int mouse_buttons() const { return buttons_; }
    /// Virtual time without advancing it.
    std::uint64_t virtual_ms() const { return now_ms_; }
    /// Number of key bytes waiting.
    std::size_t keys_waiting() const { return keys_.size(); }

    /// Quiet mouse readings after which a screen that reads only the mouse gets the next
    /// key, wait or shot step (far more readings than any screen makes before it polls).
    static constexpr int kMouseOnlyPatience = 100;

  private:
    enum class PollKind { Mouse, Keyboard, Blocking };
    /// Whether a mouse reading now delivers the next step.
    bool ready_for_mouse_read() const;
    /// Takes the first step off the script and applies it; `by` starts a new quiet period.
    void deliver_front(PollKind by);
    void apply(const ScriptStep& step);
    void take_shot(const ScriptStep& step);
    /// Queues typed bytes; the screenshot key is handled here instead.
    void type_keys(const std::string& bytes);
    void click_widget(const ScriptStep& step);
    int clamp_x(int x) const;
    int clamp_y(int y) const;
    [[noreturn]] void ended();

    std::deque<ScriptStep> steps_;
    std::deque<int> keys_;
    int x_ = 0, y_ = 0, buttons_ = 0;
    int xmin_ = 0, xmax_ = 639, ymin_ = 0, ymax_ = 349;
    bool cursor_visible_ = false;
    std::uint64_t now_ms_ = 0;
    // Polls since the last delivery that found nothing new, per kind.
    int quiet_reads_ = 0;
    int quiet_tests_ = 0;
    // Whether the mouse was read since the last delivery (including the delivering read).
    bool mouse_read_since_delivery_ = false;
    // Frame serial at the previous keyboard test: drawing since then means a new screen.
    std::uint64_t serial_at_test_ = 0;
};

}  // namespace host
