// What a vorlan-sim run writes while it runs: the trace, the neuron record, the frames and the
// saved scenes, each behind one small interface the run loop calls before the first tick,
// after every tick and at the end.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/frames.h"
#include "tools/output_file.h"
#include "tools/recorder.h"
#include "tools/sim_save.h"
#include "tools/sim_until.h"

class Scenario;

namespace sim {

/// One output of a run.
class TickOutput {
  public:
    virtual ~TickOutput() = default;
    /// Makes the output ready to be written (its temporary, its directory). False after a
    /// message on `err`: the run then does not start.
    virtual bool open(FILE* err) = 0;
    /// True when this output draws the frame of tick `tick`, whose drawing makes the tick's
    /// Scenario::turn_wind_for_frame: the run leaves that turn to it.
    virtual bool draws_at(Tick /*tick*/) const { return false; }
    /// The state before the first tick; `tick` is the tick the run starts from.
    virtual void start(Tick tick, Scenario& sc, FILE* err) = 0;
    /// The state after tick `tick`. False when the run cannot go on (after a message).
    virtual bool after_tick(Tick tick, Scenario& sc, FILE* err) = 0;
    /// The run has ended after tick `last` with the scene as `sc` holds it: the output is
    /// completed under its name. False after a message when it could not be (nothing partial
    /// is left under its name).
    virtual bool finish(Tick last, Scenario& sc, FILE* err) = 0;
};

/// Every output of one run, in the order they are written after a tick.
class TickOutputs {
  public:
    void add(std::unique_ptr<TickOutput> output) { outputs_.push_back(std::move(output)); }
    bool open(FILE* err);
    bool draws_at(Tick tick) const;
    void start(Tick tick, Scenario& sc, FILE* err);
    bool after_tick(Tick tick, Scenario& sc, FILE* err);
    /// Finishes every output, also after one has failed. False when any failed.
    bool finish(Tick last, Scenario& sc, FILE* err);

  private:
    std::vector<std::unique_ptr<TickOutput>> outputs_;
};

/// The per-beast CSV trace every `every` ticks.
std::unique_ptr<TickOutput> trace_output(const std::string& path, Tick every);
/// The neuron recorder's CSV every `every` ticks, of the neurons `recorder` has bound.
std::unique_ptr<TickOutput> record_output(const std::string& path, Tick every, Recorder recorder);
/// Frames every `every` ticks into `dir`, seen through `view` (none: the whole board of `sc`).
std::unique_ptr<TickOutput> frame_output(const std::string& dir, Tick every,
                                         const std::optional<FrameView>& view, const Scenario& sc);
/// The scenes saved at the ticks of `saves`, with the scene's own sight-lines switch.
std::unique_ptr<TickOutput> save_output(std::vector<SaveAt> saves, int show_sight);
/// The scene saved to `file` after the tick `until` stopped the run at, if it did; `until`
/// must outlive the output.
std::unique_ptr<TickOutput> stop_save_output(std::string file, int show_sight,
                                             const UntilWatch& until);

}  // namespace sim
