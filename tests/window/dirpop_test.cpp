// The file chooser on host directories: listing and filters, clicks on names, typed names,
// the ending field, paging, help, Cancel and the extra button.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "screen_check.h"
#include "support/test_support.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/window.h"

namespace fs = std::filesystem;

namespace {

// Layout on the 640 x 350 screen: list area from (3, 19), columns 103 wide, rows 15 high,
// 19 rows a column, 6 columns: 114 names a page.
constexpr int ROWS = 19;
constexpr int PAGE = 114;
// Where the bottom row's buttons stand: the layout test clicks them there, and so do the
// clicks on a button that is not shown.
const char* const CANCEL_AT_ITS_PLACE = "click 570 335\n";
const char* const FORWARD_AT_ITS_PLACE = "click 320 335\n";
const char* const BACKWARD_AT_ITS_PLACE = "click 60 335\n";
const char* const EXTRA_AT_ITS_PLACE = "click 450 335\n";
const std::string CANCEL = vtest::click_widget("Cancel");
const std::string FORWARD = vtest::click_widget("Forward");
const std::string BACKWARD = vtest::click_widget("Backward");
const std::string NAME_FIELD = vtest::click_widget("File Name:");
const std::string ENDING_FIELD = vtest::click_widget("Ending (3 letters):");
/// Closes a warning that has no button.
const char* const ANY_CLICK = "click 300 170\n";

/// Click on the n-th name of the page shown.
std::string click_entry(int n) {
    const int col = n / ROWS, row = n % ROWS;
    return "click " + std::to_string(3 + 2 + col * 103 + 10) + " " +
           std::to_string(19 + 2 + row * 15 + 5) + "\n";
}

/// A key step typing `bytes` exactly (every byte escaped).
std::string keys(const std::string& bytes) {
    std::string step = "key ";
    char buf[8];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "\\x%02x", c);
        step += buf;
    }
    return step + "\n";
}

/// Clears a text field (it holds at most 79 characters) and types `text` then Enter.
std::string retype(const std::string& text) {
    return keys(std::string(79, '\b') + text + "\r");
}

void touch(const fs::path& p) {
    vtest::write_text(p.string(), "x\n");
}

class Chooser : public ::testing::Test {
  protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        root_ = vtest::temp_dir();
        fs::create_directories(fs::path(root_) / "a" / "b");
        fs::create_directories(fs::path(root_) / "DATA");
        for (const char* f : {"FOO.GLY", "BAR.GLY", "NOTE.TXT", "low.gly", "readme"})
            touch(fs::path(root_) / f);
        std::snprintf(filter_, sizeof filter_, "GLY");
        results_.assign(HOST_PATH_MAX, '\0');
    }
    void TearDown() override { fs::current_path(old_cwd_); }

    /// Runs the chooser on `dir` with `script`; returns its result.
    int choose(const std::string& dir, const std::string& script, int create = 0,
               const char* special = nullptr) {
        backend_ = &vtest::headless(script);
        return dirpop.choose_file(dir.c_str(), special, filter_, results_.data(), create);
    }
    std::string results() const { return results_.c_str(); }
    std::string in_root(const std::string& rel) const { return root_ + "/" + rel; }

    fs::path old_cwd_;
    std::string root_;
    char filter_[4];
    std::string results_;
    host::HeadlessBackend* backend_ = nullptr;
};

/// Names the chooser lists for a directory and filter.
std::vector<std::string> listing(const std::string& dir, const char* filter) {
    std::vector<std::string> out;
    char name[HOST_PATH_MAX];
    for (int i = 0; dirpop.dir_nth_ent(dir.c_str(), i, filter, name) == 0; ++i) out.push_back(name);
    EXPECT_EQ(static_cast<int>(out.size()), dirpop.dir_size(dir.c_str(), filter));
    return out;
}

TEST_F(Chooser, ListsDirectoriesThenMatchingFilesSorted) {
    using V = std::vector<std::string>;
    EXPECT_EQ(listing(root_, "GLY"), (V{"..", "DATA", "a", "BAR.GLY", "FOO.GLY", "low.gly"}));
    EXPECT_EQ(listing(root_, "gly"), (V{"..", "DATA", "a", "BAR.GLY", "FOO.GLY", "low.gly"}));
    EXPECT_EQ(listing(root_, "TXT"), (V{"..", "DATA", "a", "NOTE.TXT"}));
    EXPECT_EQ(listing(root_, ""),
              (V{"..", "DATA", "a", "BAR.GLY", "FOO.GLY", "NOTE.TXT", "low.gly", "readme"}));
    EXPECT_EQ(listing(root_ + "/a/b", "GLY"), (V{".."}));
    // listing makes the directory the working directory
    EXPECT_EQ(fs::current_path(), fs::path(root_) / "a" / "b");
}

