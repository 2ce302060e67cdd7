// vorlan-sim's variations and many runs: random states, run names and output names, runs on
// several processes against single runs, and the summary CSV.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scena/sim.h"
#include "support/test_support.h"
#include "tools/runs.h"
#include "tools/sim_support.h"

namespace {

using simtest::fields_of;
using simtest::rows_of;
using simtest::run_sim;

// Runs the tool on a copy of `args` with --trace added and gives back the whole trace, header
// included. A nonzero status only marks the test as failed; the read still takes place, so the
// text then may not be that of this run.
std::string trace_of(const std::vector<std::string>& args, const std::string& path) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--trace", path});
    const auto r = run_sim(all);
    EXPECT_EQ(r.status, 0) << r.err;
    return vtest::read_text(path);
}

TEST(RandomState, SameStateSameRunOtherStateOtherRun) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    const std::vector<std::string> base{scene, "--ticks", "100", "--every", "10"};
    // The traces all go to one t.csv. This works because each is returned as text before the next
    // run starts, so two calls in one comparison compare strings, not the file with itself.
    auto with_state = [&](const char* state) {
        std::vector<std::string> args = base;
        args.insert(args.end(), {"--random-state", state});
        return trace_of(args, dir + "/t.csv");
    };
    const std::string plain = trace_of(base, dir + "/t.csv");
    // The default is the program's start.
    EXPECT_EQ(with_state("1"), plain);
    // Repeating a state in one process must repeat the run, which also shows that nothing the
    // earlier run left behind reaches the later one.
    EXPECT_EQ(with_state("77"), with_state("77"));
    EXPECT_NE(with_state("77"), plain);
    EXPECT_NE(with_state("78"), with_state("77"));
    // 4294967295 is 2^32 - 1, the largest value the option takes; it must be accepted and used,
    // not fall back to the default.
    EXPECT_NE(with_state("4294967295"), plain);
}

/// The trace rows after `ticks` ticks in-process, the random state set before the scene is
/// made and read, or after.
std::string rows_after(const std::string& scene, long ticks, std::uint32_t state, bool first) {
    // The state is set here in both variants. With `first` false it is set again once the scene is
    // read, so the two differ only by the random draws that making and reading the scene used up.
    set_random_state(state);
    Scenario sc;
    EXPECT_EQ(sc.read_file(scene.c_str()), 0);
    if (!first) set_random_state(state);
    // The bounds check and the canvas come before the first step. The rows are compared with the
    // tool's own trace below, so a change in how the tool prepares a run has to be matched here.
    sc.check_all_beasts_in_bounds();
    Canvas can = sim::run_canvas();
    for (long t = 0; t < ticks; ++t) sim::step(sc, can);
    FILE* fp = std::tmpfile();
    EXPECT_TRUE(sim::write_trace_rows(fp, ticks, sc));
    return simtest::slurp(fp);
}

TEST(RandomState, IsSetBeforeTheSceneIsMade) {
    // A new scene draws its wind from the random source, so where the state is set changes
    // the whole run.
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    const std::string before = rows_after(scene, 100, 77, true);
    // If both orders gave the same rows, the comparison with the tool below could not tell which
    // order it uses, so the test stops here.
    ASSERT_NE(before, rows_after(scene, 100, 77, false));
    const std::string trace = trace_of(
        {scene, "--ticks", "100", "--every", "100", "--random-state", "77"}, dir + "/t.csv");
    // With --every 100 the rows are those of ticks 0 and 100, and the text from the first "100,"
    // row to the end is the last state of all the beasts. If that row were missing, find gives
    // npos, adding 1 wraps to 0, and the whole trace with its header is compared, which fails.
    EXPECT_EQ(trace.substr(trace.find("\n100,") + 1), before);
}

TEST(RandomState, BadValues) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    // The first two lie one outside each end of the range. The others are a word, an empty value
    // and a number followed by more text, which must not be read as 1.
    for (const char* bad : {"-1", "4294967296", "seven", "", "1e3"}) {
        SCOPED_TRACE(bad);
        const auto r = run_sim({scene, "--random-state", bad});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--random-state: not a whole number from 0 to 4294967295"),
                  std::string::npos)
            << r.err;
    }
}

