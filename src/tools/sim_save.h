// vorlan-sim's --save-at: scenes saved during a run, from which a later run resumes.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scena/tick_count.h"

class Scenario;

namespace sim {

/// One --save-at: the scene at the end of tick `tick` goes to `file`.
struct SaveAt {
    Tick tick = 0;
    std::string file;
};

/// Takes the values of "--save-at N FILE". False with a message in `error` when N is not a
/// whole number.
bool parse_save_at(const char* tick_text, const char* file, std::vector<SaveAt>& saves,
                   std::string& error);

/// The tick a scene's run starts from: the ticks a saved run had run, else 0.
Tick first_tick(const Scenario& sc);

/// Sets the random source as it stood when the scene was saved by a run (nothing for a scene
/// without a saved random state).
void resume_random(const Scenario& sc);

/// Checks the saves of a run over ticks `first` to `last` before it starts: each tick within
/// them and an existing writable directory for each. False with a message in `error` naming
/// the problem.
bool check_saves(const std::vector<SaveAt>& saves, Tick first, Tick last, std::string& error);

/// Writes every save due at `tick`, with the scene's own sight-lines switch `show_sight` (the
/// run turns it off). False after a message on `err` for each one that could not be written (no
/// partial file is left under its name).
bool write_due_saves(const std::vector<SaveAt>& saves, Tick tick, Scenario& sc, int show_sight,
                     FILE* err);

}  // namespace sim