TEST_F(Chooser, MissingDirectoryAndEntryCodes) {
    char name[HOST_PATH_MAX] = "unchanged";
    EXPECT_EQ(dirpop.dir_nth_ent((root_ + "/nothere").c_str(), 0, "", name), 1);
    EXPECT_EQ(dirpop.dir_nth_ent(root_.c_str(), 6, "GLY", name), 2);
    EXPECT_EQ(dirpop.dir_nth_ent(root_.c_str(), -1, "GLY", name), 2);
    EXPECT_STREQ(name, "unchanged");
    EXPECT_EQ(dirpop.dir_size((root_ + "/nothere").c_str(), ""), 0);
}

TEST_F(Chooser, EntryThatCannotBeExaminedIsSkippedWithAMessage) {
    fs::create_symlink(fs::path(root_) / "gone", fs::path(root_) / "DANGLING.GLY");
    testing::internal::CaptureStdout();
    const int n = dirpop.dir_size(root_.c_str(), "GLY");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, 6);
    EXPECT_EQ(out, "stat failed on DANGLING.GLY ? \n");
}

TEST_F(Chooser, PixelToEntryIndexRunsDownTheColumns) {
    struct Case {
        int xx, yy, expected;
    };
    const Case cases[] = {
        {10, 25, 0},
        {10, 25 + 15, 1},
        {10 + 103, 25, ROWS},
        {10 + 103, 25 + 30, ROWS + 2},
        {10 + 5 * 103, 25 + 18 * 15, PAGE - 1},
        {10 + 6 * 103, 25, -1},
        {10, 25 + 19 * 15, -1},
    };
    for (const auto& k : cases)
        EXPECT_EQ(dirpop.dir_xy_to_i(3, 19, 633, 303, k.xx, k.yy), k.expected)
            << k.xx << "," << k.yy;
}

TEST_F(Chooser, FillDrawsOnePageAndReportsMore) {
    vtest::headless("move 1 1\nmove 2 2\nmove 3 3\n");  // each fill waits for no button
    int drawn = -1, more = -1;
    // room for two columns of two names
    const int w = 8 + 2 * 103, h = 8 + 2 * 15;
    EXPECT_EQ(dirpop.fill_with_dir_ents(3, 19, w, h, "GLY", root_.c_str(), 0, &drawn, &more), 0);
    EXPECT_EQ(drawn, 4);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(wtest::px(3, 19), BLUE);
    EXPECT_TRUE(wtest::shows_text(3 + 8, 19 + 5, "..", WHITE));
    EXPECT_TRUE(wtest::shows_text(3 + 8, 19 + 5 + 15, "DATA", WHITE));
    EXPECT_TRUE(wtest::shows_text(3 + 8 + 103, 19 + 5, "a", WHITE));
    EXPECT_TRUE(wtest::shows_text(3 + 8 + 103, 19 + 5 + 15, "BAR.GLY", WHITE));
    EXPECT_EQ(dirpop.fill_with_dir_ents(3, 19, w, h, "GLY", root_.c_str(), 4, &drawn, &more), 0);
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(dirpop.fill_with_dir_ents(3, 19, w, h, "GLY", root_.c_str(), 6, &drawn, &more), 2);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(
        dirpop.fill_with_dir_ents(3, 19, w, h, "GLY", (root_ + "/x").c_str(), 0, &drawn, &more), 1);
}

TEST_F(Chooser, LongNamesAreCutToTheirColumn) {
    touch(fs::path(root_) / "averyveryverylongname.GLY");
    vtest::headless();
    int drawn = 0, more = 0;
    dirpop.fill_with_dir_ents(3, 19, 633, 303, "GLY", root_.c_str(), 0, &drawn, &more);
    // "..", DATA, a, BAR.GLY, FOO.GLY, then the long name as row 5
    EXPECT_TRUE(wtest::shows_text(11, 24 + 5 * 15, "averyveryve~", WHITE));
    EXPECT_EQ(wtest::px(11 + 12 * 8 + 2, 24 + 5 * 15 + 3), BLUE);
}

