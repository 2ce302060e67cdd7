// Pacing of the run loop's frames against the backend's clock.
#include "main/run_pace.h"

#include <array>

#include "platform/host.h"

namespace {

/// Frames a second of each pace, slowest first; 0 is unlimited.
constexpr std::array<int, 10> kPaces = {1, 2, 5, 10, 15, 30, 60, 120, 240, 0};
constexpr int kDefaultLevel = 5;  // 30 frames a second
static_assert(kPaces[kDefaultLevel] == 30);

}  // namespace

RunPace::RunPace() : level_(kDefaultLevel) {}

void RunPace::faster() {
    if (level_ + 1 < static_cast<int>(kPaces.size())) ++level_;
    have_deadline_ = false;
}

void RunPace::slower() {
    if (level_ > 0) --level_;
    have_deadline_ = false;
}

int RunPace::frames_per_second() const {
    return kPaces[level_];
}

std::string RunPace::describe() const {
    const int fps = frames_per_second();
    return fps == 0 ? std::string("unlimited") : std::to_string(fps) + " frames/s";
}

void RunPace::end_frame() {
    const int fps = frames_per_second();
    host::Backend& b = host::backend();
    if (fps == 0 || !b.real_time()) return;
    const double period = 1000.0 / fps;
    const double now = static_cast<double>(b.millis());
    // A frame that took longer than its share starts the count afresh: no burst of frames
    // to catch up after a slow one or after a help page.
    if (!have_deadline_ || now > deadline_ms_ + period) {
        deadline_ms_ = now + period;
        have_deadline_ = true;
    } else {
        deadline_ms_ += period;
    }
    const double wait = deadline_ms_ - now;
    if (wait >= 1.0) b.delay_ms(static_cast<std::uint32_t>(wait));
}

bool RunPace::frame_due() {
    host::Backend& b = host::backend();
    return frame_due(b.real_time(), static_cast<double>(b.millis()));
}

bool RunPace::frame_due(bool real_screen, double now_ms) {
    if (frames_per_second() != 0 || !real_screen) return true;
    if (have_drawn_ && now_ms - drawn_ms_ < 1000.0 / shown_per_second && now_ms >= drawn_ms_)
        return false;
    drawn_ms_ = now_ms;
    have_drawn_ = true;
    return true;
}
