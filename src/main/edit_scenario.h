// The scenario editor: objects and beasts placed on the board, edited and run.
#pragma once

#include <cstdint>

class Scenario;

/// Edits `sc` until the user quits; asks for a scene first (cancelling returns at once).
void edit_scenario_loop(Scenario& sc);

/// The scene the editor works on for the whole run; emptied after every visit of the mode.
extern Scenario esp_sc;

/// What the running scenario editor holds, by identity (0: nothing), as published by its poll.
/// Lets a caller outside the editor check that what it holds is still part of the scene.
struct ScenarioEditorStatus {
    bool polling = false;          ///< the editor's own loop is reading the mouse right now
    std::uint64_t picked = 0;      ///< the picked object
    std::uint64_t under_edit = 0;  ///< the beast under edit
};

/// The running editor's status; all empty when no editor runs.
const ScenarioEditorStatus& scenario_editor_status();
