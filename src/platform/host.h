// Input, time and presentation services behind the toolkit. A backend translates the host
// (an SDL window, or a script for tests and batch runs) into the mouse/keyboard/clock model
// the screens poll: pixel positions on the 640 x 350 screen, a button mask (1 left, 2 right,
// 4 middle), a console-style key byte queue (extended keys as 0 then a scan code), and a
// millisecond clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace host {

/// Thrown by the scripted backend when a screen polls after the script has run out.
class ScriptEnded : public std::runtime_error {
  public:
    ScriptEnded() : std::runtime_error("input script ended while the program was still polling") {}
};

/// What a host provides. Every call may pump host events; reading the mouse or testing the
/// keyboard is a "poll" and is where a windowed backend refreshes the screen.
class Backend {
  public:
    virtual ~Backend() = default;

    /// One mouse reading: position (already confined to the restriction) and button mask.
    virtual void read_mouse(int& x, int& y, int& buttons) = 0;
    /// Whether the pointer should be drawn over the presented image.
    virtual void set_cursor_visible(bool visible) = 0;
    /// Confines the reported pointer to [min, max] on one axis (inclusive).
    virtual void restrict_x(int min, int max) = 0;
    virtual void restrict_y(int min, int max) = 0;

    /// Non-blocking test: a key byte is waiting.
    virtual bool key_waiting() = 0;
    /// Next key byte; waits (without burning a core) if none is waiting.
    virtual int read_key() = 0;

    /// Monotonic milliseconds since the backend started (virtual time in the headless one).
    virtual std::uint64_t millis() = 0;
    /// Lets `ms` milliseconds pass (sleeps, or advances the virtual clock).
    virtual void delay_ms(std::uint32_t ms) = 0;

    /// True when the clock is the wall clock of a person watching (the window); false for
    /// the scripted backend, whose clock is virtual. Only then is the run loop paced.
    virtual bool real_time() const { return false; }

    /// Shows the visual page now (windowed backends); called after page flips.
    virtual void present() {}
    /// True once the user asked to close the window; cleared by clear_close_request.
    virtual bool close_requested() { return false; }
    virtual void clear_close_request() {}
};

/// The backend in use. Before set_backend is called, a headless backend with an empty
/// script is in place.
Backend& backend();
void set_backend(std::unique_ptr<Backend> b);

/// Makes the backend named by VORLAN_VIDEO: "headless" gives the scripted backend reading
/// the script file named by VORLAN_SCRIPT (unset or empty: an empty script); anything else
/// returns nullptr so the caller can create the windowed one. Throws std::runtime_error
/// ("FILE: ..." or "FILE:LINE: ...") for a script file that cannot be read or a bad step.
std::unique_ptr<Backend> make_backend_from_env();

/// Finds the centre (x, y) of the widget captioned `caption` on the screen that is polling;
/// false when there is none. The toolkit installs it; the scripted backend's `widget` step
/// asks it where to click.
using WidgetLocator = bool (*)(const std::string& caption, int& x, int& y);
void set_widget_locator(WidgetLocator locator);
WidgetLocator widget_locator();

/// Says that a loop which must never wait (a run that is not paused) has done another round
/// of work: a windowed backend does not rest in the polls that follow it. Screens that only
/// wait for input never call it, so they rest when nothing happens.
void note_busy_round();
/// How many busy rounds were noted so far.
std::uint64_t busy_rounds();

/// Called by the toolkit's poll points when the window's close button was pressed.
/// The handler decides (it may ask the user) and returns true to end the program.
using CloseHandler = std::function<bool()>;
void set_close_handler(CloseHandler handler);
/// Checks for a pending close request and runs the handler; exits the process with
/// status 0 if it agrees. Safe to call at any poll point.
void check_close_request();

}  // namespace host
