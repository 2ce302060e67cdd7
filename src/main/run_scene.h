// The run loop: a scene advancing tick by tick on the whole screen, with page flipping.
#pragma once

class Canvas;
class Scenario;

/// Runs `sc` on the whole screen until the user presses Q. `can` is the editor's canvas: the
/// run leaves it covering the whole screen at the run's last scale and position.
void run_scene(Scenario& sc, Canvas& can);
