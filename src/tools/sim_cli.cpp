// vorlan-sim's command line: options, the --help text and the run itself.
#include "tools/sim_cli.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "kwfile/kwfile.h"
#include "platform/paths.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "tools/output_file.h"
#include "tools/progress.h"
#include "tools/runs.h"
#include "window/global.h"

namespace sim {

const char* usage_text() {
    return "usage: vorlan-sim FILE.SCN... [--ticks N] [--trace FILE.csv] [--every K] [--threads "
           "N]\n"
           "                  [--save-at N FILE.SCN]...\n"
           "                  [--record SEL... --record-file FILE.csv]\n"
           "                  [--frames DIR [--frame-every K] [--frame-view X0,Y0,SCALE]]\n"
           "                  [--random-state S] [--repeat R] [--jobs J] [--summary FILE.csv]\n"
           "\n"
           "Runs a scenario file without a screen, tick by tick exactly as the program's run\n"
           "loop does (fire, act, post_process, cycle, learn, and the wind turn of each drawn\n"
           "frame), from the same start of the random sequence, so two runs of the same file\n"
           "give the same results. Recording, frames and many runs never change what a run\n"
           "computes: its trace is the same with them and without.\n"
           "\n"
           "  FILE.SCN         the scenario file. Board-object and beast files it names are\n"
           "                   found as the program finds them: relative names from the\n"
           "                   current directory, drive letters through VORLAN_DRIVE_X.\n"
           "                   Several files make several runs (see Many runs below)\n"
           "  --ticks N        number of ticks to run (default 1000, 0 allowed)\n"
           "  --trace FILE     write a CSV trace: one row per beast every K ticks (and for the\n"
           "                   state before the first tick) with the columns\n"
           "                   tick,index,x,y,heading,fat,dammage,jaw_fatigue\n"
           "                   where index is the beast's place in the scene's beast list\n"
           "  --every K        trace and record interval in ticks (default 1)\n"
           "  --threads N      threads for the brain passes (default: the processors the\n"
           "                   process may use, shared out among the jobs of many runs; 1 runs\n"
           "                   everything on one thread). The results are the same for every\n"
           "                   N; a scene with little brain work per tick runs on one thread\n"
           "                   whatever N says\n"
           "  --save-at N FILE write the scene as it stands after tick N (0: before the\n"
           "                   first) to FILE, with every beast's brain state, the particles,\n"
           "                   the wind and the random state; may be given again. Running FILE\n"
           "                   goes on exactly as this run went on from N: its ticks (in the\n"
           "                   trace, --every, --frame-every and --save-at) count on from N,\n"
           "                   and --ticks M runs M more. Many runs save to FILE with the\n"
           "                   run's name, as for --trace\n"
           "  --help           this text\n"
           "\n"
           "Neuron recorder:\n"
           "  --record SEL     neurons to record (repeatable): B:N, B:FIRST-LAST or B:probes,\n"
           "                   B being the beast's place in the beast list as the run starts\n"
           "                   (0 the first) and N the neuron's index in its brain; probes are\n"
           "                   the beast's probe neurons. A beast that dies gets no more rows\n"
           "  --record-file FILE  the CSV the recorder writes: every K ticks (--every) and\n"
           "                   before the first, one row per chosen neuron with the columns\n"
           "                   tick,beast,neuron,stimin,charge,fired,learn_weight_in,input\n"
           "                   (learn_weight_in: the sum of the weights of the learning links\n"
           "                   that end at the neuron; input: what the neuron received in\n"
           "                   that tick, before it integrated)\n"
           "\n"
           "Frames:\n"
           "  --frames DIR     draw the board every K ticks as the run loop draws it (the\n"
           "                   display switches stored in the scene; no probe chart, info line\n"
           "                   or sight lines) and save it as DIR/frame000001.png, ... (frame n\n"
           "                   shows tick n*K). DIR is made when missing;\n"
           "                   frames in it from an earlier run are replaced, never removed\n"
           "  --frame-every K  ticks between frames (default 1)\n"
           "  --frame-view X0,Y0,SCALE  the world point at the top-left corner of the picture\n"
           "                   and the pixels per world unit (default: the whole board)\n"
           "  A film: ffmpeg -framerate 30 -i DIR/frame%06d.png -pix_fmt yuv420p film.mp4\n"
           "\n"
           "Variation and many runs:\n"
           "  --random-state S  start the random source from S (0 to 4294967295) instead of\n"
           "                   the program's start, which is 1 (a scene saved by a run goes\n"
           "                   on from the state it was saved with, unless S is given)\n"
           "  --repeat R       run each scene R times, from the random states S, S+1, ...,\n"
           "                   S+R-1 (S from --random-state, else 1)\n"
           "  --jobs J         processes for many runs (default: the processors available)\n"
           "  --summary FILE   write the summary CSV to FILE, one row per run, columns\n"
           "                   run,random_state,ticks,seconds,ticks_per_second,beasts_alive,\n"
           "                   mean_fat,mean_health,smell_particles,fat_particles\n"
           "  A run is named after its scene file (SEEKER for SEEKER.SCN), with _sS added when\n"
           "  --random-state or --repeat is given (SEEKER_s3). Many runs (several scene files,\n"
           "  or --repeat above 1) write their outputs with the run's name: --trace t.csv gives\n"
           "  t_SEEKER_s3.csv, --record-file likewise, --frames DIR gives DIR/SEEKER_s3/; they\n"
           "  print the summary CSV instead of the report (to --summary FILE when given).\n"
           "\n"
           "At the end a single run prints the ticks per second, the beasts alive, their mean\n"
           "fat and health (dammage), and the numbers of smell and fat particles. A run that\n"
           "takes more than two seconds shows a progress line on the error stream while it\n"
           "runs, when that is a terminal.\n"
           "\n"
           "Output files appear under their names only when complete (they are written to a\n"
           "temporary file beside them and renamed at the end).\n"
           "\n"
           "Exit status: 0 done; 1 an output (trace, record, frame, summary, saved scene)\n"
           "could not be written; 2 bad arguments (such as a bad SEL), a scene file that cannot\n"
           "be read, a SEL naming a beast or neuron the scene lacks, an output file that is the\n"
           "scene or a file it names, a --save-at tick outside the run or a --save-at file\n"
           "whose directory is missing or not writable (nothing is written then). Many runs\n"
           "give the worst status of their runs.\n";
}

namespace {

/// A whole non-negative decimal number.
bool parse_count(const char* s, long& v) {
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(s, &end, 10);
    if (*end != '\0' || errno != 0 || n < 0) return false;
    v = static_cast<long>(n);
    return true;
}

}  // namespace

namespace {

/// A whole number from 1 to `most`.
bool parse_positive(const char* s, long most, long& v) {
    return parse_count(s, v) && v >= 1 && v <= most;
}

/// One option of the research runs (recorder, frames, random state, many runs): 1 taken,
/// 0 not one of them, -1 a mistake (in `error`). `value` fetches the option's value.
int parse_research_option(const char* a, const std::function<const char*(const char*)>& value,
                          Options& opts, std::string& error) {
    const auto is = [a](const char* name) { return std::strcmp(a, name) == 0; };
    if (!is("--record") && !is("--record-file") && !is("--frames") && !is("--frame-every") &&
        !is("--frame-view") && !is("--random-state") && !is("--repeat") && !is("--jobs") &&
        !is("--summary"))
        return 0;
    const char* v = value(a);
    if (v == nullptr) return -1;
    const std::string name = a;
    long n = 0;
    if (is("--record")) {
        RecordSel sel;
        if (!parse_record_sel(v, sel, error)) return -1;
        opts.record.push_back(sel);
    } else if (is("--record-file")) {
        opts.record_file = v;
    } else if (is("--frames")) {
        opts.frames = v;
    } else if (is("--frame-every")) {
        if (!parse_positive(v, 1L << 40, opts.frame_every)) {
            error = name + ": not a whole number above 0: " + v;
            return -1;
        }
    } else if (is("--frame-view")) {
        FrameView view;
        if (!parse_frame_view(v, view, error)) return -1;
        opts.frame_view = view;
    } else if (is("--random-state")) {
        if (!parse_count(v, n) || n > 4294967295L) {
            error = name + ": not a whole number from 0 to 4294967295: " + v;
            return -1;
        }
        opts.random_state = static_cast<std::uint32_t>(n);
    } else if (is("--repeat")) {
        if (!parse_positive(v, 1000000, opts.repeat)) {
            error = name + ": not a whole number from 1 to 1000000: " + v;
            return -1;
        }
    } else if (is("--jobs")) {
        if (!parse_positive(v, 1024, opts.jobs)) {
            error = name + ": not a whole number from 1 to 1024: " + v;
            return -1;
        }
    } else {
        opts.summary = v;
    }
    return 1;
}

/// Options of the research runs that only make sense together.
bool check_research_options(const Options& opts, std::string& error) {
    if (!opts.record.empty() && opts.record_file.empty()) {
        error = "--record needs --record-file FILE.csv";
        return false;
    }
    if (opts.record.empty() && !opts.record_file.empty()) {
        error = "--record-file needs at least one --record SEL";
        return false;
    }
    if (opts.frames.empty() && (opts.frame_every != 1 || opts.frame_view)) {
        error = "--frame-every and --frame-view need --frames DIR";
        return false;
    }
    if (!opts.trace.empty() && opts.trace == opts.record_file) {
        error = "--trace and --record-file name the same file " + opts.trace;
        return false;
    }
    return true;
}

}  // namespace

bool parse_args(int argc, const char* const* argv, Options& opts, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            opts.help = true;
            return true;
        }
        const int research = parse_research_option(a, value, opts, error);
        if (research < 0) return false;
        if (research > 0) continue;
        if (std::strcmp(a, "--ticks") == 0) {
            const char* v = value("--ticks");
            if (v == nullptr) return false;
            if (!parse_count(v, opts.ticks)) {
                error = std::string("--ticks: not a whole number of ticks: ") + v;
                return false;
            }
        } else if (std::strcmp(a, "--every") == 0) {
            const char* v = value("--every");
            if (v == nullptr) return false;
            if (!parse_count(v, opts.every) || opts.every < 1) {
                error = std::string("--every: not a whole number above 0: ") + v;
                return false;
            }
        } else if (std::strcmp(a, "--threads") == 0) {
            const char* v = value("--threads");
            if (v == nullptr) return false;
            if (!parse_count(v, opts.threads) || opts.threads < 1 || opts.threads > 1024) {
                error = std::string("--threads: not a whole number from 1 to 1024: ") + v;
                return false;
            }
        } else if (std::strcmp(a, "--trace") == 0) {
            const char* v = value("--trace");
            if (v == nullptr) return false;
            opts.trace = v;
        } else if (std::strcmp(a, "--save-at") == 0) {
            if (!parse_save_at(argc, argv, i, opts.saves, error)) return false;
        } else if (a[0] == '-' && a[1] != '\0') {
            error = std::string("unknown option ") + a;
            return false;
        } else {
            if (opts.scene.empty()) opts.scene = a;
            opts.scenes.emplace_back(a);
        }
    }
    if (opts.scene.empty()) {
        error = "no scene file given";
        return false;
    }
    return check_research_options(opts, error);
}

