/*
 * Plays a scripted user from inside the polls of the code under test. Each mouse reading advances
 * one thing by one step: a queued widget click, else the click on "Go", else the actions due for
 * the current frame. Key readings drain a queue filled by those steps. A run that goes on past its
 * script is ended by throwing host::ScriptEnded.
 */
#include "run_scene_support.h"

#include <gtest/gtest.h>

#include <memory>

#include "main/run_scene.h"
#include "platform/graphics.h"

namespace runtest {

void RunDriver::at(long frame, Action action) {
    actions_.emplace(frame, std::move(action));
}

void RunDriver::key(const std::string& bytes) {
    // The cast keeps bytes above 127 from turning negative where char is signed.
    for (char c : bytes) keys_.push_back(static_cast<unsigned char>(c));
}

void RunDriver::ext(char scan) {
    keys_.push_back(0);
    keys_.push_back(static_cast<unsigned char>(scan));
}

void RunDriver::move(int x, int y) {
    x_ = x;
    y_ = y;
}

void RunDriver::press(int button) {
    buttons_ |= button;
}

void RunDriver::release(int button) {
    buttons_ &= ~button;
}

void RunDriver::click_widget(const std::string& caption, Action found,
                             const std::string& then_keys) {
    clicks_.push_back(PendingClick{caption, std::move(found), then_keys});
}

// Moving, pressing and releasing take a reading each, so the polling code sees the button go down
// and come up again.
bool RunDriver::widget_click_step() {
    if (clicks_.empty()) return false;
    PendingClick& c = clicks_.front();
    switch (click_) {
        case Click::Find: {
            if (!keys_.empty()) return true;  // the keys typed after the last click go first
            const host::WidgetLocator locate = host::widget_locator();
            int wx = 0, wy = 0;
            if (locate != nullptr && locate(c.caption, wx, wy)) {
                move(wx, wy);
                // `found` may queue further clicks: push_back on a deque leaves the reference `c`
                // valid.
                if (c.found) c.found(*this);
                click_ = Click::Press;
                click_tries_ = 0;
            } else if (++click_tries_ > 1000) {
                ADD_FAILURE() << "no widget captioned \"" << c.caption << "\"";
                throw host::ScriptEnded();  // the widget never came
            }
            return true;
        }
        case Click::Press:
            press(1);
            click_ = Click::Release;
            return true;
        case Click::Release:
            release(1);
            // Must come before pop_front, which destroys the click `c` refers to.
            key(c.then_keys);
            clicks_.pop_front();
            click_ = Click::Find;
            return true;
    }
    return false;
}

// Returns false even on the reading that releases the button, so frame actions begin at the next
// one.
bool RunDriver::close_start_box() {
    if (start_box_by_hand) return true;
    switch (phase_) {
        case Phase::FindGo: {
            const host::WidgetLocator locate = host::widget_locator();
            int gx = 0, gy = 0;
            if (locate != nullptr && locate("Go", gx, gy)) {
                start_box = visible_page();
                move(gx, gy);
                phase_ = Phase::PressGo;
            }
            return false;
        }
        case Phase::PressGo:
            press(1);
            phase_ = Phase::ReleaseGo;
            return false;
        case Phase::ReleaseGo:
            release(1);
            phase_ = Phase::Running;
            return false;
        case Phase::Running:
            return true;
    }
    return true;
}

void RunDriver::read_mouse(int& x, int& y, int& buttons) {
    const long pass = run_status().passes;
    // Counts repeat readings within one pass; the first reading of a new pass sets it back to 0.
    reads_in_pass_ = pass == last_pass_ ? reads_in_pass_ + 1 : 0;
    last_pass_ = pass;
    // A screen that polls on and on inside one frame with nothing left to do for it.
    if (reads_in_pass_ > 100000) throw host::ScriptEnded();
    // A queued click comes first: a warning may stand before the start box.
    if (!widget_click_step() && close_start_box()) {
        // With 0 passes counted this is frame 1.
        const long frame = run_status().passes + 1;
        if (frame > max_frames) throw host::ScriptEnded();
        // Matches the exact frame only, in the order scheduled. An action that schedules another
        // for this same frame has it run in this loop, since the multimap inserts it before
        // `last`.
        const auto [first, last] = actions_.equal_range(frame);
        for (auto it = first; it != last; ++it) it->second(*this);
        actions_.erase(first, last);
    }
    x = x_;
    y = y_;
    buttons = buttons_;
}

int RunDriver::read_key() {
    // Throws instead of waiting, as no key could arrive during the call.
    if (keys_.empty()) throw host::ScriptEnded();
    const int k = keys_.front();
    keys_.pop_front();
    return k;
}

RunDriver& start_driver() {
    auto driver = std::make_unique<RunDriver>();
    // Taken before the move leaves `driver` empty.
    RunDriver& ref = *driver;
    host::set_backend(std::move(driver));
    int gd = EGA, gm = EGAHI;
    initgraph(&gd, &gm, "");
    return ref;
}

std::vector<std::uint8_t> visible_page() {
    const std::uint8_t* data = gfx::page_data(getvisualpage());
    return std::vector<std::uint8_t>(data, data + SCREEN_W * SCREEN_H);
}

}  // namespace runtest
