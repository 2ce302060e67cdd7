// The progress line of a long run: shown on a terminal only, and only once the run has taken
// a couple of seconds, so short runs and runs into files or pipes print nothing extra.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace sim {

/// A self-updating line "tick 1200/5000, 850 ticks per second, 0:04 left".
class Progress {
  public:
    /// Seconds from some fixed start.
    using Clock = std::function<double()>;

    /// `what` names a unit done ("tick", "run"); `total` units are to be done. Nothing is
    /// shown unless `fp` is a terminal; the first line comes after `delay` seconds.
    Progress(FILE* fp, long total, std::string what, Clock now_fn = steady_seconds,
             double delay = 2.0);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /// `done` units are done. Redraws the line at most a few times a second.
    void update(long done);
    /// Clears the line (if one was shown); later updates show nothing.
    void finish();

    /// The line for `done` of `total` after `seconds`.
    static std::string line(const std::string& what, long done, long total, double seconds);
    static double steady_seconds();

  private:
    FILE* fp_;
    long total_;
    std::string what_;
    Clock clock_;
    double start_;
    double delay_;
    double last_shown_ = -1.0;
    std::size_t width_ = 0;  ///< length of the line shown, to clear it
    bool active_;
};

}  // namespace sim