TEST(Runs, NamesAndOutputNames) {
    std::vector<sim::RunPlan> runs;
    std::string error;
    // Two scenes with two states each give four runs, grouped by scene. A name is the file name
    // without directory and extension, then "_s" and the state. The second state is 4294967295 +
    // 1, which is 0 in 32 bits.
    ASSERT_TRUE(sim::plan_runs({"a/SEEKER.SCN", "B.scn"}, 2, 4294967295u, true, runs, error));
    ASSERT_EQ(runs.size(), 4u);
    const char* names[] = {"SEEKER_s4294967295", "SEEKER_s0", "B_s4294967295", "B_s0"};
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].name, names[i]);
    EXPECT_EQ(runs[1].random_state, 0u);  // consecutive states wrap as the source does
    // With the flag false the state stays out of the name. `runs` still holds the four earlier
    // plans, so finding NAME at index 0 also shows that planning replaces the list.
    ASSERT_TRUE(sim::plan_runs({"x/NAME"}, 1, 1, false, runs, error));
    EXPECT_EQ(runs[0].name, "NAME");
    // The directory is not part of a run's name, so S.SCN from two directories would give both
    // runs the same output names, and planning fails.
    EXPECT_FALSE(sim::plan_runs({"a/S.SCN", "b/S.SCN"}, 1, 1, false, runs, error));
    EXPECT_NE(error.find("the same name S"), std::string::npos) << error;

    // The run name goes before the last dot of the last path component: "a.b.csv" gives
    // "a.b_R.csv". A dot in a directory name does not count, and neither does one that starts the
    // file name, so "out.d/t" and "dir/.csv" get the name at their end.
    const struct {
        const char* path;
        const char* named;
    } files[] = {
        {"t.csv", "t_R.csv"}, {"out/t.csv", "out/t_R.csv"}, {"out.d/t", "out.d/t_R"},
        {"trace", "trace_R"}, {"a.b.csv", "a.b_R.csv"},     {"dir/.csv", "dir/.csv_R"},
    };
    for (const auto& f : files) EXPECT_EQ(sim::run_file_name(f.path, "R"), f.named) << f.path;
}

/// The summary rows of a CSV by run name, without the timing columns (seconds, ticks per
/// second), which differ from run to run.
std::map<std::string, std::vector<std::string>> summary_rows(const std::string& csv) {
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& row : rows_of(csv)) {
        std::vector<std::string> f = fields_of(row);
        EXPECT_EQ(f.size(), 10u) << row;
        // A row with another number of fields is reported above and skipped, since erasing columns
        // 3 and 4 from a shorter one could run past its end.
        if (f.size() != 10u) continue;
        f.erase(f.begin() + 3, f.begin() + 5);
        // A second row of the same name would replace the first, so callers also check the size of
        // the map to notice a lost or doubled run.
        rows[f[0]] = f;
    }
    return rows;
}

TEST(Runs, TwoJobsOverThreeScenesGiveWhatThreeSingleRunsGive) {
    const std::string dir = vtest::temp_dir();
    // The scenes differ in seed and in number of objects (4, 0 and 6), so outputs swapped between
    // runs would show.
    const std::vector<std::string> scenes{simtest::scene_file(dir, "ONE.SCN", 1),
                                          simtest::scene_file(dir, "TWO.SCN", 2, 0),
                                          simtest::scene_file(dir, "THREE.SCN", 3, 6)};
    const std::vector<std::string> common{"--ticks",  "60",    "--every",       "6",
                                          "--record", "1:0-9", "--frame-every", "30"};
    std::vector<std::string> many = scenes;
    many.insert(many.end(), common.begin(), common.end());
    // Each output path is given once and split by run name: many/t.csv becomes many/t_ONE.csv, and
    // the frames go to many/frames/ONE.
    many.insert(many.end(), {"--jobs", "2", "--trace", dir + "/many/t.csv", "--record-file",
                             dir + "/many/r.csv", "--frames", dir + "/many/frames"});
    // Made beforehand because the tool does not create a missing directory for a trace;
    // many/frames is left for it to make.
    std::filesystem::create_directory(dir + "/many");
    const auto r = run_sim(many);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // not a terminal: no progress line
    EXPECT_EQ(r.out.rfind(sim::summary_header, 0), 0u) << r.out;
    const auto many_summary = summary_rows(r.out);
    EXPECT_EQ(many_summary.size(), 3u);
    // In the order of the command line.
    const auto order = rows_of(r.out);
    // The map has sorted its rows by name, so the order has to be checked on the raw rows. With
    // two jobs the runs may end in another order than they were given.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].rfind("ONE,1,60,", 0), 0u);
    EXPECT_EQ(order[2].rfind("THREE,1,60,", 0), 0u);

    for (const std::string& scene : scenes) {
        const std::string name = std::filesystem::path(scene).stem().string();
        SCOPED_TRACE(name);
        const std::string single = dir + "/" + name;
        std::vector<std::string> args{scene};
        args.insert(args.end(), common.begin(), common.end());
        // A single run uses its output names exactly as given, so these carry the scene's name
        // themselves to keep the three runs apart.
        args.insert(args.end(), {"--trace", single + ".csv", "--record-file", single + "_r.csv",
                                 "--frames", single + "_frames", "--summary", single + "_s.csv"});
        const auto one = run_sim(args);
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_NE(one.out.find("ticks: 60\n"), std::string::npos);  // a single run reports
        EXPECT_EQ(vtest::read_text(dir + "/many/t_" + name + ".csv"),
                  vtest::read_text(single + ".csv"));
        EXPECT_EQ(vtest::read_text(dir + "/many/r_" + name + ".csv"),
                  vtest::read_text(single + "_r.csv"));
        // 60 ticks with a frame per 30 reach at least the second frame. The PNG files are compared
        // byte for byte.
        for (const char* frame : {"frame000001.png", "frame000002.png"})
            EXPECT_EQ(vtest::read_text(dir + "/many/frames/" + name + "/" + frame),
                      vtest::read_text(single + "_frames/" + frame));
        EXPECT_EQ(summary_rows(vtest::read_text(single + "_s.csv")).at(name),
                  many_summary.at(name));
    }
}

