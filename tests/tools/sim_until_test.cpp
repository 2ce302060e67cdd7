// vorlan-sim --until and --save-at-stop: where runs stop, what they save there, how a saved
// stop runs on, many runs each stopping on their own, and the input refused.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/runs.h"
#include "tools/sim_support.h"

namespace {

using simtest::Result;
using simtest::run_sim;
using simtest::run_sim_within_file_size;

// The scene comes from the test data directory and is loaded by its full path, so the tests do not
// depend on the working directory.
std::string quick_hunt() {
    return std::string(VORLAN_TEST_DATA) + "/scena/QUICK_HUNT.SCN";
}

// `name` is given without its ending: "SEEKER" becomes SEEKER.SCN in the distribution directory.
std::string sample(const char* name) {
    return std::string(VORLAN_DIST_DIR) + "/" + name + ".SCN";
}

/// The trace rows (header left out) with ticks from `from` to `to`.
std::string rows_between(const std::string& trace, long from, long to) {
    std::istringstream in(trace);
    std::string line, out;
    // The header must go before the loop, as std::stol throws on a row that does not begin with a
    // number.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // The tick is the first column, so everything before the first comma is the number. A row
        // without a comma is parsed whole.
        const long tick = std::stol(line.substr(0, line.find(',')));
        // Both ends are included, and the newline that getline took off is put back, so the result
        // can be compared with the text of a whole trace file.
        if (tick >= from && tick <= to) out += line + "\n";
    }
    return out;
}

/// The tick of "stopped at tick T: EVENT" in `text`; -1 when it is not there.
long stop_tick(const std::string& text, const std::string& event) {
    const std::string lead = "stopped at tick ";
    // A line with the right lead but another event does not end the search, since the same words
    // can also introduce a notice such as the one about a save that was not written.
    for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        // The first colon after the lead ends the tick, so the event may hold colons itself. In
        // "stopped at tick 270: fire:0:5" the lead is 16 characters and the colon stands at 19,
        // which gives the tick "270" and, two characters on, the event "fire:0:5".
        const std::size_t colon = text.find(':', at);
        const std::size_t end = text.find('\n', colon);
        // The event must match to the end of its line, so "death" is not found in a line that says
        // "death:1".
        if (text.substr(colon + 2, end - colon - 2) == event)
            return std::stol(text.substr(at + lead.size(), colon - at - lead.size()));
    }
    return -1;
}

// Length of the full run each case is compared with. Every event in the cases has to happen before
// this tick, or the case fails.
constexpr long kTicks = 900;

