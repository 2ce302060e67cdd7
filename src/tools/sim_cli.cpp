// vorlan-sim's runs: loading a scene, checking its outputs, ticking it and finishing.
#include "tools/sim_cli.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "boardo/vector.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "tools/interrupt.h"
#include "tools/output_checks.h"
#include "tools/output_file.h"
#include "tools/progress.h"
#include "tools/runs.h"
#include "tools/tick_output.h"

namespace sim {

namespace {

/// The report of a single run; false after a message when it could not be written.
bool print_summary(FILE* out, const Summary& s, FILE* err) {
    std::fprintf(out, "ticks: %lld\n", static_cast<long long>(s.ticks));
    std::fprintf(out, "seconds: %.3f\n", s.seconds);
    std::fprintf(out, "ticks per second: %.1f\n", s.ticks_per_second());
    std::fprintf(out, "beasts alive: %d\n", s.alive);
    std::fprintf(out, "mean fat: %.6f\n", s.mean_fat);
    std::fprintf(out, "mean health: %.6f\n", s.mean_health);
    std::fprintf(out, "smell particles: %d\n", s.smells);
    std::fprintf(out, "fat particles: %d\n", s.fat);
    if (std::fflush(out) == 0 && !std::ferror(out)) return true;
    std::fprintf(err, "vorlan-sim: writing the report failed: %s\n", std::strerror(errno));
    return false;
}

/// Where one run writes: the names given, or with the run's name in them.
RunOutputs outputs_for(const Options& opts, const RunPlan& plan, bool many) {
    if (!many)
        return RunOutputs{opts.trace, opts.record_file, opts.frames, opts.saves, opts.stop_save};
    RunOutputs o;
    if (!opts.stop_save.empty()) o.stop_save = run_file_name(opts.stop_save, plan.name);
    for (const SaveAt& save : opts.saves)
        o.saves.push_back(SaveAt{save.tick, run_file_name(save.file, plan.name)});
    if (!opts.trace.empty()) o.trace = run_file_name(opts.trace, plan.name);
    if (!opts.record_file.empty()) o.record = run_file_name(opts.record_file, plan.name);
    if (!opts.frames.empty()) o.frames = opts.frames + "/" + plan.name;
    return o;
}

bool open_output(const char* what, OutputFile& file, const std::string& path, FILE* err) {
    if (path.empty() || file.open(path)) return true;
    std::fprintf(err, "vorlan-sim: cannot create the %s file %s: %s\n", what, path.c_str(),
                 file.error().c_str());
    return false;
}

bool commit_output(const char* what, OutputFile& file, const std::string& path, FILE* err) {
    if (path.empty() || file.commit()) return true;
    std::fprintf(err, "vorlan-sim: writing the %s file %s failed: %s\n", what, path.c_str(),
                 file.error().c_str());
    return false;
}

/// Makes and reads the run's scene, the random state set first (a new scene draws its wind
/// from the random source): the scene, or null after a message (status 2).
std::unique_ptr<Scenario> load_scene(const RunPlan& plan, FILE* err) {
    set_random_state(plan.random_state);
    auto sc = std::make_unique<Scenario>();
    const int r = sc->read_file(plan.scene.c_str());
    if (r == 0) return sc;
    if (r == 1)
        std::fprintf(err, "vorlan-sim: cannot open the scene file %s\n", plan.scene.c_str());
    else
        std::fprintf(err, "vorlan-sim: %s is not a readable scenario file\n", plan.scene.c_str());
    return nullptr;
}

/// Turns off what a run does not draw and returns the scene's own sight-lines switch, which
/// saved scenes keep: the sight rays are kept only in the ticks of frames (tick_for_frame).
int prepare_for_running(Scenario& sc) {
    const int show_sight = sc.dispflags.show_sight;
    sc.dispflags.show_sight = 0;
    return show_sight;
}

/// The ticks a run covers: after `first` up to and including `last`.
struct TickSpan {
    Tick first = 0;
    Tick last = 0;
};

/// Where the run starts and ends. A scene saved by a run goes on from where it was saved,
/// with the random state it was saved with, unless the command line chose the random states.
TickSpan tick_span(const Options& opts, const RunPlan& plan, const Scenario& sc) {
    if (!opts.random_state && opts.repeat <= 1)
        resume_random(sc);
    else if (sc.saved_run.random)
        set_random_state(plan.random_state);
    const Tick first = first_tick(sc);
    return TickSpan{first, first + std::min(opts.ticks, std::numeric_limits<Tick>::max() - first)};
}

/// The outputs of one run, its saves checked against its ticks and its frames against those
/// it would replace: 0, or 2 after a message.
int make_outputs(const Options& opts, const RunPlan& plan, const RunOutputs& to,
                 const TickSpan& span, int show_sight, const Scenario& sc, const UntilWatch& until,
                 TickOutputs& outputs, FILE* err) {
    std::string error;
    if (!check_saves(to.saves, span.first, span.last, error) ||
        (!to.stop_save.empty() && !check_stop_save(to.stop_save, error))) {
        std::fprintf(err, "vorlan-sim: %s\n", error.c_str());
        return 2;
    }
    if (!to.frames.empty()) {
        const Tick frames = span.last / opts.frame_every - span.first / opts.frame_every;
        if (const auto frame = protected_frame(to.frames, frames)) {
            std::fprintf(err, "vorlan-sim: the frame %s cannot be written: it is write-protected\n",
                         frame->c_str());
            return 2;
        }
    }
    Recorder recorder;
    if (!opts.record.empty() && !recorder.bind(opts.record, sc, error)) {
        std::fprintf(err, "vorlan-sim: %s: %s\n", plan.scene.c_str(), error.c_str());
        return 2;
    }
    // The frame comes first after a tick: its drawing ends the tick (the wind turn), which
    // the saves keep.
    if (!to.frames.empty())
        outputs.add(frame_output(to.frames, opts.frame_every, opts.frame_view, sc));
    if (!to.trace.empty()) outputs.add(trace_output(to.trace, opts.every));
    if (!to.record.empty()) outputs.add(record_output(to.record, opts.every, std::move(recorder)));
    if (!to.saves.empty()) outputs.add(save_output(to.saves, show_sight));
    if (!to.stop_save.empty()) outputs.add(stop_save_output(to.stop_save, show_sight, until));
    return 0;
}

/// Finds the --until event's beast and neuron in the scene as the run starts: 0, or 2 after
/// a message.
int bind_until(const Options& opts, const RunPlan& plan, const Scenario& sc, UntilWatch& until,
               FILE* err) {
    std::string error;
    if (!opts.until || until.bind(*opts.until, sc, error)) return 0;
    std::fprintf(err, "vorlan-sim: %s: %s\n", plan.scene.c_str(), error.c_str());
    return 2;
}

/// How the ticks of a run ended.
enum class RunEnd { done, output_failed, interrupted };

/// Ticks the scene through `span`, the outputs written as it goes, until an output, an
/// interrupt or the --until event (when `until` watches one) stops it. `last` is the last tick
/// run; `show_sight` is the scene's own sight-lines switch.
RunEnd run_ticks(Scenario& sc, const TickSpan& span, int show_sight, UntilWatch* until,
                 TickOutputs& outputs, Progress& progress, Tick& last, FILE* err) {
    Canvas can = run_canvas();
    last = span.first;
    for (Tick t = span.first + 1; t <= span.last; ++t) {
        if (interrupted()) return RunEnd::interrupted;
        if (until != nullptr) until->before(sc);
        // The frame drawn after a tick makes its Scenario::turn_wind_for_frame, which step()
        // makes for a tick without one, and shows its sight rays when the scene's switch is on.
        if (outputs.draws_at(t))
            tick_for_frame(sc, can, show_sight);
        else
            step(sc, can);
        last = t;
        const bool stop = until != nullptr && until->after(t, sc);
        if (!outputs.after_tick(t, sc, err)) return RunEnd::output_failed;
        progress.update(t - span.first);
        if (stop) break;
    }
    return interrupted() ? RunEnd::interrupted : RunEnd::done;
}

/// Says whether the --until event stopped the run: on `out` for a single run, on `err` with
/// the run's name for one of many (whose `out` is null). False when `out` could not be written.
bool report_until(const UntilWatch& until, const RunPlan& plan, Tick last, FILE* out, FILE* err) {
    const char* event = until.event().text.c_str();
    const auto at = static_cast<long long>(last);
    if (out == nullptr) {
        if (until.stopped_at())
            std::fprintf(err, "vorlan-sim: run %s stopped at tick %lld: %s\n", plan.name.c_str(),
                         at, event);
        else
            std::fprintf(err, "vorlan-sim: run %s not stopped: %s did not happen by tick %lld\n",
                         plan.name.c_str(), event, at);
        return true;
    }
    if (until.stopped_at())
        std::fprintf(out, "stopped at tick %lld: %s\n", at, event);
    else
        std::fprintf(out, "not stopped: %s did not happen by tick %lld\n", event, at);
    return !std::ferror(out);
}

/// The status of a run an interrupt stopped, after a line on `err`. Its outputs still being
/// written are dropped with their temporaries.
int stopped(const RunPlan& plan, Tick last, FILE* err) {
    const int signal = interrupted();
    std::fprintf(err,
                 "vorlan-sim: run %s stopped by signal %d (%s) after tick %lld; the outputs "
                 "still being written were removed\n",
                 plan.name.c_str(), signal, strsignal(signal), static_cast<long long>(last));
    return interrupted_status(signal);
}

/// One run of one scene: 0 done, 1 an output could not be written, 2 bad input, 128 + N
/// stopped by signal N.
int run_one(const Options& opts, const RunPlan& plan, const RunOutputs& to, FILE* out, FILE* err,
            Summary& summary, bool show_progress) {
    const std::unique_ptr<Scenario> sc = load_scene(plan, err);
    if (!sc) return 2;
    const int show_sight = prepare_for_running(*sc);
    sc->set_threads(static_cast<int>(opts.threads));
    const TickSpan span = tick_span(opts, plan, *sc);
    UntilWatch until;
    if (const int status = bind_until(opts, plan, *sc, until, err)) return status;
    TickOutputs outputs;
    if (const int status = make_outputs(opts, plan, to, span, show_sight, *sc, until, outputs, err))
        return status;
    if (!outputs.open(err)) return 1;

    sc->check_all_beasts_in_bounds();  // as a run starts
    outputs.start(span.first, *sc, err);
    Progress progress(show_progress ? err : nullptr, span.last - span.first, "tick");
    const auto start = std::chrono::steady_clock::now();
    Tick last = span.first;
    const RunEnd end = run_ticks(*sc, span, show_sight, opts.until ? &until : nullptr, outputs,
                                 progress, last, err);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    progress.finish();
    if (end == RunEnd::interrupted) return stopped(plan, last, err);
    if (end == RunEnd::output_failed) return 1;

    summary = summarize(*sc, last - span.first, took.count());
    summary.run = plan.name;
    summary.random_state = plan.random_state;
    bool reported = true;
    if (opts.until) reported = report_until(until, plan, last, out, err);
    reported = (out == nullptr || print_summary(out, summary, err)) && reported;
    return outputs.finish(last, *sc, err) && reported ? 0 : 1;
}

/// Writes the summary CSV of `rows` to `path` (through a temporary), or to `out` when no
/// path is given. False after a message.
bool write_summary(const std::string& path, const std::vector<std::string>& rows, FILE* out,
                   FILE* err) {
    OutputFile file;
    FILE* fp = out;
    if (!path.empty()) {
        if (!open_output("summary", file, path, err)) return false;
        fp = file.get();
    }
    bool ok = std::fputs(summary_header, fp) >= 0;
    for (const std::string& row : rows) ok = ok && std::fputs(row.c_str(), fp) >= 0;
    if (path.empty()) return ok && std::fflush(fp) == 0;
    if (!ok) {
        std::fprintf(err, "vorlan-sim: writing the summary file %s failed\n", path.c_str());
        return false;
    }
    return commit_output("summary", file, path, err);
}

/// Every run on processes of their own, then the summary of those that ran.
int run_many(const Options& opts, const std::vector<RunPlan>& runs, FILE* out, FILE* err) {
    const int cores = usable_cores();
    const long wanted = opts.jobs > 0 ? opts.jobs : cores;
    const int jobs = static_cast<int>(std::min<long>(wanted, static_cast<long>(runs.size())));
    Options each = opts;
    // The processes share the cores unless the command line says otherwise.
    if (opts.threads == 0) each.threads = std::max(1, cores / jobs);
    Progress progress(err, static_cast<long>(runs.size()), "run");
    const RunOne one = [&](const RunPlan& plan, Summary& s) {
        return run_one(each, plan, outputs_for(each, plan, true), nullptr, err, s, false);
    };
    const std::vector<RunResult> results =
        run_in_processes(runs, jobs, one, err, [&progress](long done) { progress.update(done); });
    progress.finish();
    if (const int signal = interrupted()) {
        std::fprintf(err, "vorlan-sim: stopped by signal %d (%s); no summary was written\n", signal,
                     strsignal(signal));
        return interrupted_status(signal);
    }
    int status = worst_status(runs, results, err);
    std::vector<std::string> rows;
    for (const RunResult& result : results)
        if (!result.row.empty()) rows.push_back(result.row);
    if (!write_summary(opts.summary, rows, out, err)) {
        std::fprintf(err, "vorlan-sim: writing the summary failed\n");
        status = std::max(status, 1);
    }
    return status;
}

/// More threads than the process may use only slow the brains down: they are capped, with a
/// note.
void cap_threads(Options& opts, FILE* err) {
    const int cores = usable_cores();
    if (opts.threads <= cores) return;
    std::fprintf(err,
                 "vorlan-sim: --threads %ld: the process may use %d processors, so the brains "
                 "think on %d threads\n",
                 opts.threads, cores, cores);
    opts.threads = cores;
}

}  // namespace

int run(int argc, const char* const* argv, FILE* out, FILE* err) {
    Options opts;
    std::string error;
    if (!parse_args(argc, argv, opts, error)) {
        std::fprintf(err, "vorlan-sim: %s\n%s", error.c_str(), usage_text());
        return 2;
    }
    if (opts.help) {
        std::fputs(usage_text(), out);
        return 0;
    }
    std::vector<RunPlan> runs;
    const bool name_states = opts.random_state.has_value() || opts.repeat > 1;
    if (!plan_runs(opts.scenes, opts.repeat, opts.random_state.value_or(random_start_state),
                   name_states, runs, error)) {
        std::fprintf(err, "vorlan-sim: %s\n%s", error.c_str(), usage_text());
        return 2;
    }
    cap_threads(opts, err);
    const bool many = runs.size() > 1;
    std::vector<RunFiles> files;
    for (const RunPlan& plan : runs)
        files.push_back(RunFiles{plan.name, plan.scene, outputs_for(opts, plan, many)});
    if (!check_outputs(files, opts.summary, err)) return 2;
    const InterruptGuard guard;
    if (many) return run_many(opts, runs, out, err);

    if (opts.threads == 0) opts.threads = usable_cores();
    Summary summary;
    const int status =
        run_one(opts, runs[0], outputs_for(opts, runs[0], false), out, err, summary, true);
    if (status != 0 || opts.summary.empty()) return status;
    if (interrupted()) return stopped(runs[0], summary.ticks, err);
    return write_summary(opts.summary, {summary_row(summary)}, out, err) ? 0 : 1;
}

}  // namespace sim
