// vorlan-sim's outputs before anything runs: two outputs that are one file, an output that is
// a file some run reads, and outputs that would replace what their user may not write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/output_checks.h"
#include "tools/sim_support.h"

namespace {

using simtest::run_sim;

/// Every file in `dir` with its bytes, to show that nothing was written or replaced.
std::vector<std::pair<std::string, std::string>> contents_of(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> all;
    for (const std::string& name : vtest::names_in(dir))
        all.emplace_back(name, vtest::read_text(dir + "/" + name));
    return all;
}

TEST(OutputChecks, AnyTwoNamesOfOneFileAreRefusedBeforeAnythingRuns) {
    const std::string dir = vtest::temp_dir();
    const std::string seeker = simtest::scene_file(dir, "SEEKER.SCN", 1);
    const std::string learn = simtest::scene_file(dir, "LEARN.SCN", 2);
    const std::string saved = simtest::scene_file(dir, "s_LEARN.SCN", 3);
    vtest::write_text(dir + "/old.csv", "old\n");
    ASSERT_EQ(symlink((dir + "/old.csv").c_str(), (dir + "/link.csv").c_str()), 0);
    const std::string t = dir + "/t.csv";
    const std::string dot_t = dir + "/./t.csv";
    const struct {
        std::vector<std::string> args;
        std::string first;  // what the message names, in this order
        std::string second;
    } cases[] = {
        {{seeker, "--trace", t, "--summary", t}, "the trace file", "the summary file"},
        {{seeker, "--trace", t, "--save-at", "2", dot_t}, "the trace file", "--save-at 2 file"},
        {{seeker, "--record", "0:0", "--record-file", t, "--save-at", "2", dir + "//t.csv"},
         "the record file",
         "--save-at 2 file"},
        {{seeker, "--summary", t, "--save-at", "2", t}, "--save-at 2 file", "the summary file"},
        {{seeker, "--save-at", "2", t, "--save-at", "1", dot_t},
         "--save-at 2 file",
         "--save-at 1 file"},
        {{seeker, "--record", "0:0", "--record-file", t, "--trace", t},
         "the trace file",
         "the record file"},
        // An existing file under two names, one of them a link.
        {{seeker, "--trace", dir + "/old.csv", "--summary", dir + "/link.csv"},
         "the trace file",
         "the summary file"},
        {{seeker, "--frames", dir + "/film", "--trace", dir + "/film"},
         "the trace file",
         "the frames directory"},
        // Many runs: one run's output under another's name for the summary.
        {{seeker, learn, "--trace", t, "--summary", dir + "/t_SEEKER.csv"},
         "the trace file " + std::string(dir) + "/t_SEEKER.csv of run SEEKER",
         "the summary file"},
        // One run's save is another run's scene: resuming a sweep from its own saves.
        {{learn, saved, "--save-at", "1", dir + "/s.SCN"},
         "the --save-at 1 file " + std::string(dir) + "/s_LEARN.SCN of run LEARN would overwrite",
         "which run s_LEARN reads"},
        // An output over the scene of a single run.
        {{seeker, "--summary", dir + "/./SEEKER.SCN"}, "the summary file", "would overwrite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        const auto before = contents_of(dir);
        const auto r = run_sim(c.args);
        EXPECT_EQ(r.status, 2);
        const std::size_t first = r.err.find(c.first);
        EXPECT_NE(first, std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.second, first), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(contents_of(dir), before);  // nothing written, nothing made
    }
    // Outputs that are distinct files still run, also beside a link to another file.
    const auto r = run_sim({seeker, "--ticks", "2", "--trace", t, "--summary", dir + "/link.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vtest::read_text(dir + "/old.csv").rfind("run,", 0), 0u);
}

TEST(OutputChecks, FilesAScenesNamesAreItsInputsToTheLastDrawing) {
    const std::string dir = vtest::temp_dir();
    vtest::write_text(dir + "/BODY.GLY", "glyphfile np 1 xyc 0 0 15 endglyph\n");
    vtest::write_text(dir + "/B.BST",
                      "beastfile glyphfile " + dir + "/BODY.GLY num_neurons 1 endbeast\n");
    vtest::write_text(dir + "/S.SCN", "scenariofile beastfile " + dir + "/B.BST endscenario\n");
    EXPECT_EQ(sim::scene_inputs(dir + "/S.SCN"),
              (std::vector<std::string>{dir + "/S.SCN", dir + "/B.BST", dir + "/BODY.GLY"}));
    // Keys name a file however it is spelt, and a file not there yet by its directory.
    EXPECT_EQ(sim::file_key(dir + "/B.BST"), sim::file_key(dir + "/./b.bst"));
    EXPECT_EQ(sim::file_key(dir + "/new.csv"), sim::file_key(dir + "//new.csv"));
    EXPECT_NE(sim::file_key(dir + "/new.csv"), sim::file_key(dir + "/other.csv"));
    EXPECT_EQ(sim::file_key(dir + "/no/such/dir/x.csv"), std::nullopt);
}

TEST(OutputChecks, WriteProtectedTargetsAreRefusedForAnOrdinaryUser) {
    const std::string dir = vtest::temp_dir();
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const std::string scene = simtest::scene_file(dir);
    const std::string report = dir + "/report.txt";
    vtest::write_text(report, "");
    ASSERT_EQ(chmod(report.c_str(), 0666), 0);
    const struct {
        const char* name;
        std::vector<std::string> args;  // after the scene; PROT names the protected file
    } cases[] = {
        {"PROT.SCN", {"--save-at", "1", "PROT.SCN"}},
        {"PROT.csv", {"--trace", "PROT.csv"}},
        {"PROT.csv", {"--record", "0:0", "--record-file", "PROT.csv"}},
        {"PROT.csv", {"--summary", "PROT.csv"}},
        {"PROT.csv", {"--repeat", "2", "--summary", "PROT.csv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 2]);
        const std::string prot = dir + "/" + c.name;
        vtest::write_text(prot, "protected\n");
        ASSERT_EQ(chmod(prot.c_str(), 0444), 0);
        std::vector<std::string> args{scene, "--ticks", "3"};
        for (const std::string& a : c.args) args.push_back(a == c.name ? prot : a);
        const int status = vtest::as_ordinary_user(60, [&] {
            const auto r = run_sim(args);
            vtest::write_text(report, r.err);
            return r.status;
        });
        EXPECT_EQ(status, 2);
        const std::string err = vtest::read_text(report);
        EXPECT_NE(err.find(prot + " cannot be written: it is write-protected"), std::string::npos)
            << err;
        EXPECT_EQ(vtest::read_text(prot), "protected\n");
        struct stat st;
        ASSERT_EQ(stat(prot.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        EXPECT_EQ(st.st_uid, geteuid());  // never replaced by a file of the child's
        std::filesystem::remove(prot);
    }

    // A frame of an earlier run that this run would replace; one past its frames is no bar.
    const std::string film = dir + "/film";
    std::filesystem::create_directory(film);
    ASSERT_EQ(chmod(film.c_str(), 0777), 0);
    for (const char* name : {"frame000002.png", "frame000009.png"}) {
        vtest::write_text(film + "/" + name, "protected\n");
        ASSERT_EQ(chmod((film + "/" + name).c_str(), 0444), 0);
    }
    const auto run_frames = [&](const char* ticks) {
        return vtest::as_ordinary_user(60, [&] {
            const auto r = run_sim({scene, "--ticks", ticks, "--frames", film});
            vtest::write_text(report, r.err);
            return r.status;
        });
    };
    EXPECT_EQ(run_frames("3"), 2);
    EXPECT_NE(vtest::read_text(report).find("the frame " + film +
                                            "/frame000002.png cannot be written: it is "
                                            "write-protected"),
              std::string::npos)
        << vtest::read_text(report);
    EXPECT_EQ(vtest::read_text(film + "/frame000002.png"), "protected\n");
    EXPECT_FALSE(std::filesystem::exists(film + "/frame000001.png"));
    std::filesystem::remove(film + "/frame000002.png");
    EXPECT_EQ(run_frames("3"), 0) << vtest::read_text(report);
    EXPECT_TRUE(std::filesystem::exists(film + "/frame000003.png"));
    EXPECT_EQ(vtest::read_text(film + "/frame000009.png"), "protected\n");
}

}  // namespace