TEST(Runs, RepeatRunsFromConsecutiveStates) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    const auto r =
        run_sim({scene, "--ticks", "40", "--repeat", "3", "--random-state", "9", "--jobs", "1",
                 "--trace", dir + "/t.csv", "--summary", dir + "/sum.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // the summary went to its file
    const auto summary = summary_rows(vtest::read_text(dir + "/sum.csv"));
    EXPECT_EQ(summary.size(), 3u);
    for (const char* state : {"9", "10", "11"}) {
        SCOPED_TRACE(state);
        const std::string name = std::string("SMALL_s") + state;
        // Field 1 is the random state; the columns taken out of the row lie after it, so its index
        // still holds.
        EXPECT_EQ(summary.at(name)[1], state);
        EXPECT_EQ(vtest::read_text(dir + "/t_" + name + ".csv"),
                  trace_of({scene, "--ticks", "40", "--random-state", state}, dir + "/one.csv"));
    }
    // The equalities above would also hold if the state were ignored everywhere; two states with
    // different traces rule that out.
    EXPECT_NE(vtest::read_text(dir + "/t_SMALL_s9.csv"),
              vtest::read_text(dir + "/t_SMALL_s10.csv"));
}

TEST(Runs, ARunThatFailsGivesItsStatusAndTheOthersTheirRows) {
    const std::string dir = vtest::temp_dir();
    const std::string good = simtest::scene_file(dir, "GOOD.SCN");
    vtest::write_text(dir + "/BAD.SCN", "beastfile endbeast\n");
    const auto r = run_sim({good, dir + "/BAD.SCN", "--ticks", "5", "--jobs", "2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("BAD.SCN is not a readable scenario file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("run BAD ended with status 2"), std::string::npos) << r.err;
    // The failed run leaves no row at all, while the good one keeps its row even though the status
    // of the whole is 2.
    const auto rows = summary_rows(r.out);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.count("GOOD"), 1u);

    // A summary file that is one of the scenes is refused before anything runs.
    const std::string before = vtest::read_text(good);
    const auto s = run_sim({good, dir + "/BAD.SCN", "--summary", good});
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.err.find("the summary file " + good + " would overwrite"), std::string::npos)
        << s.err;
    EXPECT_EQ(vtest::read_text(good), before);
}

TEST(Runs, BadManyRunOptions) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    // Status 2 stands for arguments that are refused, 1 for good arguments whose output file
    // cannot be created. The summary file is tried with one run and with two.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--repeat", "0"}, 2, "--repeat: not a whole number from 1"},
        {{"--repeat", "x"}, 2, "--repeat: not a whole number from 1"},
        {{"--jobs", "0"}, 2, "--jobs: not a whole number from 1 to 1024"},
        {{"--jobs", "2000"}, 2, "--jobs: not a whole number from 1 to 1024"},
        {{"--summary"}, 2, "--summary needs a value"},
        {{"--repeat", "2", "--summary", dir + "/no/such/s.csv"},
         1,
         "cannot create the summary file"},
        {{"--summary", dir + "/no/such/s.csv"}, 1, "cannot create the summary file"},
        {{"--repeat", "2", "--trace", dir + "/no/such/t.csv"}, 1, "cannot create the trace file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = simtest::run_briefly(scene, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(Runs, ARunNotSeenToEndIsNeverASuccess) {
    const std::vector<sim::RunPlan> runs{{"A.SCN", 1, "A"}, {"B.SCN", 1, "B"}, {"C.SCN", 1, "C"}};
    // A run that did not run counts as 1, and the highest status wins: with one run not run, one
    // at 0 and one at 2, the result is 2.
    const struct {
        std::vector<int> statuses;  // RUN_NOT_RUN: the result as it starts
        int worst;
        const char* message;
    } cases[] = {
        {{0, 0, 0}, 0, ""},
        // Runs left pending when waiting for them failed.
        {{0, sim::RUN_NOT_RUN, sim::RUN_NOT_RUN}, 1, "run B did not run"},
        {{sim::RUN_NOT_RUN, 0, 2}, 2, "run C ended with status 2"},
        {{1, 0, 0}, 1, "run A ended with status 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<sim::RunResult> results(runs.size());
        // Entries marked RUN_NOT_RUN are left as constructed, so the test covers the starting
        // value of a result and not one written by hand.
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (c.statuses[i] != sim::RUN_NOT_RUN) results[i].status = c.statuses[i];
        FILE* err = std::tmpfile();
        EXPECT_EQ(sim::worst_status(runs, results, err), c.worst);
        const std::string text = simtest::slurp(err);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // An empty message is found in any text, so the case without failures needs its own check
        // that nothing was printed.
        if (c.worst == 0) {
            EXPECT_EQ(text, "");
        }
    }
}

}  // namespace
