// vorlan-sim's command line: options, the --help text and the run itself.
#include "tools/sim_cli.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "beast/beast.h"
#include "kwfile/kwfile.h"
#include "platform/paths.h"
#include "scena/scena.h"
#include "scena/sim.h"
#include "window/global.h"

namespace sim {

const char* usage_text() {
    return "usage: vorlan-sim FILE.SCN [--ticks N] [--trace FILE.csv] [--every K] [--threads N]\n"
           "                  [--save-at N FILE.SCN]...\n"
           "\n"
           "Runs a scenario file without a screen, tick by tick exactly as the program's run\n"
           "loop does (fire, act, post_process, cycle, learn, and the wind turn of each drawn\n"
           "frame), from the same start of the random sequence, so two runs of the same file\n"
           "give the same results.\n"
           "\n"
           "  FILE.SCN         the scenario file. Board-object and beast files it names are\n"
           "                   found as the program finds them: relative names from the\n"
           "                   current directory, drive letters through VORLAN_DRIVE_X.\n"
           "  --ticks N        number of ticks to run (default 1000, 0 allowed)\n"
           "  --trace FILE     write a CSV trace: one row per beast every K ticks (and for the\n"
           "                   state before the first tick) with the columns\n"
           "                   tick,index,x,y,heading,fat,dammage,jaw_fatigue\n"
           "                   where index is the beast's place in the scene's beast list\n"
           "  --every K        trace interval in ticks (default 1)\n"
           "  --threads N      threads for the brain passes (default: the processors the\n"
           "                   process may use; 1 runs everything on one thread). The results\n"
           "                   are the same for every N; a scene with little brain work per\n"
           "                   tick runs on one thread whatever N says\n"
           "  --save-at N FILE write the scene as it stands after tick N (0: before the\n"
           "                   first) to FILE, with every beast's brain state, the particles,\n"
           "                   the wind and the random state; may be given again. Running FILE\n"
           "                   goes on exactly as this run went on from N: its ticks (in the\n"
           "                   trace, --every and --save-at) count on from N, and --ticks M\n"
           "                   runs M more\n"
           "  --help           this text\n"
           "\n"
           "At the end it prints the ticks per second, the beasts alive, their mean fat and\n"
           "health (dammage), and the numbers of smell and fat particles.\n"
           "\n"
           "Exit status: 0 done; 1 the trace or a saved scene could not be written; 2 bad\n"
           "arguments, a scene file that cannot be read, a trace or --save-at file that is the\n"
           "scene or a file it names, a --save-at tick outside the run or a --save-at file\n"
           "whose directory is missing or not writable (nothing is written then).\n";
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
        } else if (opts.scene.empty()) {
            opts.scene = a;
        } else {
            error = std::string("more than one scene file: ") + a;
            return false;
        }
    }
    if (opts.scene.empty()) {
        error = "no scene file given";
        return false;
    }
    return true;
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

void print_summary(FILE* out, const Scenario& sc, long ticks, double seconds) {
    int alive = 0;
    double fat = 0.0, health = 0.0;
    for (const Beast* b = sc.beasts; b != nullptr; b = static_cast<const Beast*>(b->next)) {
        if (!(b->dammage > 0.0f)) continue;
        ++alive;
        fat += b->fat;
        health += b->dammage;
    }
    const double tps = seconds > 0.0 ? ticks / seconds : 0.0;
    std::fprintf(out, "ticks: %ld\n", ticks);
    std::fprintf(out, "seconds: %.3f\n", seconds);
    std::fprintf(out, "ticks per second: %.1f\n", tps);
    std::fprintf(out, "beasts alive: %d\n", alive);
    std::fprintf(out, "mean fat: %.6f\n", alive ? fat / alive : 0.0);
    std::fprintf(out, "mean health: %.6f\n", alive ? health / alive : 0.0);
    std::fprintf(out, "smell particles: %d\n", sc.num_smells);
    std::fprintf(out, "fat particles: %d\n", sc.num_fat);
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

    auto sc = std::make_unique<Scenario>();
    const int r = sc->read_file(opts.scene.c_str());
    if (r == 1) {
        std::fprintf(err, "vorlan-sim: cannot open the scene file %s\n", opts.scene.c_str());
        return 2;
    }
    if (r != 0) {
        std::fprintf(err, "vorlan-sim: %s is not a readable scenario file\n", opts.scene.c_str());
        return 2;
    }
    // The sight lines are pictures only; nothing is drawn here. Saved scenes keep the switch.
    const int show_sight = sc->dispflags.show_sight;
    sc->dispflags.show_sight = 0;
    sc->set_threads(opts.threads > 0 ? static_cast<int>(opts.threads) : usable_cores());

    if (!opts.trace.empty()) {
        if (const auto input = trace_overwrites(opts.trace, opts.scene, *sc)) {
            std::fprintf(err,
                         "vorlan-sim: the trace file %s would overwrite %s, which the scene "
                         "is read from\n",
                         opts.trace.c_str(), input->c_str());
            return 2;
        }
    }
    // A scene saved by a run goes on from where it was saved.
    resume_random(*sc);
    const long first = first_tick(*sc);
    const long last = first + std::min(opts.ticks, LONG_MAX - first);
    if (!check_saves(
            opts.saves, first, last, opts.trace,
            [&](const std::string& path) { return trace_overwrites(path, opts.scene, *sc); },
            error)) {
        std::fprintf(err, "vorlan-sim: %s\n", error.c_str());
        return 2;
    }
    FILE* trace = nullptr;
    if (!opts.trace.empty()) {
        trace = std::fopen(opts.trace.c_str(), "w");
        if (trace == nullptr) {
            std::fprintf(err, "vorlan-sim: cannot create the trace file %s\n", opts.trace.c_str());
            return 1;
        }
    }
    bool trace_ok = true;
    Canvas can = run_canvas();
    sc->check_all_beasts_in_bounds();  // as a run starts
    if (trace) trace_ok = write_trace_header(trace) && write_trace_rows(trace, first, *sc);
    bool saves_ok = write_due_saves(opts.saves, first, *sc, show_sight, err);

    const auto start = std::chrono::steady_clock::now();
    for (long t = first + 1; t <= last; ++t) {
        step(*sc, can);
        if (trace && trace_ok && t % opts.every == 0) trace_ok = write_trace_rows(trace, t, *sc);
        if (!opts.saves.empty() && !write_due_saves(opts.saves, t, *sc, show_sight, err))
            saves_ok = false;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    if (trace && std::fclose(trace) != 0) trace_ok = false;
    print_summary(out, *sc, opts.ticks, took.count());
    if (!trace_ok) {
        std::fprintf(err, "vorlan-sim: writing the trace file %s failed\n", opts.trace.c_str());
        return 1;
    }
    return saves_ok ? 0 : 1;
}

}  // namespace sim