TEST_F(Chooser, ClickOnAFileChoosesIt) {
    EXPECT_EQ(choose(root_, click_entry(4)), 0);
    EXPECT_EQ(results(), in_root("FOO.GLY"));
    EXPECT_STREQ(DirPop_hitstring, "FOO.GLY");
    EXPECT_EQ(std::string(dirpop.load_dir_name), root_);
    EXPECT_TRUE(backend_->script_done());
}

TEST_F(Chooser, ClickOnDirectoriesBrowses) {
    // into DATA, back up with "..", into a, into b
    EXPECT_EQ(
        choose(root_, click_entry(1) + click_entry(0) + click_entry(2) + click_entry(1) + CANCEL),
        1);
    EXPECT_EQ(std::string(dirpop.load_dir_name), root_ + "/a/b");
}

TEST_F(Chooser, ParentCutsAtTheLastSeparatorAndStopsAtRoot) {
    EXPECT_EQ(choose(root_ + "/a/b", click_entry(0) + CANCEL), 1);
    EXPECT_EQ(std::string(dirpop.load_dir_name), root_ + "/a");
    EXPECT_EQ(choose("/", click_entry(0) + CANCEL), 1);
    EXPECT_STREQ(dirpop.load_dir_name, "/");
    EXPECT_TRUE(wtest::px(253 + 2, 9) != BLACK);  // the chooser is on the screen
}

TEST_F(Chooser, BrowsingContinuesFromLoadDirName) {
    ASSERT_EQ(choose(root_, click_entry(2) + CANCEL), 1);
    EXPECT_EQ(std::string(dirpop.load_dir_name), root_ + "/a");
    // callers pass the chooser's own buffer back in
    EXPECT_EQ(choose(dirpop.load_dir_name, click_entry(1) + CANCEL), 1);
    EXPECT_EQ(std::string(dirpop.load_dir_name), root_ + "/a/b");
}

struct TypedCase {
    const char* name;
    const char* filter;
    std::string typed;
    int create;
    int expected;
    std::string results;  // relative to the root; "" when not checked
    std::string dir_after;
};

TEST_F(Chooser, TypedNames) {
    const TypedCase cases[] = {
        {"ending appended", "GLY", "FOO", 0, 0, "FOO.GLY", ""},
        {"own ending kept", "GLY", "NOTE.TXT", 0, 0, "NOTE.TXT", ""},
        {"case-insensitive match", "GLY", "foo", 0, 0, "FOO.GLY", ""},
        {"new name with create", "GLY", "NEW", 1, 0, "NEW.GLY", ""},
        {"subdirectory path", "GLY", "a/b/../../BAR", 0, 0, "BAR.GLY", ""},
        {"directory without filter", "", "DATA", 0, 1, "", "DATA"},
        {"absolute directory", "", "ROOT/a/b", 0, 1, "", "a/b"},
        {"parent typed", "GLY", "..", 0, 1, "", ".."},
    };
    for (const auto& k : cases) {
        std::snprintf(filter_, sizeof filter_, "%s", k.filter);
        std::string typed = k.typed;
        if (typed.rfind("ROOT", 0) == 0) typed = root_ + typed.substr(4);
        const int r = choose(root_, NAME_FIELD + retype(typed) + CANCEL, k.create);
        EXPECT_EQ(r, k.expected) << k.name;
        if (!k.results.empty()) {
            EXPECT_EQ(results(), in_root(k.results)) << k.name;
        }
        if (!k.dir_after.empty()) {
            const std::string want =
                k.dir_after == ".." ? fs::path(root_).parent_path().string() : in_root(k.dir_after);
            EXPECT_EQ(std::string(dirpop.load_dir_name), want) << k.name;
        }
    }
}

TEST_F(Chooser, TypedDirectoryInFilteredChooserGetsTheEndingToo) {
    // DATA becomes DATA.GLY, which does not exist: a warning, then Cancel.
    EXPECT_EQ(choose(root_, NAME_FIELD + retype("DATA") + ANY_CLICK + CANCEL), 1);
    EXPECT_EQ(results(), in_root("DATA.GLY"));
    EXPECT_EQ(std::string(dirpop.load_dir_name), root_);
}

