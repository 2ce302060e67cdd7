// Whole installer runs into a temporary drive mapping, the copy and the current drive.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "install/installer.h"
#include "install_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using install_test::DriveWorld;
using install_test::ScriptedKeys;

// Each search restarts one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

/// A small distribution: three files, a help directory and a nested folder that is not
/// part of the copy.
fs::path make_distribution(const fs::path& dir, const char* help_name = "help") {
    // Creating the help directory also creates dir itself and any missing parents, so callers can
    // pass a path that does not exist yet. The directories have to come before the files written
    // into them.
    fs::create_directories(dir / help_name);
    fs::create_directories(dir / "extras");
    vtest::write_text((dir / "vorlan").string(), "program\n");
    vtest::write_text((dir / "default.gly").string(), "glyphfile\nendglyph\n");
    // The capital D matters to the listing test: in byte order 'D' (68) sorts before 'd' (100), so
    // Demo.SCN is expected ahead of default.gly.
    vtest::write_text((dir / "Demo.SCN").string(), "scenariofile\nendscenario\n");
    vtest::write_text((dir / help_name / "main").string(), "main page\n");
    vtest::write_text((dir / help_name / "beast").string(), "beast page\n");
    vtest::write_text((dir / "extras" / "notes").string(), "not copied\n");
    return dir;
}

/// One run of the installer with scripted keys; records output and the pauses taken.
struct InstallerRun {
    // The whole run happens inside the constructor, so a finished object holds only results. The
    // parameter hides the member of the same name, hence this->keys: the installer must read from
    // the member, which is a ScriptedKeys, not from the string.
    InstallerRun(const fs::path& source, const std::string& keys) : keys(keys) {
        install::Installer installer(
            this->keys, out, err, [this](unsigned s) { waits.push_back(s); }, source);
        status = installer.run();
    }
    // The script goes in as keys that arrive later, not as typed-ahead ones, so key_waiting()
    // stays false and discarding waiting keys cannot eat the answers.
    ScriptedKeys keys;
    std::ostringstream out, err;
    std::vector<unsigned> waits;
    // Stays -1 unless run() returns, a value that none of the tests expects.
    int status = -1;
};

// The members are initialised in declaration order, and dist and disk_d are both built through
// world, so world has to stay first. It is also destroyed last, which keeps the drive mapping in
// place for as long as the paths exist. Only A, D and C (the home directory) are mapped here; B is
// left free for the missing-drive test.
class InstallRun : public ::testing::Test {
  protected:
    DriveWorld world;
    // The distribution lies one level below the root of drive A, so the installer must recognise
    // the drive from a directory inside it, not from the root alone.
    fs::path dist = make_distribution(world.map_drive('A', "floppy") / "dist");
    fs::path disk_d = world.map_drive('D', "disk_d");
};

// Opening text of a run, kept apart so that the exact output comparison below can append the
// dialogue to it.
const char* const kBanner =
    "\n\n\n\n\n      Vorlan Install\n\n\n"
    "  Entering q or Q for any entries will quit the install.\n\n";

TEST_F(InstallRun, FirstInstallCreatesBothDirectoriesAndCopiesEverything) {
    // The d answers the drive prompt and the y the confirmation. No Enter is scripted after either
    // key, so each one must act by itself.
    InstallerRun run(dist, "dy");
    EXPECT_EQ(run.status, 0) << run.err.str();
    EXPECT_EQ(run.err.str(), "");
    // The braces make a list of one element, the value 2, not two zeros. A first install creates
    // both directories without a warning, so no further pause is due.
    EXPECT_EQ(run.waits, std::vector<unsigned>{2});  // the banner pause only
    // The full text is compared, which pins the order as well as the wording: files are listed in
    // byte order, the main directory comes before HELP, and each has its own total (3 and 2).
    EXPECT_EQ(run.out.str(), std::string(kBanner) +
                                 "Enter destination drive letter [C]:drive D selected.\n\n"
                                 "Vorlan will be installed from A: to  D:\\VORLAN   OK?(y/n/q):\n"
                                 "  Demo.SCN\n  default.gly\n  vorlan\n"
                                 "        3 file(s) copied to D:\\VORLAN\n"
                                 "  beast\n  main\n"
                                 "        2 file(s) copied to D:\\VORLAN\\HELP\n"
                                 "    Vorlan install complete.\n");

    const fs::path vorlan = disk_d / "VORLAN";
    EXPECT_EQ(vtest::read_text((vorlan / "vorlan").string()), "program\n");
    EXPECT_EQ(vtest::read_text((vorlan / "default.gly").string()), "glyphfile\nendglyph\n");
    EXPECT_EQ(vtest::read_text((vorlan / "Demo.SCN").string()), "scenariofile\nendscenario\n");
    EXPECT_EQ(vtest::read_text((vorlan / "HELP" / "main").string()), "main page\n");
    EXPECT_EQ(vtest::read_text((vorlan / "HELP" / "beast").string()), "beast page\n");
    // Only the files of the two directories: no nested folder, no help pages in VORLAN.
    EXPECT_FALSE(fs::exists(vorlan / "extras"));
    EXPECT_FALSE(fs::exists(vorlan / "main"));
    // This check relies on a file system that tells case apart, since HELP does exist in the same
    // place.
    EXPECT_FALSE(fs::exists(vorlan / "help"));
}

