// A backend that drives the run loop frame by frame: it closes the start box by clicking its
// "Go" button, then before the mouse reading of frame k applies what the test scheduled for
// that frame (keys, pointer moves, button changes, looks at the screen).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/host.h"

namespace runtest {

class RunDriver : public host::Backend {
  public:
    using Action = std::function<void(RunDriver&)>;

    /// Runs `action` before the mouse reading of frame `frame` (1 is the first pass).
    void at(long frame, Action action);
    /// Types key bytes (seen by the same frame's key reading).
    void key(const std::string& bytes);
    /// Types an extended key: 0 then its scan-code character.
    void ext(char scan);
    void move(int x, int y);
    void press(int button);
    void release(int button);
    /// Clicks the widget captioned `caption` over the coming readings, in whatever frame they
    /// fall (a question or dialog opened inside a frame polls many times in it). `found` runs
    /// once the widget is on the screen, before the click; `then_keys` are typed after it.
    /// Clicks queue up; frame actions wait until every queued click is done.
    void click_widget(const std::string& caption, Action found = {},
                      const std::string& then_keys = "");

    /// The test clicks "Go" itself (click_widget), as when something comes after it before
    /// the first frame.
    bool start_box_by_hand = false;

    /// A press of the window's close box, waiting to be answered.
    bool close_pending = false;
    bool close_requested() override { return close_pending; }
    void clear_close_request() override { close_pending = false; }

    /// Frames the run may take before the driver gives up (ScriptEnded).
    long max_frames = 10000;
    /// Whether the clock counts as a wall clock (then the run is paced).
    bool real_time_clock = false;
    /// The screen as the start box showed it, taken when "Go" was found.
    std::vector<std::uint8_t> start_box;

    void read_mouse(int& x, int& y, int& buttons) override;
    void set_cursor_visible(bool visible) override { cursor_visible = visible; }
    void restrict_x(int, int) override {}
    void restrict_y(int, int) override {}
    bool key_waiting() override { return !keys_.empty(); }
    int read_key() override;
    std::uint64_t millis() override { return now_ms += ms_per_reading; }
    void delay_ms(std::uint32_t ms) override { now_ms += ms; }
    bool real_time() const override { return real_time_clock; }

    bool cursor_visible = false;
    std::uint64_t now_ms = 0;
    /// How far the clock moves at each reading (0: only waits move it).
    std::uint64_t ms_per_reading = 0;

  private:
    /// Clicks "Go" on the start box over successive readings; true once it is released.
    bool close_start_box();
    /// One reading's share of the pending widget click; false when there is none.
    bool widget_click_step();

    enum class Phase { FindGo, PressGo, ReleaseGo, Running };
    Phase phase_ = Phase::FindGo;
    enum class Click { Find, Press, Release };
    struct PendingClick {
        std::string caption;
        Action found;
        std::string then_keys;
    };
    std::deque<PendingClick> clicks_;
    Click click_ = Click::Find;
    int click_tries_ = 0;
    long last_pass_ = -1;
    long reads_in_pass_ = 0;
    std::multimap<long, Action> actions_;
    std::deque<int> keys_;
    int x_ = 0, y_ = 0, buttons_ = 0;
};

/// Installs a fresh driver as the backend and enters graphics.
RunDriver& start_driver();

/// A copy of the visible page.
std::vector<std::uint8_t> visible_page();

}  // namespace runtest
