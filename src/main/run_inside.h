// The run loop's look-inside panel: the followed beast's probe neurons with their levels, and
// for the probe under the pointer in the probe chart (else the first) its strongest incoming
// and outgoing links.
#pragma once

#include <string>
#include <vector>

class BoardO;
class Beast;
class Scenario;

/// The probe whose bar in the probe chart lies under the screen pixel (mx, my); -1 when none.
int probe_under(const Beast& b, int mx, int my);

/// The lines of the panel for `followed` (any object or null), with probe `pointed` (-1: none)
/// marked and shown with its links. `index` is the beast's place in the scene's list.
std::vector<std::string> inside_lines(const BoardO* followed, int index, int pointed);

/// Draws the lines on a black panel under the info line; the viewport is kept as it was.
void draw_inside_panel(const std::vector<std::string>& lines);

/// Place of `bo` in the beast list of `sc` (from 0), or -1.
int beast_index(const Scenario& sc, const BoardO* bo);