TEST_F(InstallRun, SecondInstallWarnsTwiceAndReplacesTheCopies) {
    // Only the status of the first run is kept, but its files stay on disk D for the second run.
    // An ASSERT is used because everything below depends on them.
    ASSERT_EQ(InstallerRun(dist, "dy").status, 0);
    // Two source files change and one installed file is damaged, so the checks at the end can tell
    // a real replacement from a copy that was skipped because the target already existed.
    vtest::write_text((dist / "default.gly").string(), "glyphfile\nnew\nendglyph\n");
    vtest::write_text((dist / "help" / "main").string(), "new main page\n");
    vtest::write_text((disk_d / "VORLAN" / "vorlan").string(), "damaged");

    InstallerRun again(dist, "dy");
    EXPECT_EQ(again.status, 0) << again.err.str();
    const std::string& out = again.out.str();
    // The line break at the end of the searched text keeps the first search from matching the HELP
    // warning, which starts with the same path.
    const auto warn_main = out.find("WARNING -- Unable to create D:\\VORLAN\n");
    const auto warn_help = out.find("WARNING -- Unable to create D:\\VORLAN\\HELP\n");
    ASSERT_NE(warn_main, std::string::npos) << out;
    ASSERT_NE(warn_help, std::string::npos) << out;
    EXPECT_LT(warn_main, warn_help);
    // An existing directory counts as one that cannot be created, so each of the two gives a
    // warning with its own two-second pause, yet the run still ends with status 0. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(again.waits, (std::vector<unsigned>{2, 2, 2}));  // banner, then each warning
    EXPECT_NE(out.find("    Vorlan install complete.\n"), std::string::npos);

    const fs::path vorlan = disk_d / "VORLAN";
    EXPECT_EQ(vtest::read_text((vorlan / "default.gly").string()), "glyphfile\nnew\nendglyph\n");
    EXPECT_EQ(vtest::read_text((vorlan / "vorlan").string()), "program\n");
    EXPECT_EQ(vtest::read_text((vorlan / "HELP" / "main").string()), "new main page\n");
}

TEST_F(InstallRun, EnterInstallsOnDriveCFromTheSourceDrive) {
    // A carriage return takes the default shown in the prompt, drive C, and y confirms it.
    InstallerRun run(dist, "\ry");
    EXPECT_EQ(run.status, 0) << run.err.str();
    EXPECT_NE(run.out.str().find("drive C selected.\n\n"
                                 "Vorlan will be installed from A: to  C:\\VORLAN   OK?(y/n/q):"),
              std::string::npos)
        << run.out.str();
    // DriveWorld points HOME into the temporary directory and leaves the variable for drive C
    // unset, so C: resolves to home() and the real home directory is not touched.
    EXPECT_EQ(vtest::read_text((world.home() / "VORLAN" / "HELP" / "beast").string()),
              "beast page\n");
}

// One script of keys and the exit status it must lead to.
struct LeaveCase {
    const char* keys;
    int status;
};

// Deriving from the install fixture gives each parameter its own fresh drives, so one case cannot
// leave a VORLAN directory behind for the next.
class LeavingTheDialogue : public InstallRun, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTheDialogue, CreatesNothing) {
    InstallerRun run(dist, GetParam().keys);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_FALSE(fs::exists(disk_d / "VORLAN"));
    EXPECT_EQ(run.out.str().find("install complete"), std::string::npos);
}

