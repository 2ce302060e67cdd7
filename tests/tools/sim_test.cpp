// vorlan-sim: arguments, errors, the report and the trace.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "boardo/vector.h"
#include "scena/sim.h"
#include "support/test_support.h"
#include "tools/sim_cli.h"
#include "tools/sim_support.h"

namespace {

using simtest::Result;
using simtest::run_sim;
using simtest::run_sim_within_file_size;
using simtest::scene_file;

TEST(Sim, ArgumentErrorsTable) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = scene_file(dir);
    // Apart from the first case, each gives a scene, so the option at fault is what the tool has
    // to complain about. Arguments are judged before anything runs: the status is 2, the usage
    // follows the message on the error stream, and no report is printed.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no scene file"},
        {{scene, "--ticks"}, "--ticks needs a value"},
        {{scene, "--ticks", "ten"}, "--ticks"},
        {{scene, "--ticks", "-5"}, "--ticks"},
        {{scene, "--every", "0"}, "--every"},
        {{scene, "--threads"}, "--threads needs a value"},
        {{scene, "--threads", "0"}, "--threads: not a whole number from 1"},
        {{scene, "--threads", "two"}, "--threads: not a whole number from 1"},
        {{scene, "--threads", "5000"}, "--threads: not a whole number from 1"},
        {{scene, "--frobnicate"}, "unknown option --frobnicate"},
        // Two runs of one file would write their outputs to the same names.
        {{scene, scene}, "two runs would have the same name SMALL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result r = run_sim(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: vorlan-sim"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Sim, HelpExplainsEverything) {
    // Help that was asked for is no error: it goes to the output stream with status 0, whereas the
    // usage after a bad argument goes to the error stream.
    const Result r = run_sim({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"--ticks",
                             "--trace",
                             "--every",
                             "--threads",
                             "--save-at",
                             "--until EVENT",
                             "fire:B:N",
                             "fat-below:B:X",
                             "--save-at-stop FILE",
                             "tick,index,x,y,heading,fat,dammage,"
                             "jaw_fatigue",
                             "Exit status",
                             "current directory",
                             "--record SEL",
                             "--record-file",
                             "B:probes",
                             "tick,beast,neuron,stimin,charge,fired,learn_weight_in,input",
                             "--frames DIR",
                             "frame000001.png",
                             "--frame-every",
                             "--frame-view",
                             "--random-state",
                             "--repeat",
                             "--jobs",
                             "--summary",
                             "run,random_state,ticks,seconds,ticks_per_second,beasts_alive,",
                             "progress line"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

TEST(Sim, BadScenesExitWithTwo) {
    const std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/NOTSCENE.SCN", "beastfile endbeast\n");
    vtest::write_text(dir + "/TRUNC.SCN", "scenariofile max 10 10\n");
    vtest::write_text(dir + "/MISSREF.SCN", "scenariofile beastfile NOPE.BST endscenario\n");
    // The files fail in different ways: one starts as a beast file, one ends before its
    // endscenario, and one names a beast file that is not there. The directory is a case of its
    // own because on Linux fopen can open a directory for reading and only the reads fail, yet it
    // must be reported as a scene that cannot be opened.
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {dir + "/ABSENT.SCN", "cannot open the scene file"},
        {dir, "cannot open the scene file"},
        {dir + "/NOTSCENE.SCN", "is not a readable scenario file"},
        {dir + "/TRUNC.SCN", "is not a readable scenario file"},
        // The reader names the missing file on the error stream itself.
        {dir + "/MISSREF.SCN", "is not a readable scenario file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = run_sim({c.file, "--ticks", "3"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(Sim, ReportAndIdenticalTraces) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = scene_file(dir);
    const Result a = run_sim({scene, "--ticks", "50", "--trace", dir + "/a.csv", "--every", "10"});
    ASSERT_EQ(a.status, 0) << a.err;
    // Figures that depend on the machine or on the course of the run are checked by their label
    // only; the tick count, the three living beasts and the absent fat particles are fixed for
    // this scene.
    for (const char* line : {"ticks: 50\n", "ticks per second: ", "beasts alive: 3\n", "mean fat: ",
                             "mean health: ", "smell particles: ", "fat particles: 0\n"}) {
        EXPECT_NE(a.out.find(line), std::string::npos) << line << "\n" << a.out;
    }
    const Result b = run_sim({scene, "--ticks", "50", "--trace", dir + "/b.csv", "--every", "10"});
    ASSERT_EQ(b.status, 0);
    const std::string ta = vtest::read_text(dir + "/a.csv");
    EXPECT_EQ(ta, vtest::read_text(dir + "/b.csv"));
    // The number of threads may change the speed of a run but not its result, so the trace must
    // match the one made without --threads byte for byte.
    for (const char* threads : {"1", "3"}) {
        const Result c = run_sim({scene, "--ticks", "50", "--trace", dir + "/c.csv", "--every",
                                  "10", "--threads", threads});
        ASSERT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(ta, vtest::read_text(dir + "/c.csv")) << threads << " threads";
    }

    // Header, then 3 beasts at ticks 0, 10, 20, 30, 40 and 50.
    std::istringstream lines(ta);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "tick,index,x,y,heading,fat,dammage,jaw_fatigue");
    int rows = 0;
    long last_tick = -1;
    while (std::getline(lines, line)) {
        ++rows;
        int fields = 1;
        // Starts at 1 and adds one for each comma, so the seven commas of a good row give eight
        // fields.
        for (char ch : line) fields += ch == ',';
        EXPECT_EQ(fields, 8) << line;
        last_tick = std::stol(line.substr(0, line.find(',')));
        EXPECT_EQ(last_tick % 10, 0);
    }
    // Six traced ticks times three beasts. The count holds only if both the state before the first
    // step and the one after the last are traced.
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(last_tick, 50);
    // The third beast at tick 0: indexes count from 0, and the starting state is written for all
    // three.
    EXPECT_NE(ta.find("\n0,2,"), std::string::npos);

    // The state after 50 ticks is what the scene reaches when stepped in-process.
    set_random_state(1);
    // Made after the random state is set, because a new scene already draws from the random
    // source. State 1 is the one the tool starts from when no --random-state is given.
    Scenario fresh;
    ASSERT_EQ(fresh.read_file(scene.c_str()), 0);
    fresh.check_all_beasts_in_bounds();
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 50; ++t) sim::step(fresh, can);
    char row[200];
    // The row is searched for as text, so the format has to be the one the trace uses. Nine
    // significant digits are enough to tell any two 32-bit floats apart, which makes this an exact
    // comparison of the position and not a close one.
    std::snprintf(row, sizeof row, "50,0,%.9g,%.9g,", static_cast<double>(fresh.beasts->x),
                  static_cast<double>(fresh.beasts->y));
    EXPECT_NE(ta.find(row), std::string::npos) << row;
}

TEST(Sim, UnwritableTraceIsAnError) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = scene_file(dir);
    // The missing directories are not created for the trace. The arguments themselves are well
    // formed, so the status is 1 and not 2.
    const Result r = run_sim({scene, "--ticks", "2", "--trace", dir + "/no/such/t.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot create the trace file"), std::string::npos);
}

TEST(Sim, RelativeReferencesResolveFromTheCurrentDirectory) {
    const std::string dir = vtest::temp_dir();
    // The scene below names the beast file without a directory, so a copy has to lie in the
    // directory the run is started from.
    std::filesystem::copy_file(std::string(VORLAN_DIST_DIR) + "/SEEKER.BST", dir + "/SEEKER.BST");
    vtest::write_text(dir + "/REF.SCN",
                      "scenariofile max 100 100 beastfile SEEKER.BST beastxy 50 50 endscenario\n");
    const auto cwd = std::filesystem::current_path();
    // The current directory belongs to the whole process and run_sim runs inside it. It is
    // therefore changed for this one call and put back before the checks, so that a failing check
    // cannot leave later tests in the temporary directory.
    std::filesystem::current_path(dir);
    const Result r = run_sim({"REF.SCN", "--ticks", "5"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("beasts alive: 1\n"), std::string::npos) << r.out;

    // The same scene by its full path, started from the old directory: SEEKER.BST lies beside the
    // scene but is not looked for there, so the scene cannot be read.
    const Result elsewhere = run_sim({dir + "/REF.SCN", "--ticks", "5"});
    EXPECT_EQ(elsewhere.status, 2);
}

}  // namespace

namespace {

/// A file's bytes, for checking that nothing was written to it.
std::string bytes_of(const std::string& path) {
    return vtest::read_text(path);
}

}  // namespace

TEST(Sim, TraceThatWouldOverwriteAnInputIsRefused) {
    const std::string dir = vtest::temp_dir();
    // The inputs form a chain: the scene names the board object, which names the glyph. The trace
    // must be held against all three, not just the scene on the command line. The references are
    // full paths, so they resolve from wherever the test is started.
    vtest::write_text(dir + "/ROCK.GLY", "glyphfile np 2 xyc 0 0 15 xyc 1 1 15 endglyph\n");
    vtest::write_text(dir + "/ROCK.BO",
                      "boardofile glyphfile " + dir + "/ROCK.GLY xy 5 5 radi 1 endboardo\n");
    vtest::write_text(dir + "/REF.SCN",
                      "scenariofile max 100 100 boardofile " + dir + "/ROCK.BO endscenario\n");
    // The same files by other spellings: a link, a doubled separator, a "." component.
    ASSERT_EQ(symlink((dir + "/REF.SCN").c_str(), (dir + "/alias.scn").c_str()), 0);
    // Comparing path strings would miss most of these cases. The message has to name the input as
    // the scene knows it: for the link alias.scn that is REF.SCN, and for rock.gly it is ROCK.GLY.
    const struct {
        std::string trace;
        const char* names;  // the input the message names
    } cases[] = {
        {dir + "/REF.SCN", "REF.SCN"},   {dir + "//./REF.SCN", "REF.SCN"},
        {dir + "/alias.scn", "REF.SCN"}, {dir + "/ROCK.BO", "ROCK.BO"},
        {dir + "/rock.gly", "ROCK.GLY"},  // found case-insensitively, as the program finds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        // Opening a file for writing empties it at once, so a refusal that came after the trace
        // was opened would still destroy the input. Comparing the contents before and after shows
        // that the refusal comes first.
        const std::string scene_before = bytes_of(dir + "/REF.SCN");
        const std::string bo_before = bytes_of(dir + "/ROCK.BO");
        const std::string gly_before = bytes_of(dir + "/ROCK.GLY");
        const Result r = run_sim({dir + "/REF.SCN", "--ticks", "2", "--trace", c.trace});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("would overwrite"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(bytes_of(dir + "/REF.SCN"), scene_before);
        EXPECT_EQ(bytes_of(dir + "/ROCK.BO"), bo_before);
        EXPECT_EQ(bytes_of(dir + "/ROCK.GLY"), gly_before);
    }
    // A trace beside them, and one that names an unrelated existing file, are fine.
    vtest::write_text(dir + "/old.csv", "old\n");
    for (const std::string& trace : {dir + "/new.csv", dir + "/old.csv"}) {
        const Result r = run_sim({dir + "/REF.SCN", "--ticks", "2", "--trace", trace});
        EXPECT_EQ(r.status, 0) << r.err;
        // The trace must begin with its header, so the "old" line of the existing file is replaced
        // and not added to.
        EXPECT_EQ(bytes_of(trace).rfind("tick,index", 0), 0u);
    }
}

namespace {

/// The trace rows (header left out) whose tick is `from` or later.
std::string rows_from(const std::string& trace, long from) {
    std::istringstream in(trace);
    std::string line, out;
    // The header is taken off first because std::stol throws on text that does not start with a
    // number. Ticks are then compared as numbers, since as text "99" would sort after "100".
    std::getline(in, line);
    while (std::getline(in, line))
        if (std::stol(line.substr(0, line.find(','))) >= from) out += line + "\n";
    return out;
}

std::string hunt_scene() {
    return std::string(VORLAN_DIST_DIR) + "/HUNT.SCN";
}

}  // namespace

TEST(SimSaveAt, ResumedRunsGiveTheTraceOfTheRunThatWentOn) {
    const std::string dir = vtest::temp_dir();
    // The prey dies at tick 270; saves before the first tick and on both sides of the death.
    const Result full =
        run_sim({hunt_scene(), "--ticks", "400", "--trace", dir + "/full.csv", "--every", "3",
                 "--save-at", "0", dir + "/AT0.SCN", "--save-at", "250", dir + "/AT250.SCN",
                 "--save-at", "300", dir + "/AT300.SCN"});
    ASSERT_EQ(full.status, 0) << full.err;
    const std::string trace = vtest::read_text(dir + "/full.csv");
    // Checks the helper itself: if it did not leave out the early rows, the comparisons below
    // would not be about the resumed part alone.
    ASSERT_NE(rows_from(trace, 0), rows_from(trace, 300));

    // A run without saves gives the same trace: saving leaves the run alone.
    ASSERT_EQ(
        run_sim({hunt_scene(), "--ticks", "400", "--trace", dir + "/plain.csv", "--every", "3"})
            .status,
        0);
    EXPECT_EQ(vtest::read_text(dir + "/plain.csv"), trace);

    // --ticks counts from the saved tick, so a run resumed at 250 gets 150 ticks to end at 400
    // like the full one.
    for (long at : {0L, 250L, 300L}) {
        SCOPED_TRACE(at);
        const std::string saved = dir + "/AT" + std::to_string(at) + ".SCN";
        const std::string resumed_trace = dir + "/resumed.csv";
        const Result r = run_sim(
            {saved, "--ticks", std::to_string(400 - at), "--trace", resumed_trace, "--every", "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string rows = vtest::read_text(resumed_trace);
        EXPECT_EQ(rows.substr(0, rows.find('\n')),
                  "tick,index,x,y,heading,fat,dammage,jaw_fatigue");
        // The state at the save heads the trace, whether or not `at` is a multiple of 3.
        const std::string first_row = std::to_string(at) + ",0,";
        // The first "250,0," must stand directly after the header's newline, so no row comes
        // before the saved state.
        EXPECT_EQ(rows.find(first_row), rows.find('\n') + 1);
        // The comparison starts one tick after the save because the full trace may have no row for
        // the save itself. 250 is not a multiple of 3, so it is only in the resumed trace; the
        // next row is 252 in both, since --every goes by the tick of the whole run and not by
        // ticks since the resume.
        EXPECT_EQ(rows_from(rows, at + 1), rows_from(trace, at + 1));
        // Both runs end in the same place.
        EXPECT_EQ(r.out.substr(r.out.find("beasts alive")),
                  full.out.substr(full.out.find("beasts alive")));
    }

    // A resumed run saves in its own turn, counting on from its start.
    ASSERT_EQ(
        run_sim({dir + "/AT250.SCN", "--ticks", "100", "--save-at", "300", dir + "/AGAIN300.SCN"})
            .status,
        0);
    // This scene has been saved and read twice, at 250 and at 300, and its run is still compared
    // with the first one that was never interrupted. Small losses that add up with each save would
    // show here.
    const Result again = run_sim(
        {dir + "/AGAIN300.SCN", "--ticks", "100", "--trace", dir + "/again.csv", "--every", "3"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(rows_from(vtest::read_text(dir + "/again.csv"), 301), rows_from(trace, 301));
}

TEST(SimSaveAt, GoesWithTheResearchOptions) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = std::string(VORLAN_DIST_DIR) + "/ECOLOGY.SCN";
    ASSERT_EQ(run_sim({scene, "--ticks", "300", "--trace", dir + "/plain.csv"}).status, 0);
    const std::string plain = vtest::read_text(dir + "/plain.csv");

    // Saving, frames and recording together leave the run as it was.
    const Result all =
        run_sim({scene, "--ticks", "300", "--trace", dir + "/all.csv", "--save-at", "150",
                 dir + "/AT150.SCN", "--frames", dir + "/film", "--frame-every", "100", "--record",
                 "0:0-3", "--record-file", dir + "/rec.csv"});
    ASSERT_EQ(all.status, 0) << all.err;
    // Drawing frames, recording and saving must not take numbers from the random source or change
    // the scene, or the trace would drift from the plain one.
    EXPECT_EQ(vtest::read_text(dir + "/all.csv"), plain);
    // 300 ticks with a frame per 100 must reach the third frame, so the frames went on after the
    // save at 150.
    EXPECT_TRUE(std::filesystem::exists(dir + "/film/frame000003.png"));

    // The saved scene resumes with its own random state, unless one is asked for.
    ASSERT_EQ(run_sim({dir + "/AT150.SCN", "--ticks", "150", "--trace", dir + "/own.csv"}).status,
              0);
    // No --random-state is given here, so the run can only match if the saved file carries the
    // random state of tick 150.
    EXPECT_EQ(rows_from(vtest::read_text(dir + "/own.csv"), 151), rows_from(plain, 151));
    ASSERT_EQ(run_sim({dir + "/AT150.SCN", "--ticks", "150", "--trace", dir + "/s7.csv",
                       "--random-state", "7"})
                  .status,
              0);
    const std::string s7 = vtest::read_text(dir + "/s7.csv");
    // A state given on the command line wins over the saved one, so the rows after the save differ
    // from those of the plain run.
    EXPECT_NE(rows_from(s7, 151), rows_from(plain, 151));
    ASSERT_EQ(run_sim({dir + "/AT150.SCN", "--ticks", "150", "--trace", dir + "/s7b.csv",
                       "--random-state", "7"})
                  .status,
              0);
    // The override is as repeatable as a normal start: the same saved scene with state 7 gives the
    // same trace twice.
    EXPECT_EQ(vtest::read_text(dir + "/s7b.csv"), s7);

    // Many runs save under the run's name; each saved run goes on as its run went on.
    const Result many =
        run_sim({hunt_scene(), "--ticks", "60", "--repeat", "2", "--jobs", "2", "--trace",
                 dir + "/t.csv", "--save-at", "30", dir + "/R.SCN", "--summary", dir + "/s.csv"});
    ASSERT_EQ(many.status, 0) << many.err;
    // Repeats count up from the starting state 1, which gives the names HUNT_s1 and HUNT_s2. The
    // same name goes into the save, so R.SCN becomes R_HUNT_s1.SCN and the two processes do not
    // write to one file.
    for (const char* run : {"HUNT_s1", "HUNT_s2"}) {
        SCOPED_TRACE(run);
        const std::string saved = dir + "/R_" + run + ".SCN";
        ASSERT_TRUE(std::filesystem::exists(saved));
        // Resumed without a state option, so each save has to hold the random state of its own
        // run; the second would go astray if it were resumed from the default.
        ASSERT_EQ(run_sim({saved, "--ticks", "30", "--trace", dir + "/back.csv"}).status, 0);
        EXPECT_EQ(rows_from(vtest::read_text(dir + "/back.csv"), 31),
                  rows_from(vtest::read_text(dir + "/t_" + run + ".csv"), 31));
    }
}

TEST(SimSaveAt, BadSavesAreRefusedBeforeTheRun) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = scene_file(dir);
    std::filesystem::create_directory(dir + "/sub");
    const std::string saved = dir + "/S.SCN";
    // A scene saved at tick 10, used below as one that starts later than 0. Saving at the last
    // tick is allowed: a run of 10 ticks covers 0 to 10, both ends included, and 11 is the first
    // tick refused.
    ASSERT_EQ(run_sim({scene, "--ticks", "10", "--save-at", "10", saved}).status, 0);
    // The cases cover malformed values, ticks outside the run, files that clash with an input or
    // another output, and targets that cannot hold a scene. For the resumed scene the range is 10
    // to 10 + 5, so tick 9 is refused although it would be fine in a run from 0. A clash is found
    // under another spelling too, as with the doubled separator.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{scene, "--save-at"}, "--save-at needs a tick and a file"},
        {{scene, "--save-at", "5"}, "--save-at needs a tick and a file"},
        {{scene, "--save-at", "five", dir + "/X.SCN"}, "--save-at: not a whole number"},
        {{scene, "--save-at", "-1", dir + "/X.SCN"}, "--save-at: not a whole number"},
        {{scene, "--ticks", "10", "--save-at", "11", dir + "/X.SCN"}, "covers ticks 0 to 10"},
        // A resumed run starts at its saved tick.
        {{saved, "--ticks", "5", "--save-at", "9", dir + "/X.SCN"}, "covers ticks 10 to 15"},
        {{saved, "--ticks", "5", "--save-at", "12", saved}, "would overwrite"},
        {{scene, "--ticks", "5", "--save-at", "2", scene}, "would overwrite"},
        {{scene, "--ticks", "5", "--save-at", "2", dir + "/X.SCN", "--trace", dir + "/X.SCN"},
         "name the same file"},
        {{scene, "--ticks", "5", "--save-at", "2", dir + "/X.SCN", "--save-at", "3",
          dir + "//X.SCN"},
         "name the same file"},
        {{scene, "--save-at", "2", dir + "/no/such/X.SCN"}, "does not exist"},
        {{scene, "--save-at", "2", dir + "/sub"}, "it is a directory"},
        // A saved scene can only be a regular file: a device would be found out at the end.
        {{scene, "--save-at", "1", "/dev/null"}, "it is not a regular file"},
        {{scene, "--save-at", "1", "/dev/full"}, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string before = vtest::read_text(saved);
        const Result r = run_sim(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // X.SCN is a save target in many of the cases and a trace target in one. That it never
        // appears shows that the checks are done before an output file is created.
        EXPECT_FALSE(std::filesystem::exists(dir + "/X.SCN"));
        EXPECT_EQ(vtest::read_text(saved), before);
    }
}

TEST(SimSaveAt, SaveThatCannotBeWrittenEndsWithOne) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = std::string(VORLAN_DIST_DIR) + "/LEARN.SCN";
    // The run takes place in a child process, because the file size limit holds for a whole
    // process. What the tool said comes back through this file, written after the limit is lifted.
    const std::string report = dir + "/report.txt";
    // A file size limit stands in for a full disk: the saved scene (brains and all) meets it,
    // the trace of five ticks does not. The run still ends and writes its trace.
    const int code = run_sim_within_file_size(
        {scene, "--ticks", "5", "--save-at", "3", dir + "/S.SCN", "--trace", dir + "/t.csv"}, 4000,
        report);
    // The failed save decides the status even though the run itself reached its end.
    EXPECT_EQ(code, 1);
    const std::string said = vtest::read_text(report);
    EXPECT_NE(said.find("writing the scene at tick 3 to " + dir + "/S.SCN failed"),
              std::string::npos)
        << said;
    // The report and the row of tick 5 show that the run went on for two more ticks after the save
    // failed at tick 3.
    EXPECT_NE(said.find("ticks: 5\n"), std::string::npos);
    EXPECT_NE(vtest::read_text(dir + "/t.csv").find("\n5,0,"), std::string::npos);
    // The save broke off partway, and what had been written must not be left under the name asked
    // for, where it could be taken for a whole scene.
    EXPECT_FALSE(std::filesystem::exists(dir + "/S.SCN"));
}

TEST(SimSaveAt, SavedSceneKeepsTheSightLinesSwitchTheRunTurnsOff) {
    const std::string dir = vtest::temp_dir();
    const std::string learn = std::string(VORLAN_DIST_DIR) + "/LEARN.SCN";
    // Makes sure the scene has the switch on to begin with; otherwise finding it on in the saved
    // file would prove little.
    ASSERT_NE(vtest::read_text(learn).find("\nshow_sight 1\n"), std::string::npos);
    ASSERT_EQ(run_sim({learn, "--ticks", "5", "--save-at", "5", dir + "/L.SCN"}).status, 0);
    EXPECT_NE(vtest::read_text(dir + "/L.SCN").find("\nshow_sight 1\n"), std::string::npos);
}

TEST(SimSaveAt, RunsGoOnAndResumePastTwoToTheThirtyOneTicks) {
    const std::string dir = vtest::temp_dir();
    const std::string learn = std::string(VORLAN_DIST_DIR) + "/LEARN.SCN";
    // A run of no ticks that saves at tick 0 turns the scene into one that has a run_tick line,
    // which the next step can edit.
    ASSERT_EQ(run_sim({learn, "--ticks", "0", "--save-at", "0", dir + "/AT0.SCN"}).status, 0);
    // The same run as if it had reached tick 2^31 - 2.
    std::string text = vtest::read_text(dir + "/AT0.SCN");
    const std::size_t at = text.find("\nrun_tick 0\n");
    ASSERT_NE(at, std::string::npos);
    // 12 is the length of the text searched for, both newlines included, and the new text brings
    // its own two. The line is thus exchanged whole and its neighbours stay as they were.
    text.replace(at, 12, "\nrun_tick 2147483646\n");
    vtest::write_text(dir + "/NEAR.SCN", text);

    // Four ticks lead from 2147483646 to 2147483650, past 2147483647, the largest signed 32-bit
    // number. The save is placed at 2147483648, the first tick that such a number cannot hold.
    const Result r =
        run_sim({dir + "/NEAR.SCN", "--ticks", "4", "--trace", dir + "/t.csv", "--record", "0:0",
                 "--record-file", dir + "/r.csv", "--save-at", "2147483648", dir + "/PAST.SCN"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = vtest::read_text(dir + "/t.csv");
    // Trace, recording and saved scene each write the tick by themselves, so each is checked for
    // the full number; a tick cut to 32 bits would come out negative.
    EXPECT_NE(trace.find("\n2147483650,0,"), std::string::npos) << trace;
    EXPECT_NE(vtest::read_text(dir + "/r.csv").find("\n2147483650,0,0,"), std::string::npos);
    EXPECT_NE(vtest::read_text(dir + "/PAST.SCN").find("\nrun_tick 2147483648\n"),
              std::string::npos);

    // The save past 2^31 resumes and goes on as the run went on.
    const Result resumed = run_sim({dir + "/PAST.SCN", "--ticks", "2", "--trace", dir + "/u.csv"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const std::string rows = vtest::read_text(dir + "/u.csv");
    // The option and the file both have to be read with the wide range: the resumed trace starts
    // at the saved tick, directly after the header.
    EXPECT_EQ(rows.find("2147483648,0,"), rows.find('\n') + 1);
    // The ticks pass through std::stol and a long here, so this comparison needs a platform with a
    // 64-bit long.
    EXPECT_EQ(rows_from(rows, 2147483649), rows_from(trace, 2147483649));
}
