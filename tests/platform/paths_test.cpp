// Drive-letter paths onto host directories: drive mapping, separators, case-insensitive
// lookup of existing names, new names, long paths, extension filters.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "platform/paths.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

/// Sets or unsets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    // Takes the old value before changing anything and copies it, because the pointer from getenv
    // may not survive the setenv or unsetenv that follows. A null `value` removes the variable,
    // while an empty string leaves it set but empty; the drive tests need both states.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Scopes on the same variable must nest: each puts back what it found, so reverse destruction
    // order brings back the outermost value.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

  private:
    std::string name_;
    // Empty when the variable did not exist, so that the destructor removes it rather than setting
    // it to an empty string.
    std::optional<std::string> old_;
};

/// A drive D: mapped onto a temporary directory holding
///   VORLAN/Help/Main.txt, VORLAN/beast.BST, VORLAN/data/ (empty)
class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = vtest::temp_dir();
        // With an empty root the lines below would create /VORLAN at the top of the host file
        // system.
        ASSERT_FALSE(root.empty());
        fs::create_directories(root + "/VORLAN/Help");
        fs::create_directories(root + "/VORLAN/data");
        vtest::write_text(root + "/VORLAN/Help/Main.txt", "main page");
        vtest::write_text(root + "/VORLAN/beast.BST", "beastfile");
        // Built here because the value is known only once `root` exists. The mapping ends with the
        // fixture object, which gtest creates anew for each test.
        drive_d.emplace("VORLAN_DRIVE_D", root);
    }
    std::string root;
    std::optional<ScopedEnv> drive_d;
};

// Expected values are tails appended to `root`. Runs of mixed separators count as one, a trailing
// separator is dropped, and `d:` without a separator still starts at the drive's root. For
// example, `d:vorlan\BEAST.bst` takes its spelling from disk and gives root + `/VORLAN/beast.BST`.
TEST_F(PathsTest, DrivePathsMapAndFindExistingNamesInAnyCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"d:\\VORLAN\\Help\\Main.txt", "/VORLAN/Help/Main.txt"},
        {"D:\\vorlan\\HELP\\MAIN.TXT", "/VORLAN/Help/Main.txt"},
        {"d:/Vorlan/help/main.TXT", "/VORLAN/Help/Main.txt"},
        {"d:\\\\VORLAN//help\\/main.txt", "/VORLAN/Help/Main.txt"},
        {"d:\\VORLAN\\", "/VORLAN"},
        {"d:vorlan\\BEAST.bst", "/VORLAN/beast.BST"},
        {"d:", ""},
        {"d:\\", ""},
        // The first missing component and everything after it keep the case given.
        {"d:\\vorlan\\New.GLY", "/VORLAN/New.GLY"},
        {"d:\\vorlan\\NoDir\\help\\main.txt", "/VORLAN/NoDir/help/main.txt"},
        {"d:\\VORLAN\\DATA\\*.GLY", "/VORLAN/data/*.GLY"},
    };
    for (const auto& [program_path, tail] : cases) {
        EXPECT_EQ(paths::to_host(program_path), root + tail) << program_path;
    }
}

// Paths without a drive letter get the same separator and case handling. An empty path gives an
// empty string, which differs from the nullopt of an unmapped drive.
TEST_F(PathsTest, HostPathsGetTheSameTreatment) {
    EXPECT_EQ(paths::to_host(root + "/vorlan/help/main.txt"), root + "/VORLAN/Help/Main.txt");
    EXPECT_EQ(paths::to_host(root + "\\vorlan\\HELP"), root + "/VORLAN/Help");
    EXPECT_EQ(paths::to_host("/"), "/");
    EXPECT_EQ(paths::to_host(""), "");

    // Relative names are looked up from the working directory.
    fs::path old_cwd = fs::current_path();
    // The working directory belongs to the whole process, so it is put back below. The checks in
    // between are EXPECT, not ASSERT, because a failed ASSERT would return early and leave later
    // tests in this directory.
    fs::current_path(root);
    EXPECT_EQ(paths::to_host("vorlan\\help\\MAIN.TXT"), "VORLAN/Help/Main.txt");
    EXPECT_EQ(paths::to_host("Fresh.txt"), "Fresh.txt");
    fs::current_path(old_cwd);
}