TEST_F(Chooser, MissingNameWarnsAndRestoresTheDirectory) {
    EXPECT_THROW(choose(root_, NAME_FIELD + retype("NOPE")), host::ScriptEnded);
    EXPECT_TRUE(wtest::shows_text(179, 159, "No such file or directory", BLACK));
    // after the warning the name field shows the directory again
    EXPECT_THROW(choose(root_, NAME_FIELD + retype("NOPE") + ANY_CLICK), host::ScriptEnded);
    EXPECT_TRUE(wtest::shows_text(253 + 2, 5, "File Name: " + root_, BLACK));
}

TEST_F(Chooser, TypedDeviceIsRefused) {
    std::snprintf(filter_, sizeof filter_, "%s", "");
    EXPECT_THROW(choose(root_, NAME_FIELD + retype("/dev/null")), host::ScriptEnded);
    EXPECT_TRUE(wtest::shows_text(179, 159, "That is a device, not a", BLACK));
    EXPECT_TRUE(wtest::shows_text(179, 174, "file or dorectory.", BLACK));
}

TEST_F(Chooser, TypedDrivePathGoesThroughTheMapping) {
    setenv("VORLAN_DRIVE_Q", root_.c_str(), 1);
    EXPECT_EQ(choose(root_ + "/a", NAME_FIELD + retype("q:\\foo")), 0);
    EXPECT_EQ(results(), in_root("FOO.GLY"));
    unsetenv("VORLAN_DRIVE_Q");
}

TEST_F(Chooser, EndingFieldRewritesTheFilterUpperCased) {
    // the listing changes to .TXT files: entry 3 is NOTE.TXT
    EXPECT_EQ(choose(root_, ENDING_FIELD + retype("txt") + click_entry(3)), 0);
    EXPECT_STREQ(filter_, "TXT");
    EXPECT_EQ(results(), in_root("NOTE.TXT"));
}

TEST_F(Chooser, LongEndingIsCutToThreeLetters) {
    EXPECT_EQ(choose(root_, ENDING_FIELD + retype("abcdef") + CANCEL), 1);
    EXPECT_STREQ(filter_, "ABC");
}

TEST_F(Chooser, EmptyEndingListsEverything) {
    EXPECT_EQ(choose(root_, ENDING_FIELD + retype("") + click_entry(7)), 0);
    EXPECT_STREQ(filter_, "");
    EXPECT_EQ(results(), in_root("readme"));
}

TEST_F(Chooser, NullFilterListsEverything) {
    backend_ = &vtest::headless(click_entry(7));
    EXPECT_EQ(dirpop.choose_file(root_.c_str(), nullptr, nullptr, results_.data(), 0), 0);
    EXPECT_EQ(results(), in_root("readme"));
}

TEST_F(Chooser, CancelAndExtraButton) {
    EXPECT_EQ(choose(root_, CANCEL_AT_ITS_PLACE, 0, "New"), 1);
    EXPECT_EQ(choose(root_, EXTRA_AT_ITS_PLACE, 0, "New"), 2);
    EXPECT_TRUE(wtest::shows_text(392 + 60 - 12, 326 + 10 - 4, "New", BLACK));
    // without a label nothing is there to click
    EXPECT_EQ(choose(root_, EXTRA_AT_ITS_PLACE + CANCEL), 1);
}

class ChooserPaging : public Chooser {
  protected:
    void SetUp() override {
        Chooser::SetUp();
        big_ = root_ + "/big";
        fs::create_directories(big_);
        for (int i = 0; i < 250; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%03d.GLY", i);
            touch(fs::path(big_) / name);
        }
        // 251 names with "..": pages start at 0, 114 and 228
    }
    std::string chosen() const { return fs::path(results()).filename().string(); }
    std::string big_;
};

TEST_F(ChooserPaging, ForwardAdvancesAFullPageAndStopsAtTheLast) {
    EXPECT_EQ(choose(big_, FORWARD + click_entry(0)), 0);
    EXPECT_EQ(chosen(), "F113.GLY");
    EXPECT_EQ(choose(big_, FORWARD + FORWARD + click_entry(0)), 0);
    EXPECT_EQ(chosen(), "F227.GLY");
    EXPECT_EQ(choose(big_, FORWARD + FORWARD + FORWARD_AT_ITS_PLACE + click_entry(0)), 0);
    EXPECT_EQ(chosen(), "F227.GLY");
}

