// How fast the run loop shows its frames. A person cannot follow thousands of ticks a second,
// so a run in the window is paced; the pace keys step through faster and slower paces up to
// unlimited, where frames follow each other with no wait at all.
#pragma once

#include <cstdint>
#include <string>

/// The pace of one run: frames (one tick each) per second, or unlimited.
class RunPace {
  public:
    /// Starts at the default pace, 30 frames a second.
    RunPace();

    /// The next faster pace (unlimited is the fastest).
    void faster();
    /// The next slower pace (1 frame a second is the slowest).
    void slower();
    /// Frames a second; 0 for unlimited.
    int frames_per_second() const;
    /// "30 frames/s" or "unlimited".
    std::string describe() const;

    /// Waits until the current frame has had its share of the second. Only a backend whose
    /// clock is real waits; scripted runs and the unlimited pace go on at once.
    void end_frame();

    /// Whether this pass draws its frame. Every pass does, except at the unlimited pace on a
    /// real screen: there a frame is drawn only when the screen can show it (at most
    /// `shown_per_second` a second), so the ticks are not held up by pictures nobody sees.
    bool frame_due();
    /// The same decision for a given clock reading, on a real screen or not.
    bool frame_due(bool real_screen, double now_ms);
    static constexpr int shown_per_second = 60;

  private:
    int level_;
    bool have_deadline_ = false;
    double deadline_ms_ = 0.0;
    bool have_drawn_ = false;
    double drawn_ms_ = 0.0;  ///< when the last frame was drawn
};
