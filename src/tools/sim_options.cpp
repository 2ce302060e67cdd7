// vorlan-sim's options: one table gives each option its name, its values, its --help text and
// how it is taken, so the parser and the help can never disagree.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/sim_cli.h"

namespace sim {
namespace {

/// A whole non-negative decimal number.
template <class Number>
bool parse_count(const char* s, Number& v) {
    // An empty string has to be refused here: strtoll would convert nothing, leave `end` on the
    // terminating zero and return 0, so "" would pass as the number 0.
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an error left by an earlier call
    // would make a good number look too large.
    errno = 0;
    const long long n = std::strtoll(s, &end, 10);
    // `*end` catches trailing text: "10x" stops at the x and is refused rather than read as 10.
    if (*end != '\0' || errno != 0 || n < 0) return false;
    v = static_cast<Number>(n);
    return true;
}

/// A whole number from 1 to `most`.
template <class Number>
bool parse_positive(const char* s, Number most, Number& v) {
    // Both `most` and `v` fix the type Number, so the limit must be written in the type of the
    // field it guards (1024L for a long). `v` is written before the range is tested, so after a
    // false return it may hold the rejected number.
    return parse_count(s, v) && v >= 1 && v <= most;
}

/// The longest interval between frames.
constexpr Tick MOST_FRAME_EVERY = Tick{1} << 40;

/// Takes an option's values (`v[0]`, `v[1]`, ...) into the options; false with a message.
using Take = bool (*)(const char* const* v, Options& o, std::string& error);

/// One option of the command line.
struct OptionRow {
    // Compared whole by find_option, so it carries its leading dashes; the usage line and the
    // error messages print it as it stands.
    const char* name;
    const char* values;  ///< what follows it, as the help names it ("N", "N FILE"); "" for none
    // parse_args checks that this many arguments remain before it calls `take`, and skips as many
    // afterwards. It must equal the number of `v` entries that `take` reads: too small and `take`
    // could read past the arguments, too large and the next option would be swallowed.
    int count;           ///< how many values follow it
    const char* needs;   ///< the message when they are missing: "--ticks needs a value"
    int section;         ///< index into `sections`
    // Only adds "..." in the usage line; the parser doesn't look at it. Whether a second use adds
    // or replaces is decided by `take`: --record appends to a vector, while a second --ticks
    // overwrites the first.
    bool repeatable;
    // The final '\n' is required, because option_entry finds the end of each line by searching for
    // it and steps to the character after it.
    const char* help;  ///< lines of the help text, each ending in '\n'
    // A plain function pointer, which the table's lambdas convert to because they capture nothing;
    // that also lets the table be constexpr. An option that needs state must therefore keep it in
    // Options.
    Take take;
};

/// A group of options in the help, with the text that closes it.
struct Section {
    // When it is empty build_usage prints neither a heading nor the blank line before it, so the
    // first group follows straight on from the FILE.SCN entry.
    const char* title;  ///< "" for the first group
    const char* after;
};

// Rows of the option table refer to these by position, so a section inserted anywhere but at the
// end means renumbering the `section` of the rows behind it.
constexpr Section sections[] = {
    {"", ""},
    {"Neuron recorder:", ""},
    {"Frames:", "  A film: ffmpeg -framerate 30 -i DIR/frame%06d.png -pix_fmt yuv420p film.mp4\n"},
    {"Variation and many runs:",
     "  A run is named after its scene file (SEEKER for SEEKER.SCN), with _sS added when\n"
     "  --random-state or --repeat is given (SEEKER_s3). Many runs (several scene files,\n"
     "  or --repeat above 1) write their outputs with the run's name: --trace t.csv gives\n"
     "  t_SEEKER_s3.csv, --record-file likewise, --frames DIR gives DIR/SEEKER_s3/; they\n"
     "  print the summary CSV instead of the report (to --summary FILE when given).\n"},
};

// Returns false so that a check and its message fit in one expression: in `parse_count(...) ||
// fail(...)` the message is built only when the check has failed, and the whole expression is then
// the result of `take`.
bool fail(std::string& error, const std::string& message) {
    error = message;
    return false;
}

// The order of the rows is the order in the usage line and, within a section, in the help. Rows of
// one section should stay together, since usage_lines starts a new line whenever the section
// changes from one row to the next.
constexpr OptionRow option_table[] = {
    {"--ticks", "N", 1, "a value", 0, false, "number of ticks to run (default 1000, 0 allowed)\n",
     [](const char* const* v, Options& o, std::string& error) {
         // 0 is allowed, unlike for --every: such a run computes no tick but can still report on
         // the scene or save it as it was loaded.
         return parse_count(v[0], o.ticks) ||
                fail(error, std::string("--ticks: not a whole number of ticks: ") + v[0]);
     }},
    {"--trace", "FILE", 1, "a value", 0, false,
     "write a CSV trace: one row per beast every K ticks (and for the\n"
     "state before the first tick) with the columns\n"
     "tick,index,x,y,heading,fat,dammage,jaw_fatigue\n"
     "where index is the beast's place in the scene's beast list\n",
     [](const char* const* v, Options& o, std::string&) {
         o.trace = v[0];
         return true;
     }},
    {"--every", "K", 1, "a value", 0, false, "trace and record interval in ticks (default 1)\n",
     [](const char* const* v, Options& o, std::string& error) {
         // parse_count takes 0, so the lower bound is tested separately. A rejected 0 has then
         // already been stored in `o.every`, which does no harm as long as the caller drops the
         // options once parsing has failed.
         return (parse_count(v[0], o.every) && o.every >= 1) ||
                fail(error, std::string("--every: not a whole number above 0: ") + v[0]);
     }},
    {"--threads", "N", 1, "a value", 0, false,
     "threads for the brain passes (default: the processors the\n"
     "process may use, shared out among the jobs of many runs; 1 runs\n"
     "everything on one thread). The results are the same for every\n"
     "N; a scene with little brain work per tick runs on one thread\n"
     "whatever N says\n",
     [](const char* const* v, Options& o, std::string& error) {
         // The lower limit of 1 keeps 0 free as the value of a command line without --threads,
         // where the number is chosen from the processors.
         return parse_positive(v[0], 1024L, o.threads) ||
                fail(error, std::string("--threads: not a whole number from 1 to 1024: ") + v[0]);
     }},
    {"--save-at", "N FILE", 2, "a tick and a file", 0, true,
     "write the scene as it stands after tick N (0: before the\n"
     "first) to FILE, with every beast's brain state, the particles,\n"
     "the wind and the random state; may be given again. Running FILE\n"
     "goes on exactly as this run went on from N: its ticks (in the\n"
     "trace, --every, --frame-every and --save-at) count on from N,\n"
     "and --ticks M runs M more. Many runs save to FILE with the\n"
     "run's name, as for --trace\n",
     [](const char* const* v, Options& o, std::string& error) {
         // parse_save_at appends to the list and writes its own message. Whether the tick lies
         // within the run can't be told yet, since that depends on the scene; check_saves tests it
         // later.
         return parse_save_at(v[0], v[1], o.saves, error);
     }},
    {"--until", "EVENT", 1, "an event", 0, false,
     "stop after the tick in which EVENT first happens and print\n"
     "\"stopped at tick T: EVENT\" (a run it never happens in runs its\n"
     "--ticks and prints \"not stopped: EVENT did not happen by tick\n"
     "T\"). EVENT is one of: fire:B:N (neuron N of beast B fired),\n"
     "death (any beast died), death:B, eat:B, bite:B (B closed its\n"
     "jaws on a beast that was bitten), bitten:B (B's health fell,\n"
     "short of starving), fat-below:B:X (B's fat fell from X or more\n"
     "to below X). B is the beast's place in the beast list as the\n"
     "run starts (0 the first). The run loop's breakpoints stop on\n"
     "the same events after the same tick. Many runs each stop on\n"
     "their own and say so on the error stream; their summary counts\n"
     "the ticks they ran\n",
     [](const char* const* v, Options& o, std::string& error) {
         // Parsed into a local first, so `o.until` is set only by a complete event; check_together
         // reads its presence as "--until was given".
         UntilEvent event;
         if (!parse_until(v[0], event, error)) return false;
         o.until = event;
         return true;
     }},
    {"--save-at-stop", "FILE", 1, "a value", 0, false,
     "with --until: write the scene as it stands after the tick the\n"
     "run stopped at to FILE, as --save-at does (FILE opens in the\n"
     "scenario editor and runs on as this run would have); nothing\n"
     "is written when the event does not happen. Many runs save to\n"
     "FILE with the run's name\n",
     [](const char* const* v, Options& o, std::string&) {
         // Whether --until is there too is left to check_together, after the last argument, so the
         // two options may come in either order.
         o.stop_save = v[0];
         return true;
     }},
    {"--help", "", 0, "", 0, false, "this text\n",
     [](const char* const*, Options& o, std::string&) {
         // parse_args looks at this flag after each option and stops there, so --help works
         // without a scene file.
         o.help = true;
         return true;
     }},
    {"--record", "SEL", 1, "a value", 1, true,
     "neurons to record (repeatable): B:N, B:FIRST-LAST or B:probes,\n"
     "B being the beast's place in the beast list as the run starts\n"
     "(0 the first) and N the neuron's index in its brain; probes are\n"
     "the beast's probe neurons. A beast that dies gets no more rows\n",
     [](const char* const* v, Options& o, std::string& error) {
         // Each use adds one selection, in the order given. Only the form of SEL is judged here,
         // as no scene has been loaded that could say which beasts and neurons exist.
         RecordSel sel;
         if (!parse_record_sel(v[0], sel, error)) return false;
         o.record.push_back(sel);
         return true;
     }},
    {"--record-file", "FILE", 1, "a value", 1, false,
     "the CSV the recorder writes: every K ticks (--every) and\n"
     "before the first, one row per chosen neuron with the columns\n"
     "tick,beast,neuron,stimin,charge,fired,learn_weight_in,input\n"
     "(learn_weight_in: the sum of the weights of the learning links\n"
     "that end at the neuron; input: what the neuron received in\n"
     "that tick, before it integrated)\n",
     [](const char* const* v, Options& o, std::string&) {
         o.record_file = v[0];
         return true;
     }},
    {"--frames", "DIR", 1, "a value", 2, false,
     "draw the board every K ticks as the run loop draws it (the\n"
     "display switches stored in the scene; no probe chart, info line\n"
     "or sight lines) and save it as DIR/frame000001.png, ... (frame n\n"
     "shows tick n*K). DIR is made when missing;\n"
     "frames in it from an earlier run are replaced, never removed\n",
     [](const char* const* v, Options& o, std::string&) {
         o.frames = v[0];
         return true;
     }},
    {"--frame-every", "K", 1, "a value", 2, false, "ticks between frames (default 1)\n",
     [](const char* const* v, Options& o, std::string& error) {
         // The upper limit is 2 to the power 40, so the message ends its range with 1099511627776.
         // It is built from the constant, so that changing the limit changes the text with it.
         return parse_positive(v[0], MOST_FRAME_EVERY, o.frame_every) ||
                fail(error, "--frame-every: not a whole number from 1 to " +
                                std::to_string(MOST_FRAME_EVERY) + ": " + v[0]);
     }},
    {"--frame-view", "X0,Y0,SCALE", 1, "a value", 2, false,
     "the world point at the top-left corner of the picture\n"
     "and the pixels per world unit (default: the whole board)\n",
     [](const char* const* v, Options& o, std::string& error) {
         // As with --until, a local takes the parsed value and the optional is set only on
         // success; an empty optional means the whole board.
         FrameView view;
         if (!parse_frame_view(v[0], view, error)) return false;
         o.frame_view = view;
         return true;
     }},
    {"--random-state", "S", 1, "a value", 3, false,
     "start the random source from S (0 to 4294967295) instead of\n"
     "the program's start, which is 1 (a scene saved by a run goes\n"
     "on from the state it was saved with, unless S is given)\n",
     [](const char* const* v, Options& o, std::string& error) {
         // Read into a long and compared before it is narrowed. Parsed straight into 32 bits,
         // 4294967296 would wrap round to 0 and be accepted as a valid state.
         long n = 0;
         if (!parse_count(v[0], n) || n > 4294967295L)
             return fail(
                 error,
                 std::string("--random-state: not a whole number from 0 to 4294967295: ") + v[0]);
         o.random_state = static_cast<std::uint32_t>(n);
         return true;
     }},
    {"--repeat", "R", 1, "a value", 3, false,
     "run each scene R times, from the random states S, S+1, ...,\n"
     "S+R-1 (S from --random-state, else 1)\n",
     [](const char* const* v, Options& o, std::string& error) {
         // The limit is a long because `o.repeat` is one; an int literal would make the two
         // arguments disagree on the template's type and not compile.
         return parse_positive(v[0], 1000000L, o.repeat) ||
                fail(error, std::string("--repeat: not a whole number from 1 to 1000000: ") + v[0]);
     }},
    {"--jobs", "J", 1, "a value", 3, false,
     "processes for many runs (default: the processors available)\n",
     [](const char* const* v, Options& o, std::string& error) {
         // As with --threads, 0 can't be given and so keeps its meaning of "not given".
         return parse_positive(v[0], 1024L, o.jobs) ||
                fail(error, std::string("--jobs: not a whole number from 1 to 1024: ") + v[0]);
     }},
    {"--summary", "FILE", 1, "a value", 3, false,
     "write the summary CSV to FILE, one row per run, columns\n"
     "run,random_state,ticks,seconds,ticks_per_second,beasts_alive,\n"
     "mean_fat,mean_health,smell_particles,fat_particles\n",
     [](const char* const* v, Options& o, std::string&) {
         o.summary = v[0];
         return true;
     }},
};

const OptionRow* find_option(const char* arg) {
    // -h has no row of its own: it is turned into the long name, so it shares the row of --help
    // and doesn't show up in the usage line.
    if (std::strcmp(arg, "-h") == 0) arg = "--help";
    // Names must match in full: "--tick" and "--ticks=5" are both unknown options. The pointer
    // returned is into the constant table, so it stays valid for the whole program.
    for (const OptionRow& option : option_table)
        if (std::strcmp(option.name, arg) == 0) return &option;
    return nullptr;
}

/// "--ticks N" as the help and the usage line name it.
std::string with_values(const OptionRow& option) {
    std::string s = option.name;
    // --help has no values, and the test keeps a stray space out of "[--help]".
    if (*option.values != '\0') s += std::string(" ") + option.values;
    return s;
}

/// The usage line: every option in brackets, wrapped under the program name.
std::string usage_lines() {
    // `text` gathers the whole result while `line` holds just the line being filled, whose length
    // decides where to wrap.
    const std::string lead = "usage: vorlan-sim FILE.SCN...";
    // 18 is the length of "usage: vorlan-sim ", so wrapped lines start under FILE.SCN; it has to
    // follow if the lead changes.
    const std::string indent(18, ' ');
    std::string text = lead, line = lead;
    int section = 0;
    for (const OptionRow& option : option_table) {
        std::string item = "[";
        item += with_values(option);
        item += option.repeatable ? "]..." : "]";
        // Each group of options starts a line of its own.
        if (option.section != section || line.size() + 1 + item.size() > 90) {
            // A wrap comes with a new section or when the item and the space before it would take
            // the line past 90 characters. The lead has 29, and the items up to "[--threads N]"
            // bring it to 82; "[--save-at N FILE]..." would need 22 more, 104 in all, so it opens
            // the second line. The indent already separates the item, so no extra space is added
            // here.
            text += '\n';
            text += indent;
            line = indent;
        } else {
            text += " ";
            line += " ";
        }
        text += item;
        line += item;
        section = option.section;
    }
    return text + "\n";
}

/// An option's entry: its name and values, then its help lines in a column.
std::string option_entry(const OptionRow& option) {
    // The same column at which the text of the FILE.SCN entry in build_usage starts; that entry is
    // aligned by hand, so the two must change together.
    constexpr std::size_t column = 19;
    std::string head = "  " + with_values(option);
    // "  --ticks N" has 11 characters and gets 8 spaces. A head of 19 or more can't be padded and
    // gets two spaces instead: "  --save-at-stop FILE" has 21, so its first help line starts at 23
    // while the following ones stay at 19.
    head += head.size() < column ? std::string(column - head.size(), ' ') : "  ";
    std::string text;
    const char* line = option.help;
    while (*line != '\0') {
        const char* end = std::strchr(line, '\n');
        // `text` is empty only for the first line, which therefore gets the head; later lines get
        // blanks of the column's width. The range runs to `end + 1` so that the newline is copied
        // along.
        text += (text.empty() ? head : std::string(column, ' ')) + std::string(line, end + 1);
        line = end + 1;
    }
    return text;
}

std::string build_usage() {
    std::string text = usage_lines();
    text +=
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
        "                   Several files make several runs (see Many runs below)\n";
    // The count is taken from the array itself, so a new section is printed without a change here.
    for (int s = 0; s < static_cast<int>(sizeof sections / sizeof sections[0]); ++s) {
        if (*sections[s].title != '\0') text += std::string("\n") + sections[s].title + "\n";
        // The whole table is searched for each section, so a row appears under its section's
        // heading wherever it stands in the table. A row whose number has no section would be
        // parsed but left out of the help.
        for (const OptionRow& option : option_table)
            if (option.section == s) text += option_entry(option);
        text += sections[s].after;
    }
    text +=
        "\n"
        "At the end a single run prints the ticks per second, the beasts alive, their mean\n"
        "fat and health (dammage), and the numbers of smell and fat particles. A run that\n"
        "takes more than two seconds shows a progress line on the error stream while it\n"
        "runs, when that is a terminal.\n"
        "\n"
        "Output files appear under their names only when complete (they are written to a\n"
        "temporary file beside them and renamed at the end).\n"
        "\n"
        "Before anything runs, every output of every run is compared with every other and\n"
        "with every file any run reads (the scenes and the files they name), however the\n"
        "names are spelt; an output over a file you may not write, a saved scene onto\n"
        "something that cannot be a regular file and frames into something that is not a\n"
        "directory are refused too. --threads above the processors the process may use is\n"
        "capped, with a note. SIGINT, SIGTERM and SIGHUP stop the runs at the next tick,\n"
        "remove every temporary and put no output under its name; the runs of many end\n"
        "with the process that started them.\n"
        "\n"
        "Exit status: 0 done; 1 an output (trace, record, frame, summary, saved scene, the\n"
        "report) could not be written; 2 bad arguments (such as a bad SEL), a scene file that\n"
        "cannot be read, a SEL or an EVENT naming a beast or neuron the scene lacks, a\n"
        "malformed EVENT, an output refused as above, a --save-at tick outside the run or a\n"
        "--save-at or --save-at-stop file whose directory is missing or not writable\n"
        "(nothing is written then); a run stopped by --until ends with 0; 128 + N stopped by "
        "signal N\n"
        "(130 SIGINT, 143 SIGTERM, 129 SIGHUP). Many runs give the worst status of their\n"
        "runs; a run whose process a signal ended counts as 128 + N.\n";
    return text;
}

/// Options of the research runs that only make sense together.
bool check_together(const Options& opts, std::string& error) {
    // Each half of the pair is useless alone: selections without a file have nowhere to go, and a
    // file without selections would have no rows.
    if (!opts.record.empty() && opts.record_file.empty())
        return fail(error, "--record needs --record-file FILE.csv");
    if (opts.record.empty() && !opts.record_file.empty())
        return fail(error, "--record-file needs at least one --record SEL");
    if (!opts.stop_save.empty() && !opts.until)
        return fail(error, "--save-at-stop needs --until EVENT");
    // A --frame-every of 1 can't be told from the default, so giving exactly that without --frames
    // passes and changes nothing.
    if (opts.frames.empty() && (opts.frame_every != 1 || opts.frame_view))
        return fail(error, "--frame-every and --frame-view need --frames DIR");
    return true;
}

}  // namespace

const char* usage_text() {
    // Static because the caller gets a pointer into the string: it is built at the first call and
    // kept, so the pointer outlives this function and later calls return the same text.
    static const std::string text = build_usage();
    return text.c_str();
}

bool parse_args(int argc, const char* const* argv, Options& opts, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Anything without a leading dash is a scene file, and so is "-" alone. A scene whose name
        // begins with a dash has to be given with a path, such as ./-A.SCN.
        if (a[0] != '-' || a[1] == '\0') {
            opts.scenes.emplace_back(a);
            continue;
        }
        const OptionRow* option = find_option(a);
        if (option == nullptr) return fail(error, std::string("unknown option ") + a);
        // The last value would stand at `i + count`, which must be below argc. For "vorlan-sim
        // --save-at 5" argc is 3 and 1 + 2 reaches it, so the file is missing; "vorlan-sim --ticks
        // 5" gives 1 + 1 and passes.
        if (i + option->count >= argc)
            return fail(error, std::string(option->name) + " needs " + option->needs);
        // The values go to `take` as they stand, even when they look like options: "--trace
        // --ticks" writes the trace to a file called --ticks.
        if (!option->take(argv + i + 1, opts, error)) return false;
        // Later arguments aren't looked at, and neither the scene nor the combinations are
        // checked. A mistake before --help is still reported, as it returned false first.
        if (opts.help) return true;
        // Skips the values only; the loop's own increment steps over the option's name.
        i += option->count;
    }
    // Checked only after the loop, so scene files and options may be mixed in any order.
    if (opts.scenes.empty()) return fail(error, "no scene file given");
    return check_together(opts, error);
}

}  // namespace sim