TEST_F(ChooserPaging, BackwardNeverGoesBelowTheFirstPage) {
    EXPECT_EQ(choose(big_, FORWARD + FORWARD + BACKWARD + click_entry(0)), 0);
    EXPECT_EQ(chosen(), "F113.GLY");
    EXPECT_EQ(choose(big_, FORWARD + BACKWARD + BACKWARD_AT_ITS_PLACE + click_entry(1)), 0);
    EXPECT_EQ(chosen(), "F000.GLY");
}

TEST_F(ChooserPaging, ButtonsShownOnlyWhenUseful) {
    EXPECT_THROW(choose(big_, ""), host::ScriptEnded);
    EXPECT_TRUE(wtest::shows_text(268 + 60 - 28, 326 + 10 - 4, "Forward", BLACK));
    EXPECT_EQ(wtest::px(60, 330), DARKGRAY);  // no Backward on the first page
    EXPECT_THROW(choose(big_, FORWARD + FORWARD), host::ScriptEnded);
    EXPECT_EQ(wtest::px(320, 330), DARKGRAY);  // no Forward on the last page
    EXPECT_TRUE(wtest::shows_text(4 + 60 - 32, 326 + 10 - 4, "Backward", BLACK));
    EXPECT_THROW(choose(root_, ""), host::ScriptEnded);  // everything fits: neither
    EXPECT_EQ(wtest::px(320, 330), DARKGRAY);
    EXPECT_EQ(wtest::px(60, 330), DARKGRAY);
}

TEST_F(ChooserPaging, ChangingDirectoryStartsAtItsFirstPage) {
    // big lists "..", sub, then its files; sub holds more than a page of its own
    const std::string sub = big_ + "/sub";
    fs::create_directories(sub);
    for (int i = 0; i < 130; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "G%03d.GLY", i);
        touch(fs::path(sub) / name);
    }
    filter_[0] = '\0';
    // page 2 of big, then into sub by name: entry 1 of sub's first page is G000
    EXPECT_EQ(choose(big_, FORWARD + NAME_FIELD + retype("sub") + click_entry(1)), 0);
    EXPECT_EQ(results(), sub + "/G000.GLY");
}

TEST_F(Chooser, F1OpensTheChooserHelp) {
    const std::string main = vtest::temp_dir();
    std::snprintf(maindir, HOST_PATH_MAX, "%s", main.c_str());
    // no help directory: the viewer reports the missing page
    EXPECT_THROW(choose(root_, "move 400 8\next F1\n"), host::ScriptEnded);
    EXPECT_TRUE(wtest::shows_text(179, 159, "The help file is not available", BLACK));
    // The path, too long for the box, keeps its start and its end.
    const std::string page = main + "\\help\\choosefl";
    ASSERT_GT(page.size(), 35u);
    EXPECT_TRUE(wtest::shows_text(
        179, 174, page.substr(0, 16) + "..." + page.substr(page.size() - 16), BLACK));
    // with the page: a space ends the viewer and the chooser is back
    fs::create_directories(fs::path(main) / "help");
    vtest::write_text(main + "/help/choosefl", "Choosing files\n");
    EXPECT_EQ(choose(root_, "move 400 8\next F1\nkey \\x20\n" + CANCEL), 1);
    maindir[0] = '\0';
}

TEST_F(Chooser, LongDirectoryKeepsItsFullPath) {
    const std::string deep = root_ + "/" + std::string(40, 'd') + "/" + std::string(40, 'e');
    fs::create_directories(deep);
    touch(fs::path(deep) / "FOO.GLY");
    ASSERT_GT(deep.size(), 79u);
    // the field shows the end of the path, marked as cut
    EXPECT_THROW(choose(deep, ""), host::ScriptEnded);
    EXPECT_TRUE(wtest::shows_text(255, 5, "File Name: ..." + deep.substr(deep.size() - 76), BLACK));
    // completing the field unchanged (no ending to append) stays in the full directory
    filter_[0] = '\0';
    EXPECT_EQ(choose(deep, NAME_FIELD + keys("\r") + CANCEL), 1);
    EXPECT_EQ(std::string(dirpop.load_dir_name), deep);
    std::snprintf(filter_, sizeof filter_, "GLY");
    // a clicked name and a typed name both give the full path
    EXPECT_EQ(choose(deep, click_entry(1)), 0);
    EXPECT_EQ(results(), deep + "/FOO.GLY");
    EXPECT_EQ(choose(deep, NAME_FIELD + retype("FOO")), 0);
    EXPECT_EQ(results(), deep + "/FOO.GLY");
}

}  // namespace
