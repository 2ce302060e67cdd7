// Output files written through a temporary: complete or not there at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/output_file.h"
#include "tools/sim_support.h"

namespace {

// The first object goes out of scope without commit(), so its text must vanish and the old file
// stay. The second commits, and its text must then stand under the old name.
TEST(OutputFile, AppearsOnlyWhenCommitted) {
    const std::string dir = vtest::temp_dir();
    const std::string path = dir + "/out.csv";
    vtest::write_text(path, "old\n");
    ::chmod(path.c_str(), 0640);
    {
        sim::OutputFile f;
        ASSERT_TRUE(f.open(path)) << f.error();
        std::fputs("new\n", f.get());
        // Pushes the text out of the stdio buffer, so that the old content read next shows the
        // bytes went to another file and are not merely waiting in memory.
        std::fflush(f.get());
        EXPECT_EQ(vtest::read_text(path), "old\n");  // while it is written
        // The two names are out.csv and the temporary, which stands in the same directory until
        // the object commits or is destroyed.
        EXPECT_EQ(vtest::names_in(dir).size(), 2u);
    }  // dropped unfinished
    EXPECT_EQ(vtest::read_text(path), "old\n");
    EXPECT_EQ(vtest::names_in(dir), std::vector<std::string>{"out.csv"});

    sim::OutputFile f;
    ASSERT_TRUE(f.open(path));
    std::fputs("new\n", f.get());
    ASSERT_TRUE(f.commit()) << f.error();
    EXPECT_EQ(vtest::read_text(path), "new\n");
    EXPECT_EQ(vtest::names_in(dir), std::vector<std::string>{"out.csv"});
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // a file written again keeps its permissions
}

// A rename over the path as given would turn link.csv into a plain file and leave real/t.csv with
// its old text, so both ends of the link are checked.
TEST(OutputFile, ALinkIsKeptAndItsFileReplaced) {
    const std::string dir = vtest::temp_dir();
    std::filesystem::create_directory(dir + "/real");
    vtest::write_text(dir + "/real/t.csv", "old\n");
    ASSERT_EQ(::symlink((dir + "/real/t.csv").c_str(), (dir + "/link.csv").c_str()), 0);
    sim::OutputFile f;
    ASSERT_TRUE(f.open(dir + "/link.csv"));
    std::fputs("new\n", f.get());
    ASSERT_TRUE(f.commit()) << f.error();
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.csv"));
    EXPECT_EQ(vtest::read_text(dir + "/real/t.csv"), "new\n");
    EXPECT_EQ(vtest::names_in(dir + "/real"), std::vector<std::string>{"t.csv"});
}

TEST(OutputFile, Failures) {
    const std::string dir = vtest::temp_dir();
    // One object serves all three opens: a failed open leaves it usable, and error() tells of the
    // latest failure.
    sim::OutputFile f;
    EXPECT_FALSE(f.open(dir));
    EXPECT_EQ(f.error(), "it is a directory");
    EXPECT_FALSE(f.open(dir + "/missing/t.csv"));
    EXPECT_EQ(f.error(), "No such file or directory");
    // A device is written as it stands; a full one fails when the data is flushed.
    ASSERT_TRUE(f.open("/dev/full"));
    // This only fills the stdio buffer, so the device's refusal first shows in commit(), which has
    // to flush and report it.
    std::fputs("x\n", f.get());
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(f.error(), "No space left on device");
}

TEST(OutputFile, OutputsThatCannotBeWrittenGiveStatusOne) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    // The first three outputs open and then fail while being written; the last cannot even be
    // created, as its directory does not exist. Both kinds end with status 1.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--trace", "/dev/full"}, "writing the trace file /dev/full failed: No space left"},
        {{"--record", "0:1", "--record-file", "/dev/full"},
         "writing the record file /dev/full failed: No space left"},
        {{"--summary", "/dev/full"}, "writing the summary file /dev/full failed: No space left"},
        {{"--record", "0:1", "--record-file", dir + "/nodir/r.csv"},
         "cannot create the record file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args{scene, "--ticks", "5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = simtest::run_sim(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Neither kind of failure may leave a temporary or a partial output beside the scene.
    EXPECT_EQ(vtest::names_in(dir), std::vector<std::string>{"SMALL.SCN"});
}

}  // namespace