namespace {

/// Device and inode of an existing file named as the program names files, or nothing.
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& name) {
    const std::optional<std::string> host = paths::resolve_existing(name);
    struct stat st;
    if (!host || stat(host->c_str(), &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

/// The names that follow "boardofile", "beastfile" and "glyphfile" in the scene file itself,
/// read as the readers read them (a name holding spaces is quoted).
void add_named_in_file(const std::string& scene, std::vector<std::string>& names) {
    const paths::FilePtr fp(paths::open_for_reading(scene));
    if (!fp) return;
    char word[HOST_PATH_MAX];
    while (kw::read_word(fp.get(), word, sizeof word)) {
        if (!kw::is_word(word, "boardofile") && !kw::is_word(word, "beastfile") &&
            !kw::is_word(word, "glyphfile"))
            continue;
        if (!kw::read_name(fp.get(), word, sizeof word, "vorlan-sim")) return;
        names.emplace_back(word);
    }
}

/// Every file the loaded scene came from, as far as it can be known: the scene, the files it
/// names, and the board-object and drawing files its objects and beasts were read from.
std::vector<std::string> scene_files(const std::string& scene, const Scenario& sc) {
    std::vector<std::string> names{scene};
    add_named_in_file(scene, names);
    auto add_object = [&names](const BoardO& o) {
        if (o.from_file[0] != '\0') names.emplace_back(o.from_file);
        if (o.glyph.from_file[0] != '\0') names.emplace_back(o.glyph.from_file);
    };
    for (const BoardO* o = sc.boardos; o != nullptr; o = o->next) add_object(*o);
    for (const BoardO* b = sc.beasts; b != nullptr; b = b->next) add_object(*b);
    return names;
}

/// The scene file or one it names that `trace` would overwrite (the same file by device and
/// inode, however it is spelt), or nothing.
std::optional<std::string> trace_overwrites(const std::string& trace, const std::string& scene,
                                            const Scenario& sc) {
    const auto target = file_identity(trace);
    if (!target) return std::nullopt;
    for (const std::string& name : scene_files(scene, sc))
        if (file_identity(name) == target) return name;
    return std::nullopt;
}

void print_summary(FILE* out, const Summary& s) {
    std::fprintf(out, "ticks: %ld\n", s.ticks);
    std::fprintf(out, "seconds: %.3f\n", s.seconds);
    std::fprintf(out, "ticks per second: %.1f\n", s.ticks_per_second());
    std::fprintf(out, "beasts alive: %d\n", s.alive);
    std::fprintf(out, "mean fat: %.6f\n", s.mean_fat);
    std::fprintf(out, "mean health: %.6f\n", s.mean_health);
    std::fprintf(out, "smell particles: %d\n", s.smells);
    std::fprintf(out, "fat particles: %d\n", s.fat);
}

/// Where one run writes: the names given, or with the run's name in them.
struct RunOutputs {
    std::string trace;
    std::string record;
    std::string frames;
    std::vector<SaveAt> saves;
};

RunOutputs outputs_for(const Options& opts, const RunPlan& plan, bool many) {
    if (!many) return RunOutputs{opts.trace, opts.record_file, opts.frames, opts.saves};
    RunOutputs o;
    for (const SaveAt& save : opts.saves)
        o.saves.push_back(SaveAt{save.tick, run_file_name(save.file, plan.name)});
    if (!opts.trace.empty()) o.trace = run_file_name(opts.trace, plan.name);
    if (!opts.record_file.empty()) o.record = run_file_name(opts.record_file, plan.name);
    if (!opts.frames.empty()) o.frames = opts.frames + "/" + plan.name;
    return o;
}

/// Refuses an output that is the scene or a file it names: true when `path` is safe.
bool output_spares_inputs(const char* what, const std::string& path, const std::string& scene,
                          const Scenario& sc, FILE* err) {
    if (path.empty()) return true;
    const auto input = trace_overwrites(path, scene, sc);
    if (!input) return true;
    std::fprintf(err,
                 "vorlan-sim: the %s file %s would overwrite %s, which the scene is read from\n",
                 what, path.c_str(), input->c_str());
    return false;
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

/// One run of one scene: 0 done, 1 an output could not be written, 2 bad input.
int run_one(const Options& opts, const RunPlan& plan, const RunOutputs& to, FILE* out, FILE* err,
            Summary& summary, bool show_progress) {
    // The scene reader draws the wind from the random source: the state is set first.
    set_random_state(plan.random_state);
    auto sc = std::make_unique<Scenario>();
    const int r = sc->read_file(plan.scene.c_str());
    if (r == 1) {
        std::fprintf(err, "vorlan-sim: cannot open the scene file %s\n", plan.scene.c_str());
        return 2;
    }
    if (r != 0) {
        std::fprintf(err, "vorlan-sim: %s is not a readable scenario file\n", plan.scene.c_str());
        return 2;
    }
    // The sight lines are drawn while the beasts look, not as part of a frame. Saved scenes
    // keep the scene's own switch.
    const int show_sight = sc->dispflags.show_sight;
    sc->dispflags.show_sight = 0;
    sc->set_threads(static_cast<int>(opts.threads));

    if (!output_spares_inputs("trace", to.trace, plan.scene, *sc, err) ||
        !output_spares_inputs("record", to.record, plan.scene, *sc, err) ||
        !output_spares_inputs("summary", opts.summary, plan.scene, *sc, err))
        return 2;
    // A scene saved by a run goes on from where it was saved, with the random state it was
    // saved with, unless the command line chose the random states.
    if (!opts.random_state && opts.repeat <= 1)
        resume_random(*sc);
    else if (sc->saved_run.random)
        set_random_state(plan.random_state);
    const long first = first_tick(*sc);
    const long last = first + std::min(opts.ticks, LONG_MAX - first);
    std::string error;
    if (!check_saves(
            to.saves, first, last, to.trace,
            [&](const std::string& path) { return trace_overwrites(path, plan.scene, *sc); },
            error)) {
        std::fprintf(err, "vorlan-sim: %s\n", error.c_str());
        return 2;
    }
    Recorder recorder;
    if (!opts.record.empty() && !recorder.bind(opts.record, *sc, error)) {
        std::fprintf(err, "vorlan-sim: %s: %s\n", plan.scene.c_str(), error.c_str());
        return 2;
    }
    OutputFile trace, record;
    FrameWriter frames;
    if (!open_output("trace", trace, to.trace, err) ||
        !open_output("record", record, to.record, err))
        return 1;
    if (!to.frames.empty() && !frames.open(to.frames, error)) {
        std::fprintf(err, "vorlan-sim: %s\n", error.c_str());
        return 1;
    }

    bool trace_ok = true, record_ok = true;
    Canvas can = run_canvas();
    Canvas frame_can = frame_canvas(*sc, opts.frame_view);
    sc->check_all_beasts_in_bounds();  // as a run starts
    if (trace.get())
        trace_ok = write_trace_header(trace.get()) && write_trace_rows(trace.get(), first, *sc);
    if (record.get())
        record_ok =
            recorder.write_header(record.get()) && recorder.write_rows(record.get(), first, *sc);
    bool saves_ok = write_due_saves(to.saves, first, *sc, show_sight, err);

    Progress progress(show_progress ? err : nullptr, last - first, "tick");
    const auto start = std::chrono::steady_clock::now();
    for (long t = first + 1; t <= last; ++t) {
        if (!to.frames.empty() && t % opts.frame_every == 0) {
            // Drawing the frame turns the wind, as step() does for an undrawn tick.
            tick(*sc, can);
            if (!frames.write(*sc, frame_can, error)) {
                progress.finish();
                std::fprintf(err, "vorlan-sim: %s\n", error.c_str());
                return 1;
            }
        } else {
            step(*sc, can);
        }
        if (t % opts.every == 0) {
            if (trace.get() && trace_ok) trace_ok = write_trace_rows(trace.get(), t, *sc);
            if (record.get() && record_ok) record_ok = recorder.write_rows(record.get(), t, *sc);
        }
        if (!to.saves.empty() && !write_due_saves(to.saves, t, *sc, show_sight, err))
            saves_ok = false;
        progress.update(t - first);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    progress.finish();

    summary = summarize(*sc, last - first, took.count());
    summary.run = plan.name;
    summary.random_state = plan.random_state;
    if (out != nullptr) print_summary(out, summary);
    if (!trace_ok) trace.discard();
    if (!record_ok) record.discard();
    bool ok = trace_ok && commit_output("trace", trace, to.trace, err);
    if (!trace_ok)
        std::fprintf(err, "vorlan-sim: writing the trace file %s failed\n", to.trace.c_str());
    if (!record_ok)
        std::fprintf(err, "vorlan-sim: writing the record file %s failed\n", to.record.c_str());
    ok = record_ok && commit_output("record", record, to.record, err) && ok;
    return ok && saves_ok ? 0 : 1;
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

/// True when the summary file given would overwrite one of the scene files or a file one
/// names (a scene's own check covers the rest when its run starts).
bool summary_spares_scenes(const Options& opts, FILE* err) {
    const auto target = file_identity(opts.summary);
    if (opts.summary.empty() || !target) return true;
    for (const std::string& scene : opts.scenes) {
        std::vector<std::string> names{scene};
        add_named_in_file(scene, names);
        for (const std::string& name : names) {
            if (file_identity(name) != target) continue;
            std::fprintf(err,
                         "vorlan-sim: the summary file %s would overwrite %s, which a scene is "
                         "read from\n",
                         opts.summary.c_str(), name.c_str());
            return false;
        }
    }
    return true;
}

/// Every run on processes of their own, then the summary of those that ran.
int run_many(const Options& opts, const std::vector<RunPlan>& runs, FILE* out, FILE* err) {
    if (!summary_spares_scenes(opts, err)) return 2;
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
    int status = 0;
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
        status = std::max(status, results[i].status);
        if (results[i].status != 0)
            std::fprintf(err, "vorlan-sim: run %s ended with status %d\n", runs[i].name.c_str(),
                         results[i].status);
        if (!results[i].row.empty()) rows.push_back(results[i].row);
    }
    if (!write_summary(opts.summary, rows, out, err)) status = std::max(status, 1);
    return status;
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
    if (runs.size() > 1) return run_many(opts, runs, out, err);

    if (opts.threads == 0) opts.threads = usable_cores();
    Summary summary;
    const int status =
        run_one(opts, runs[0], outputs_for(opts, runs[0], false), out, err, summary, true);
    if (status != 0 || opts.summary.empty()) return status;
    return write_summary(opts.summary, {summary_row(summary)}, out, err) ? 0 : 1;
}

}  // namespace sim
