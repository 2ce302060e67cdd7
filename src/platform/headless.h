// Scripted backend: virtual clock, scripted mouse and keys. Used by the tests directly and by
// the program under VORLAN_VIDEO=headless with the script file named by VORLAN_SCRIPT.
//
// Script language, one step a line ('#' starts a comment line):
//   move X Y          pointer to (X, Y)
//   press B           button B down (1 left, 2 right, 4 middle)
//   release B         button B up
//   click X Y [B]     move, press, release (B defaults to 1)
//   key TEXT          each character typed; \n is Enter (13), \t tab, \\ backslash, \xNN any byte
//   ext NAME          0 then the scan code: F1 HOME END UP DOWN LEFT RIGHT PGUP PGDN INS DEL
//                     CENTER, or a number
//   wait MS           the virtual clock advances
//   shot FILE.png     saves the visible page
// Steps are delivered in order as the program polls: one mouse change per mouse reading, so
// a press and its release are always seen on separate polls; keys become waiting when the
// step is reached.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/host.h"

namespace host {

struct ScriptStep {
    enum Kind { Move, Press, Release, Key, Wait, Shot } kind;
    int x = 0, y = 0, button = 0;
    std::string text;  // key bytes, or the shot file name
    int line = 0;      // line in the script, for messages
};

/// Parses script text. Throws std::runtime_error naming the line of a bad step.
std::vector<ScriptStep> parse_script(const std::string& text);

class HeadlessBackend : public Backend {
public:
    HeadlessBackend() = default;
    explicit HeadlessBackend(std::vector<ScriptStep> steps);

    /// Appends steps (tests build scripts piece by piece).
    void add_steps(const std::vector<ScriptStep>& steps);
    void add_script(const std::string& text);
    bool script_done() const;

    void read_mouse(int& x, int& y, int& buttons) override;
    void set_cursor_visible(bool visible) override;
    void restrict_x(int min, int max) override;
    void restrict_y(int min, int max) override;
    bool key_waiting() override;
    int read_key() override;
    std::uint64_t millis() override;
    void delay_ms(std::uint32_t ms) override;

    bool cursor_visible() const { return cursor_visible_; }
    int mouse_x() const { return x_; }
    int mouse_y() const { return y_; }

private:
    /// Runs non-mouse steps up to the next mouse change; applies at most one mouse change.
    void advance(bool for_mouse);
    [[noreturn]] void ended();

    std::deque<ScriptStep> steps_;
    std::deque<int> keys_;
    int x_ = 0, y_ = 0, buttons_ = 0;
    int xmin_ = 0, xmax_ = 639, ymin_ = 0, ymax_ = 349;
    bool cursor_visible_ = false;
    std::uint64_t now_ms_ = 0;
};

}  // namespace host
