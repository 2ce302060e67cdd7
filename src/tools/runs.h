// Many runs in one vorlan-sim call: every scene named, each as often as --repeat asks with
// consecutive random states, spread over a number of processes; and the summary CSV that
// gathers one row per run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "scena/tick_count.h"

class Scenario;

namespace sim {

/// One run: a scene file started from a random state, and the name its outputs carry.
struct RunPlan {
    std::string scene;
    std::uint32_t random_state = 0;
    std::string name;
};

/// The runs for `scenes`, each `repeat` times from `first_state`, `first_state` + 1, ...
/// A run is named after its scene file ("SEEKER" for "data/SEEKER.SCN"), with "_s" and its
/// random state added when `name_states` is set. False with a message when two runs would
/// share a name.
bool plan_runs(const std::vector<std::string>& scenes, long repeat, std::uint32_t first_state,
               bool name_states, std::vector<RunPlan>& runs, std::string& error);

/// `path` with "_" and the run's name before its extension: "out/t.csv" -> "out/t_RUN.csv".
std::string run_file_name(const std::string& path, const std::string& run);

/// What a run reports at its end.
struct Summary {
    std::string run;
    std::uint32_t random_state = 0;
    Tick ticks = 0;
    double seconds = 0.0;
    int alive = 0;
    double mean_fat = 0.0;
    double mean_health = 0.0;
    int smells = 0;
    int fat = 0;

    double ticks_per_second() const { return seconds > 0.0 ? ticks / seconds : 0.0; }
};

/// The summary of a scene after `ticks` ticks in `seconds`.
Summary summarize(const Scenario& sc, Tick ticks, double seconds);

/// Column names of the summary CSV.
inline constexpr const char* summary_header =
    "run,random_state,ticks,seconds,ticks_per_second,beasts_alive,mean_fat,mean_health,"
    "smell_particles,fat_particles\n";
/// One summary CSV row (with its line end).
std::string summary_row(const Summary& s);

/// Does one run; returns its exit status and fills the summary when it ran.
using RunOne = std::function<int(const RunPlan&, Summary&)>;

/// The status of a run that was never started, or whose end was never seen.
inline constexpr int RUN_NOT_RUN = -1;

/// Outcome of one of many runs.
struct RunResult {
    int status = RUN_NOT_RUN;  ///< its exit status once it has ended (128 + N: by signal N)
    int signal = 0;            ///< the signal that ended its process, or 0
    std::string row;           ///< the run's summary row; empty when it did not run to its end
};

/// The status of many runs, the worst of theirs (a run that did not run counts as 1), after a
/// line on `err` for each run that did not end with 0.
int worst_status(const std::vector<RunPlan>& runs, const std::vector<RunResult>& results,
                 FILE* err);

/// Does every run on at most `jobs` child processes at a time (each run in a process of its
/// own, so every one starts from a fresh program state), in order of `runs`. `done` is told
/// how many runs have ended after each one. `err` is flushed before the children start.
/// A child ends when this process ends. A child that a signal ends has status 128 + its
/// number. An interrupt (see interrupt.h) stops every child and starts no more runs.
std::vector<RunResult> run_in_processes(const std::vector<RunPlan>& runs, int jobs,
                                        const RunOne& one, FILE* err,
                                        const std::function<void(long)>& done);

}  // namespace sim
