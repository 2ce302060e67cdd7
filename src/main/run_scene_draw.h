// What the run loop draws over the scene: the probe chart, the info line and the mouse cross.
#pragma once

#include <string>

class BoardO;

/// The probe chart over the bottom of the screen: the probe neurons of `followed` when it is
/// a beast, else a hint to click on one. Leaves the viewport on the whole screen.
void draw_probe_chart(BoardO* followed);

/// Height in pixels and colour of one probe bar.
struct ProbeBar {
    int height;
    int color;
};
ProbeBar probe_bar(float charge, bool fired);

/// The info line at the top of the screen; the viewport is kept as it was. `stopped` (when
/// not empty) says why a breakpoint paused the run.
void draw_info_line(long ticks, int alive, const std::string& pace, int back_color,
                    const std::string& stopped = {});

/// The small cross at the mouse position, in the viewport that is current.
void draw_mouse_cross(int mx, int my, int back_color);