// Quitting at the drive prompt gives 0, also after a key that names no accepted drive, as in "xQ".
// Once d has chosen a drive, both n and q give 1. "d" and the empty script run out of keys, so
// read_key() returns -1, and that too must end the run with 1 instead of looping at the prompt.
INSTANTIATE_TEST_SUITE_P(Keys, LeavingTheDialogue,
                         ::testing::Values(LeaveCase{"q", 0}, LeaveCase{"xQ", 0},
                                           LeaveCase{"dn", 1}, LeaveCase{"dq", 1},
                                           LeaveCase{"dxn", 1}, LeaveCase{"d", 1},
                                           LeaveCase{"", 1}));

TEST_F(InstallRun, OtherKeysAtTheConfirmationAreIgnored) {
    // After d picks the drive, the keys x, 1 and space must each be passed over until y arrives.
    InstallerRun run(dist, "dx1 y");
    EXPECT_EQ(run.status, 0) << run.err.str();
    EXPECT_TRUE(fs::exists(disk_d / "VORLAN" / "HELP" / "main"));
}

TEST_F(InstallRun, KeysTypedDuringTheBannerPauseAreDiscarded) {
    // These keys wait in the "later" queue, while type_ahead() fills the queue that read_key()
    // empties first. Without a discard after the pause, q would therefore be read before d.
    ScriptedKeys keys("dy");
    std::ostringstream out, err;
    // "q" arrives while the banner pauses; it must not answer the drive prompt.
    install::Installer installer(
        keys, out, err, [&](unsigned) { keys.type_ahead("q"); }, dist);
    EXPECT_EQ(installer.run(), 0) << out.str();
    // The status alone would not prove the discard, because quitting at the drive prompt also
    // returns 0. The installed file does.
    EXPECT_TRUE(fs::exists(disk_d / "VORLAN" / "vorlan"));
}

TEST_F(InstallRun, UpperCaseHelpDirectoryIsFound) {
    // This copy lies outside the roots of A and D; only its help directory is spelled differently,
    // and the destination is still named HELP.
    fs::path other = make_distribution(world.root() / "upper", "HELP");
    InstallerRun run(other, "dy");
    EXPECT_EQ(run.status, 0) << run.err.str();
    EXPECT_EQ(vtest::read_text((disk_d / "VORLAN" / "HELP" / "main").string()), "main page\n");
}

TEST_F(InstallRun, MissingHelpIsReportedOnceAndNothingIsCopiedTwice) {
    fs::remove_all(dist / "help");
    InstallerRun run(dist, "dy");
    // A source without help pages is reported but is not a failure, so the status stays 0.
    EXPECT_EQ(run.status, 0) << run.err.str();
    const std::string& out = run.out.str();
    // The messages are counted, not just searched for, because a fallback to the main directory
    // would copy its files a second time and print a second total.
    EXPECT_EQ(count(out, "No HELP directory in the source; help pages not copied.\n"), 1) << out;
    EXPECT_EQ(count(out, "file(s) copied"), 1) << out;
    EXPECT_EQ(count(out, "  default.gly\n"), 1) << out;
    // The destination HELP directory is still created and simply stays empty.
    EXPECT_TRUE(fs::is_directory(disk_d / "VORLAN" / "HELP"));
    EXPECT_TRUE(fs::is_empty(disk_d / "VORLAN" / "HELP"));
    EXPECT_TRUE(fs::exists(disk_d / "VORLAN" / "default.gly"));
}

TEST_F(InstallRun, UnmappedDriveWarnsAndEndsIncomplete) {
    InstallerRun run(dist, "by");  // drive B is not mapped: a missing drive
    EXPECT_EQ(run.status, 1);
    const std::string& out = run.out.str();
    EXPECT_NE(out.find("WARNING -- Unable to create B:\\VORLAN\n"), std::string::npos) << out;
    EXPECT_NE(out.find("WARNING -- Unable to create B:\\VORLAN\\HELP\n"), std::string::npos);
    // Both copies are attempted although neither directory exists. The text for B:\VORLAN is also
    // the beginning of the one for B:\VORLAN\HELP, so the two messages give a count of 2.
    EXPECT_EQ(count(run.err.str(), "Unable to copy into B:\\VORLAN"), 2) << run.err.str();
    EXPECT_EQ(out.find("install complete"), std::string::npos) << out;
    EXPECT_NE(out.find("    Vorlan install incomplete"), std::string::npos) << out;
}