// Needs a case-sensitive file system, since otherwise the second write would land in the first
// file. For `map.scn` the smallest name is MAP.scn: the two first differ at the second character,
// and `A` (65) sorts before `a` (97).
TEST_F(PathsTest, ExactNameWinsAndCaseTwinsResolveTheSameWayEveryTime) {
    vtest::write_text(root + "/VORLAN/data/Map.SCN", "a");
    vtest::write_text(root + "/VORLAN/data/MAP.scn", "b");
    EXPECT_EQ(paths::to_host("d:\\VORLAN\\data\\Map.SCN"), root + "/VORLAN/data/Map.SCN");
    EXPECT_EQ(paths::to_host("d:\\VORLAN\\data\\MAP.scn"), root + "/VORLAN/data/MAP.scn");
    // Neither spelling given exactly: the smallest name, whatever order the directory lists.
    EXPECT_EQ(paths::to_host("d:\\VORLAN\\data\\map.scn"), root + "/VORLAN/data/MAP.scn");
}

// A variable that is unset and one set to an empty string must both count as no drive. Otherwise
// an empty mapping would turn `r:\file` into `/file` at the host root.
TEST_F(PathsTest, UnmappedDrivesBehaveAsMissing) {
    ScopedEnv unset_q("VORLAN_DRIVE_Q", std::nullopt);
    ScopedEnv empty_r("VORLAN_DRIVE_R", std::string());
    for (const char* path : {"q:\\VORLAN\\x.txt", "Q:x", "r:\\file"}) {
        EXPECT_EQ(paths::to_host(path), std::nullopt) << path;
        EXPECT_EQ(paths::resolve_existing(path), std::nullopt) << path;
        // Cleared first so that the ENOENT below must come from this call and not from an earlier
        // failure.
        errno = 0;
        EXPECT_EQ(paths::open_file(path, "r"), nullptr) << path;
        EXPECT_EQ(errno, ENOENT) << path;
        // Write mode must fail as well, rather than create a host file whose name contains the
        // drive prefix.
        EXPECT_EQ(paths::open_file(path, "w"), nullptr) << path;
        EXPECT_FALSE(paths::make_directory(path)) << path;
    }
    EXPECT_EQ(paths::drive_root('q'), std::nullopt);
    EXPECT_EQ(paths::drive_root('1'), std::nullopt);
    EXPECT_EQ(paths::drive_root('d'), root);
    EXPECT_EQ(paths::drive_root('D'), root);
}

TEST_F(PathsTest, DriveCDefaultsToHome) {
    // HOME stays redirected for the whole test, so the second half shows that an explicit mapping
    // wins over it.
    ScopedEnv home("HOME", root);
    {
        // Hides any mapping set in the environment running the tests, which would otherwise take
        // the place of the default.
        ScopedEnv unset_c("VORLAN_DRIVE_C", std::nullopt);
        EXPECT_EQ(paths::drive_root('c'), root);
        EXPECT_EQ(paths::to_host("c:\\vorlan"), root + "/VORLAN");
    }
    // This directory has no VORLAN entry, so `vorlan` keeps its case below. A lookup that still
    // went to HOME would find `VORLAN` there and fail the comparison.
    std::string other = vtest::temp_dir();
    ScopedEnv mapped_c("VORLAN_DRIVE_C", other);
    EXPECT_EQ(paths::to_host("C:\\vorlan"), other + "/vorlan");
}

