// Frames of a vorlan-sim run: the board drawn by the run loop's own drawing code on the
// headless framebuffer, saved as numbered PNG pictures that a video tool can put together.
#pragma once

#include <optional>
#include <string>

#include "scena/tick_count.h"
#include "window/window.h"

class Scenario;

namespace sim {

/// What a frame shows: world point (x0, y0) at the top-left of the drawing area, `scale`
/// pixels per world unit.
struct FrameView {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float scale = 1.0f;
};

/// Reads "x0,y0,scale" (scale above 0). False with a message naming the mistake.
bool parse_frame_view(const std::string& text, FrameView& view, std::string& error);

/// The run loop's whole-screen canvas looking at `view`, or at the whole board, centred,
/// when there is none.
Canvas frame_canvas(const Scenario& sc, const std::optional<FrameView>& view);

/// Name of frame `n` (from 1): "frame000001.png".
std::string frame_name(Tick n);

/// One tick of a frame to be drawn: with the scene's own sight-lines switch `show_sight`, so
/// that the frame shows the tick's rays (a run keeps the switch off between frames, where
/// nobody sees them).
void tick_for_frame(Scenario& sc, Canvas& can, int show_sight);

/// Writes frame after frame into one directory.
class FrameWriter {
  public:
    /// Makes `dir` when it is missing, checks that files can be created in it and starts
    /// the headless framebuffer. False with a message.
    bool open(const std::string& dir, std::string& error);
    /// Draws the frame of the tick just run on page 0 as the run loop draws it
    /// (draw_scene_frame, with the sight rays of the tick) and saves it as the next frame.
    /// False with a message; no file is left under the frame's name then.
    bool write(Scenario& sc, Canvas& can, std::string& error);
    Tick frames_written() const { return written_; }

  private:
    std::string dir_;
    Tick written_ = 0;
};

}  // namespace sim