TEST_F(InstallRun, DestinationThatIsAFileWarnsAndEndsIncomplete) {
    // A plain file with the destination's name blocks VORLAN, and with it HELP below, hence the
    // two warnings. The file must survive unchanged.
    vtest::write_text((disk_d / "VORLAN").string(), "in the way");
    InstallerRun run(dist, "dy");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(count(run.out.str(), "WARNING -- Unable to create"), 2);
    EXPECT_EQ(vtest::read_text((disk_d / "VORLAN").string()), "in the way");
    EXPECT_NE(run.err.str().find("Unable to copy into D:\\VORLAN: no such directory"),
              std::string::npos)
        << run.err.str();
}

TEST(CopyFiles, ReportsEachFailureAndGoesOn) {
    DriveWorld world;
    fs::path from = world.root() / "from", to = world.root() / "to";
    fs::create_directories(from);
    fs::create_directories(to / "b.txt");  // a directory where a file should go
    // Each file holds its own name as its text, so a mixed-up copy would show in the checks below.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        vtest::write_text((from / name).string(), name);
    std::ostringstream out, err;
    // The third argument is only the name shown in messages; the real paths are the first two. The
    // directory called b.txt makes that one copy fail, and the other two must still be made.
    install::CopyResult r = install::copy_files(from, to, "X:\\T", out, err);
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(vtest::read_text((to / "a.txt").string()), "a.txt");
    EXPECT_EQ(vtest::read_text((to / "c.txt").string()), "c.txt");
    EXPECT_NE(err.str().find("Unable to copy b.txt to X:\\T"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("        2 file(s) copied to X:\\T\n"), std::string::npos);
}

TEST(CopyFiles, NeverCopiesAFileOntoItself) {
    DriveWorld world;
    fs::path dir = world.root() / "same";
    fs::create_directories(dir);
    vtest::write_text((dir / "keep.gly").string(), "precious");
    std::ostringstream out, err;
    install::CopyResult r = install::copy_files(dir, dir, "C:\\VORLAN", out, err);
    EXPECT_EQ(r.copied, 0);
    // Refusing to copy a file onto itself counts as a failure, not as a silent skip. The file's
    // text must still be there, since opening it for writing first would have emptied it.
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(vtest::read_text((dir / "keep.gly").string()), "precious");
}

TEST(CopyFiles, UnreadableSourceIsAFailure) {
    DriveWorld world;
    std::ostringstream out, err;
    install::CopyResult r =
        install::copy_files(world.root() / "absent", world.root(), "X:\\T", out, err);
    // A source directory that cannot be listed counts as one failure, though no file was ever
    // named.
    EXPECT_EQ(r.failed, 1);
    EXPECT_NE(err.str().find("Unable to read"), std::string::npos);
}

TEST(CurrentDrive, LongestMappedRootHoldingTheDirectoryWins) {
    DriveWorld world;
    fs::path a = world.map_drive('A', "a");
    // The root of D lies inside the root of A, so a/deep/dist is below both and the longer root
    // has to win.
    world.map_drive('D', "a/deep");
    // The name ab begins with a but is a sibling directory, so comparing the paths as plain text
    // would wrongly place it on drive A.
    world.map_drive('E', "ab");
    fs::create_directories(a / "deep" / "dist");
    fs::create_directories(a / "x");
    fs::create_directories(world.home() / "dist");
    fs::create_directories(world.root() / "ab" / "dist");
    struct Case {
        fs::path dir;
        char drive;
    } cases[] = {
        {a / "x", 'A'},
        {a, 'A'},
        {a / "deep" / "dist", 'D'},
        {a / "x" / ".." / "deep", 'D'},
        {world.root() / "ab" / "dist", 'E'},  // "ab" is not below "a"
        {world.home() / "dist", 'C'},         // C: is the home directory
        {world.root() / "elsewhere", 'C'},    // no drive holds it
    };
    // current_drive() gives a number counted from A as 0, so adding 'A' turns 2 into 'C'.
    for (const Case& c : cases) EXPECT_EQ('A' + install::current_drive(c.dir), c.drive) << c.dir;
}

TEST(FindSubdir, MatchesIgnoringCaseButOnlyDirectories) {
    DriveWorld world;
    fs::path dir = world.root() / "d";
    fs::create_directories(dir / "Help");
    vtest::write_text((dir / "HELPER").string(), "");
    // The result carries the spelling found on disk, Help, not the one asked for.
    EXPECT_EQ(install::find_subdir(dir, "HELP"), dir / "Help");
    EXPECT_EQ(install::find_subdir(dir, "HELPER"), std::nullopt);  // a file, not a directory
    EXPECT_EQ(install::find_subdir(dir, "DOCS"), std::nullopt);
}

}  // namespace