TEST(PathsDrive, LetterTest) {
    const std::pair<const char*, bool> cases[] = {
        {"c:", true}, {"Z:\\x", true}, {"c", false}, {"1:\\x", false},
        {":", false}, {"/c:", false},  {"", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(paths::has_drive(path), expected) << path;
}

TEST_F(PathsTest, OpeningReadsExistingFilesInAnyCase) {
    std::FILE* f = paths::open_file("d:\\VORLAN\\HELP\\MAIN.TXT", "r");
    ASSERT_NE(f, nullptr);
    char buf[32] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(buf, "main page");

    errno = 0;
    EXPECT_EQ(paths::open_file("d:\\VORLAN\\HELP\\absent.txt", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(PathsTest, WritingKeepsNewNamesAndReusesCaseTwins) {
    // A new name is created as typed, inside the directory found case-insensitively.
    std::FILE* f = paths::open_file("d:\\vorlan\\help\\New.Page", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(vtest::read_text(root + "/VORLAN/Help/New.Page"), "new");

    // An existing file spelled differently is replaced, not duplicated.
    f = paths::open_file("d:\\VORLAN\\BEAST.bst", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("replaced", f);
    std::fclose(f);
    EXPECT_EQ(vtest::read_text(root + "/VORLAN/beast.BST"), "replaced");
    // Counts regular files directly in VORLAN. Help and data are directories, and New.Page lies
    // one level down, so a second spelling of beast.BST would make this 2.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(root + "/VORLAN")) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
}

/// Reads the whole stream opened by paths::open_for_reading and closes it.
std::string read_all(std::FILE* f) {
    std::string text;
    // An int, because a char could not tell EOF from a valid byte 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

TEST_F(PathsTest, ReadingOpensOnlyRegularFilesAndNeverWaits) {
    std::FILE* f = paths::open_for_reading("d:\\VORLAN\\HELP\\MAIN.TXT");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "main page");

    // A FIFO without a writer would block a plain open for ever.
    const std::string fifo = root + "/VORLAN/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A pipe, an endless device and a directory. All exist, so the expected error is EINVAL, which
    // callers can tell from the ENOENT of a missing name.
    const std::string refused[] = {fifo, "/dev/zero", root + "/VORLAN/data"};
    for (const std::string& name : refused) {
        errno = 0;
        EXPECT_EQ(paths::open_for_reading(name), nullptr) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
    errno = 0;
    EXPECT_EQ(paths::open_for_reading("d:\\VORLAN\\absent"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

/// Saves `text` through paths::save_file.
int save_text(const std::string& path, const std::string& text,
              paths::SaveLinks links = paths::SaveLinks::follow) {
    // The callback returns 0 for success; a nonzero result, here 3, is the writer's own failure
    // code, which save_file hands back to its caller.
    return paths::save_file(
        path, [&](std::FILE* f) { return std::fputs(text.c_str(), f) < 0 ? 3 : 0; }, links);
}

TEST_F(PathsTest, SavingReplacesWholeFilesAndKeepsTheirPermissions) {
    const std::string beast = root + "/VORLAN/beast.BST";
    // A mode unlike the 0644 a new file gets under the common umask 022, so a replacement that did
    // not carry the mode over would show.
    ASSERT_EQ(chmod(beast.c_str(), 0640), 0);
    EXPECT_EQ(save_text("d:\\vorlan\\BEAST.bst", "saved"), 0);
    EXPECT_EQ(vtest::read_text(beast), "saved");
    struct stat st;
    ASSERT_EQ(stat(beast.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A writer that refuses gives its reason and leaves the file as it was.
    EXPECT_EQ(paths::save_file(beast,
                               [](std::FILE*) {
                                   // The message is set inside the callback and read after
                                   // save_file returns, so save_file must not clear or overwrite
                                   // it on the failure path.
                                   paths::set_save_error("refused");
                                   return 3;
                               }),
              3);
    EXPECT_EQ(paths::last_save_error(), "refused");
    EXPECT_EQ(vtest::read_text(beast), "saved");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root + "/VORLAN")) ++entries;
    EXPECT_EQ(entries, 3);  // Help, data, beast.BST: no temporary file left
}

TEST_F(PathsTest, SavingThroughALinkFollowsOrReplacesIt) {
    const std::string target = root + "/VORLAN/data/real.txt";
    const std::string link = root + "/VORLAN/link.txt";
    vtest::write_text(target, "old");
    fs::create_symlink(target, link);

    EXPECT_EQ(save_text(link, "edited"), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(vtest::read_text(target), "edited");

    EXPECT_EQ(save_text(link, "installed", paths::SaveLinks::replace), 0);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(vtest::read_text(link), "installed");
    // The decisive check for `replace`: reading through the link would give "installed" even if
    // the save had followed it, but then the target would have changed too.
    EXPECT_EQ(vtest::read_text(target), "edited");
}

TEST_F(PathsTest, MakeDirectoryAndResolveExisting) {
    EXPECT_TRUE(paths::make_directory("d:\\vorlan\\help\\Pictures"));
    EXPECT_TRUE(fs::is_directory(root + "/VORLAN/Help/Pictures"));
    EXPECT_FALSE(paths::make_directory("d:\\VORLAN\\HELP\\pictures"));  // already there
    // Only the last component is created; missing parents are an error.
    EXPECT_FALSE(paths::make_directory("d:\\VORLAN\\no\\such\\parent"));

    EXPECT_EQ(paths::resolve_existing("d:\\vorlan\\help\\pictures"),
              root + "/VORLAN/Help/Pictures");
    EXPECT_EQ(paths::resolve_existing("d:\\vorlan\\help\\main.txt"),
              root + "/VORLAN/Help/Main.txt");
    // Unlike to_host, which returns a path for a name still to be created, resolve_existing gives
    // nullopt when any part is absent.
    EXPECT_EQ(paths::resolve_existing("d:\\vorlan\\help\\absent"), std::nullopt);
}

TEST_F(PathsTest, LongPathsStayWhole) {
    // Well past the old 79-character buffers, through directories found case-insensitively.
    std::string host_dir = root + "/VORLAN/data";
    std::string program_dir = "D:\\VORLAN\\DATA";
    for (int i = 0; i < 4; ++i) {
        // Each name has 46 characters, so four with separators add 188 to the 14 of
        // `D:\VORLAN\DATA`. The file name and its separator add 31, 233 in all.
        std::string name = "Level" + std::to_string(i) + std::string(40, 'x');
        ASSERT_TRUE(paths::make_directory(program_dir + "\\" + name));
        host_dir += "/" + name;
        // The directory is created in mixed case but addressed in upper case from here on, so each
        // deeper level has to find its parents by case-insensitive lookup.
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        program_dir += "\\" + upper;
    }
    std::string program_file = program_dir + "\\Deep File With A Long Name.GLY";
    ASSERT_GT(program_file.size(), 200u);
    std::FILE* f = paths::open_file(program_file, "w");
    ASSERT_NE(f, nullptr);
    std::fputs("deep", f);
    std::fclose(f);

    std::string expected = host_dir + "/Deep File With A Long Name.GLY";
    EXPECT_EQ(paths::to_host(program_file), expected);
    EXPECT_EQ(vtest::read_text(expected), "deep");
}

// The extension is what follows the last dot of the last component, with either slash ending a
// component: `a.SCN.bak` has `bak`, and `dir.gly/file` has none. An empty filter accepts any name,
// and a leading dot counts, so `.GLY` matches `gly`.
TEST(PathsExtension, MatchesIgnoringCase) {
    struct Case {
        const char* name;
        const char* ext;
        bool match;
    };
    const Case cases[] = {
        {"BODY.GLY", "GLY", true},      {"body.gly", "GLY", true},
        {"Body.Gly", "gly", true},      {"body.glyx", "GLY", false},
        {"body.gl", "GLY", false},      {"body", "GLY", false},
        {"a.b.SCN", "scn", true},       {"a.SCN.bak", "SCN", false},
        {"dir.gly/file", "gly", false}, {"dir.gly\\file", "gly", false},
        {"anything", "", true},         {"trailing.", "", true},
        {"trailing.", "GLY", false},    {".GLY", "gly", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths::extension_matches(c.name, c.ext), c.match) << c.name << " / " << c.ext;
    }
}

}  // namespace
