// The scenario editor: objects and beasts placed on the board, edited and run.
#pragma once

class Scenario;

/// Edits `sc` until the user quits; asks for a scene first (cancelling returns at once).
void edit_scenario_loop(Scenario& sc);

/// The scene the editor works on for the whole run; emptied after every visit of the mode.
extern Scenario esp_sc;