namespace {

/// Names in `dir`, to see that no temporary file is left behind.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

/// Limits the size of any file this process writes, so a write past it fails (EFBIG) as on a
/// full disk; restored on destruction.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. With the signal ignored, the write that passes the
        // limit returns an error that the copier can report.
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);  // fail the write instead of ending
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit keeps its old value, because an
        // unprivileged process could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the old signal handling returns, so no write in between can
        // meet the limit with the default action in force.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }
    // A copy would restore the settings a second time, possibly while another limit is in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*old_signal_)(int) = SIG_DFL;
};

}  // namespace

TEST(CopyFiles, LinkPlantedAtTheDestinationIsReplacedNotFollowed) {
    DriveWorld world;
    fs::path from = world.root() / "from", to = world.root() / "to";
    fs::create_directories(from);
    fs::create_directories(to);
    vtest::write_text((from / "ROCK.GLY").string(), "the rock");
    vtest::write_text((world.root() / "victim").string(), "not the installer's");
    // Opening this name for writing would follow the link and overwrite victim, which lies outside
    // the destination directory.
    fs::create_symlink(world.root() / "victim", to / "ROCK.GLY");
    // A link back to the very source is replaced too, not refused as the same file.
    vtest::write_text((from / "WALL.GLY").string(), "the wall");
    // Following this link leads back to the source file, so a same-file test that resolves links
    // would refuse the copy. Here it must succeed, unlike the copy of a directory onto itself.
    fs::create_symlink(from / "WALL.GLY", to / "WALL.GLY");
    std::ostringstream out, err;
    install::CopyResult r = install::copy_files(from, to, "X:\\VORLAN", out, err);
    EXPECT_EQ(r.copied, 2) << err.str();
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(vtest::read_text((world.root() / "victim").string()), "not the installer's");
    EXPECT_EQ(vtest::read_text((from / "WALL.GLY").string()), "the wall");
    for (const char* name : {"ROCK.GLY", "WALL.GLY"}) {
        SCOPED_TRACE(name);
        // symlink_status() looks at the entry itself. A plain status() would follow a remaining
        // link and report a regular file.
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(to / name)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(to / name)));
    }
    EXPECT_EQ(vtest::read_text((to / "ROCK.GLY").string()), "the rock");
    EXPECT_EQ(vtest::read_text((to / "WALL.GLY").string()), "the wall");
}

TEST(CopyFiles, FailedWriteKeepsTheOldCopyAndLeavesNoPartFile) {
    DriveWorld world;
    fs::path from = world.root() / "from", to = world.root() / "to";
    fs::create_directories(from);
    fs::create_directories(to);
    // At 200000 bytes this file passes the 100000-byte limit set below, so its write fails after
    // it has begun, while the five bytes of SMALL.GLY fit.
    vtest::write_text((from / "BIG.GLY").string(), std::string(200000, 'x'));
    vtest::write_text((from / "SMALL.GLY").string(), "small");
    vtest::write_text((to / "BIG.GLY").string(), "the old copy");
    std::ostringstream out, err;
    install::CopyResult r;
    {
        // The inner block ends the limit right after the copy, so the checks and the test output
        // run without it.
        const FileSizeLimit limit(100000);
        r = install::copy_files(from, to, "X:\\VORLAN", out, err);
    }
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(vtest::read_text((to / "BIG.GLY").string()), "the old copy");
    EXPECT_EQ(vtest::read_text((to / "SMALL.GLY").string()), "small");
    // Exactly the two final names may remain; a leftover temporary file would appear as a third.
    EXPECT_EQ(names_in(to), (std::vector<std::string>{"BIG.GLY", "SMALL.GLY"}));
    // The reason is the failing call's own.
    EXPECT_NE(err.str().find("Unable to copy BIG.GLY to X:\\VORLAN: File too large"),
              std::string::npos)
        << err.str();
}