// Each case makes one full run as the reference and checks three others against it: the run that
// stops at t must equal its beginning, the run resumed from the saved stop must equal its end, and
// a run one tick shorter must not stop at all. No stop tick is written into the cases; t is read
// from the output.
TEST(SimUntil, StopsWhereTheEventHappensAndTheSavedStopRunsOnBitForBit) {
    const std::string dir = vtest::temp_dir();
    struct Case {
        std::string scene;
        const char* event;
    };
    const Case cases[] = {
        {quick_hunt(), "death"},
        {quick_hunt(), "death:1"},
        {quick_hunt(), "bite:0"},
        {quick_hunt(), "bitten:1"},
        {quick_hunt(), "eat:0"},
        {quick_hunt(), "fire:0:5"},
        {quick_hunt(), "fat-below:1:0.99"},
        {sample("FORAGER"), "eat:0"},
        {sample("FORAGER"), "fat-below:0:0.95"},
        {sample("SEEKER"), "fire:0:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.event);
        const std::string full_trace = dir + "/full.csv";
        ASSERT_EQ(
            run_sim({c.scene, "--ticks", std::to_string(kTicks), "--trace", full_trace}).status, 0);
        const std::string full = vtest::read_text(full_trace);

        const std::string saved = dir + "/STOP.SCN", stopped_trace = dir + "/stopped.csv";
        // All cases save to the same name. Without the removal, a case that saved nothing could
        // pass on the scene left by the case before it.
        std::filesystem::remove(saved);
        const Result r = run_sim({c.scene, "--ticks", std::to_string(kTicks), "--until", c.event,
                                  "--save-at-stop", saved, "--trace", stopped_trace});
        ASSERT_EQ(r.status, 0) << r.err;
        const long t = stop_tick(r.out, c.event);
        // This catches the -1 of a missing stop line, and also a stop at tick 0, for which the run
        // to t - 1 below would have a negative length.
        ASSERT_GT(t, 0) << r.out;
        // The stop has to come before the end, so that at least one tick is left for the resumed
        // run.
        ASSERT_LT(t, kTicks);
        // Position 0 means that the stop line is the very first thing printed.
        EXPECT_EQ(r.out.find("stopped at tick"), 0u) << r.out;
        // This run began at tick 0, so the ticks it ran and the tick it stopped at are the same
        // number.
        EXPECT_NE(r.out.find("\nticks: " + std::to_string(t) + "\n"), std::string::npos);
        // The stopped run is the full run up to its stop.
        EXPECT_EQ(vtest::read_text(stopped_trace),
                  "tick,index,x,y,heading,fat,dammage,"
                  "jaw_fatigue\n" +
                      rows_between(full, 0, t));
        // The saved scene carries its tick, and the newlines on both sides make the match a whole
        // line.
        EXPECT_NE(vtest::read_text(saved).find("\nrun_tick " + std::to_string(t) + "\n"),
                  std::string::npos);

        // Run on from the stop, it gives the rest of the full run.
        const std::string resumed_trace = dir + "/resumed.csv";
        // --ticks counts from the start of this run, not from tick 0: after a stop at 270, 630
        // ticks remain to reach 900.
        const Result on =
            run_sim({saved, "--ticks", std::to_string(kTicks - t), "--trace", resumed_trace});
        ASSERT_EQ(on.status, 0) << on.err;
        // The rows of tick t are in both ranges, so the resumed trace has to open with the state
        // that was saved, under its old tick number. The rows are compared as text, so every
        // printed digit counts.
        EXPECT_EQ(rows_between(vtest::read_text(resumed_trace), t, kTicks),
                  rows_between(full, t, kTicks));
        // The event happened in tick t for the first time: a run to t - 1 does not stop.
        const Result before =
            run_sim({c.scene, "--ticks", std::to_string(t - 1), "--until", c.event});
        EXPECT_NE(before.out.find("not stopped: " + std::string(c.event) +
                                  " did not happen by tick " + std::to_string(t - 1) + "\n"),
                  std::string::npos)
            << before.out;
    }

    // A saved stop run on to another event counts its ticks on from the stop.
    const std::string bite = dir + "/BITE.SCN";
    // The first bite is at tick 252, which follows from the numbers below: death at 270 after 18
    // more ticks.
    ASSERT_EQ(run_sim({quick_hunt(), "--until", "bite:0", "--save-at-stop", bite}).status, 0);
    const Result death = run_sim({bite, "--until", "death"});
    // "stopped at" gives the tick counted from the original start, while "ticks:" counts only
    // those of this run. Searching backwards from position 0 makes this a test of how the output
    // begins.
    EXPECT_EQ(death.out.rfind("stopped at tick 270: death\nticks: 18\n", 0), 0u) << death.out;
}

TEST(SimUntil, AnEventThatNeverHappensRunsTheWholeRunAndSavesNothing) {
    const std::string dir = vtest::temp_dir();
    // The hunter is never bitten; the prey dies before a save due later.
    const Result never = run_sim({quick_hunt(), "--ticks", "300", "--until", "bitten:0",
                                  "--save-at-stop", dir + "/STOP.SCN"});
    // An event that does not happen is no error: the run ends with status 0 and says so in its
    // output.
    EXPECT_EQ(never.status, 0) << never.err;
    EXPECT_EQ(never.out.find("not stopped: bitten:0 did not happen by tick 300\nticks: 300\n"), 0u)
        << never.out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/STOP.SCN"));

    // The two saves lie on either side of the death at 270: the one due at 200 is written, the one
    // due at 280 is not reached.
    const Result early =
        run_sim({quick_hunt(), "--ticks", "300", "--until", "death", "--save-at", "280",
                 dir + "/AT280.SCN", "--save-at", "200", dir + "/AT200.SCN"});
    EXPECT_EQ(early.status, 0) << early.err;
    EXPECT_EQ(stop_tick(early.out, "death"), 270);
    EXPECT_TRUE(std::filesystem::exists(dir + "/AT200.SCN"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/AT280.SCN"));
    // The skipped save is named on the error output, though the status stays 0.
    EXPECT_NE(
        early.err.find("stopped at tick 270: --save-at 280 " + dir + "/AT280.SCN was not written"),
        std::string::npos)
        << early.err;
}

TEST(SimUntil, AStopThatCannotBeSavedEndsWithOneAndLeavesNothing) {
    const std::string dir = vtest::temp_dir();
    const std::string report = dir + "/report.txt";
    // A file size limit stands in for a full disk: the saved scene meets it.
    const int code = run_sim_within_file_size(
        {quick_hunt(), "--ticks", "900", "--until", "death", "--save-at-stop", dir + "/S.SCN"},
        4000, report);
    // A failed save gives 1, unlike refused arguments, which give 2.
    EXPECT_EQ(code, 1);
    const std::string said = vtest::read_text(report);
    EXPECT_NE(said.find("writing the scene at tick 270 to " + dir + "/S.SCN failed"),
              std::string::npos)
        << said;
    // The stop is still reported although saving it failed.
    EXPECT_NE(said.find("stopped at tick 270: death\n"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(dir + "/S.SCN"));
    // Nothing else is left beside it either (the temporary is gone).
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "report.txt");
}

TEST(SimUntil, ManyRunsEachStopOnTheirOwn) {
    const std::string dir = vtest::temp_dir();
    // Two scenes repeated three times make six runs on two jobs. Each saves to its own file, with
    // the run's name put before the ending: S.SCN becomes S_FORAGER_s2.SCN.
    const Result many = run_sim({quick_hunt(), sample("FORAGER"), "--ticks", "900", "--repeat", "3",
                                 "--jobs", "2", "--until", "fire:0:5", "--save-at-stop",
                                 dir + "/S.SCN", "--summary", dir + "/sum.csv"});
    ASSERT_EQ(many.status, 0) << many.err;
    const std::string summary = vtest::read_text(dir + "/sum.csv");
    int stopped = 0, not_stopped = 0;
    for (const auto& [scene, name] :
         {std::pair{quick_hunt(), "QUICK_HUNT"}, std::pair{sample("FORAGER"), "FORAGER"}}) {
        for (int state = 1; state <= 3; ++state) {
            const std::string run = std::string(name) + "_s" + std::to_string(state);
            SCOPED_TRACE(run);
            // The same run alone, from its random state.
            const Result alone = run_sim({scene, "--ticks", "900", "--until", "fire:0:5",
                                          "--random-state", std::to_string(state)});
            ASSERT_EQ(alone.status, 0) << alone.err;
            const long t = stop_tick(alone.out, "fire:0:5");
            const std::string saved = dir + "/S_" + run + ".SCN";
            // A run without a stop goes the whole 900 ticks, and the summary must show that
            // number.
            const std::string ran = std::to_string(t < 0 ? 900 : t);
            // The leading newline ties the match to the start of a row, and the comma after the
            // ticks keeps 27 from matching 270.
            EXPECT_NE(summary.find("\n" + run + "," + std::to_string(state) + "," + ran + ","),
                      std::string::npos)
                << summary;
            if (t < 0) {
                ++not_stopped;
                EXPECT_NE(many.err.find("run " + run +
                                        " not stopped: fire:0:5 did not happen by tick 900\n"),
                          std::string::npos)
                    << many.err;
                EXPECT_FALSE(std::filesystem::exists(saved));
                continue;
            }
            ++stopped;
            EXPECT_NE(many.err.find("run " + run + " stopped at tick " + ran + ": fire:0:5\n"),
                      std::string::npos)
                << many.err;
            EXPECT_NE(vtest::read_text(saved).find("\nrun_tick " + ran + "\n"), std::string::npos);
        }
    }
    // The runs differ: some stop, at ticks of their own, and one does not.
    EXPECT_GE(stopped, 3);
    EXPECT_GE(not_stopped, 1);
}

TEST(SimUntil, BadEventsAndStopSavesAreRefusedBeforeTheRun) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = quick_hunt();
    std::filesystem::create_directory(dir + "/sub");
    // The save target shared by the cases; it must still be missing after each of them.
    const std::string x = dir + "/X.SCN";
    // `message` needs to be only a part of the error output. `many` marks the cases with --repeat,
    // whose output differs. Paths that are spelled differently but lead to one file, such as
    // /./X.SCN and //X.SCN, have to be recognised as the same.
    const struct {
        std::vector<std::string> args;
        const char* message;
        bool many = false;
    } cases[] = {
        {{scene, "--until"}, "--until needs an event"},
        {{scene, "--until", ""}, "--until: no such event"},
        {{scene, "--until", "jump"}, "--until: no such event: jump"},
        {{scene, "--until", "Death"}, "--until: no such event"},
        {{scene, "--until", "fire"}, "--until: wrong number of fields: fire"},
        {{scene, "--until", "fire:0"}, "--until: wrong number of fields"},
        {{scene, "--until", "fire:0:1:2"}, "--until: wrong number of fields"},
        {{scene, "--until", "death:"}, "--until: bad beast index"},
        {{scene, "--until", "death:0:1"}, "--until: wrong number of fields"},
        {{scene, "--until", "eat"}, "--until: wrong number of fields"},
        {{scene, "--until", "bite:-1"}, "--until: bad beast index"},
        {{scene, "--until", "eat:one"}, "--until: bad beast index"},
        {{scene, "--until", "fire:0:x"}, "--until: bad neuron index"},
        {{scene, "--until", "fire:0:-3"}, "--until: bad neuron index"},
        {{scene, "--until", "fat-below:0"}, "--until: wrong number of fields"},
        {{scene, "--until", "fat-below:0:lots"}, "--until: bad fat value"},
        {{scene, "--until", "fat-below:0:nan"}, "--until: bad fat value"},
        {{scene, "--until", "fat-below:0:1e999"}, "--until: bad fat value"},
        // What the scene lacks.
        {{scene, "--until", "death:2"}, "beast 2 is not in the scene, whose beasts are 0 to 1"},
        {{scene, "--until", "fat-below:7:0.5"}, "beast 7 is not in the scene"},
        {{scene, "--until", "fire:0:8"}, "beast 0 has 8 neurons, so no neuron 8"},
        {{sample("SEEKER"), "--repeat", "2", "--until", "eat:1"},
         "beast 1 is not in the scene",
         true},
        // The saved stop.
        {{scene, "--save-at-stop", x}, "--save-at-stop needs --until EVENT"},
        {{scene, "--until", "death", "--save-at-stop"}, "--save-at-stop needs a value"},
        {{scene, "--until", "death", "--save-at-stop", scene}, "would overwrite"},
        {{scene, "--until", "death", "--save-at-stop", x, "--trace", dir + "/./X.SCN"},
         "name the same file"},
        {{scene, "--until", "death", "--save-at-stop", x, "--save-at", "3", dir + "//X.SCN"},
         "name the same file"},
        {{scene, "--until", "death", "--save-at-stop", dir + "/no/such/X.SCN"}, "does not exist"},
        {{scene, "--until", "death", "--save-at-stop", dir + "/sub"}, "it is a directory"},
        {{scene, "--until", "death", "--save-at-stop", "/dev/null"}, "it is not a regular file"},
        {{scene, "--repeat", "2", "--until", "death", "--save-at-stop", dir + "/no/X.SCN"},
         "does not exist",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = run_sim(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Many runs print the summary of those that ran, here none.
        EXPECT_EQ(r.out, c.many ? sim::summary_header : "");
        EXPECT_FALSE(std::filesystem::exists(x));
    }
}

}  // namespace
