// The scene as a frame of a run shows it: what the run loop draws on a page before its
// overlays, and what vorlan-sim's frames show.
#pragma once

class Canvas;
class Scenario;

/// What a frame shows beside the scene.
struct SceneFrame {
    /// The frame shows a tick just run: drawing it makes the tick's wind turn
    /// (Scenario::turn_wind_for_frame). A frame of a paused run, whose state stands still,
    /// leaves the wind alone.
    bool ticked = true;
    /// The sight rays the last act pass kept (Scenario::draw_sight_rays), over the scene.
    bool sight_rays = false;
};

/// The scene part of a frame on page `page`: the canvas filled with the background colour
/// and framed in its complement, then the scene and what `frame` adds.
void draw_scene_frame(Scenario& sc, Canvas& can, int page, SceneFrame frame = {});

/// Beasts of the scene that are alive (health above 0).
int count_alive(const Scenario& sc);
