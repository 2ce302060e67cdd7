/*
 * Shows a one-line progress report on a terminal, rewritten in place. The constructor notes the
 * start time and whether the stream is a terminal; if it is not, nothing is printed. update
 * redraws the line at limited intervals and remembers its width, which finish uses to blank it.
 */
#include "tools/progress.h"

#include <unistd.h>

#include <chrono>

namespace sim {
namespace {

constexpr double kRedrawSeconds = 0.25;

std::string clock_text(double seconds) {
    // Rounds to the nearest second: 59.6 gives "1:00", and 3725 gives "1:02:05".
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

Progress::Progress(FILE* fp, long total, std::string what, Clock now_fn, double delay)
    : fp_(fp),
      total_(total),
      what_(std::move(what)),
      clock_(std::move(now_fn)),
      start_(clock_()),
      delay_(delay),
      active_(fp != nullptr && ::isatty(::fileno(fp)) == 1) {}

Progress::~Progress() {
    finish();
}

double Progress::steady_seconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

std::string Progress::line(const std::string& what, long done, long total, double seconds) {
    // 50 of 200 done in 10 seconds is a rate of 5, so 150 / 5 = 30 seconds are left, shown as
    // "0:30". A rate of 0 shows "?" instead of dividing by it.
    const double rate = seconds > 0.0 ? done / seconds : 0.0;
    const std::string left = rate > 0.0 ? clock_text((total - done) / rate) : "?";
    char text[160];
    std::snprintf(text, sizeof text, "%s %ld/%ld, %.1f %ss per second, %s left", what.c_str(), done,
                  total, rate, what.c_str(), left.c_str());
    return text;
}

void Progress::update(long done) {
    if (!active_) return;
    const double now = clock_() - start_;
    if (now < delay_ || now - last_shown_ < kRedrawSeconds) return;
    last_shown_ = now;
    const std::string text = line(what_, done, total_, now);
    // Spaces over the tail of a longer line shown before.
    const std::size_t pad = width_ > text.size() ? width_ - text.size() : 0;
    std::fprintf(fp_, "\r%s%*s", text.c_str(), static_cast<int>(pad), "");
    std::fflush(fp_);
    width_ = text.size();
}

void Progress::finish() {
    if (active_ && width_ > 0) {
        std::fprintf(fp_, "\r%*s\r", static_cast<int>(width_), "");
        std::fflush(fp_);
    }
    // Later updates print nothing, and the destructor's own call has no effect after an earlier
    // finish.
    active_ = false;
}

}  // namespace sim
