// Start-up settings: the main directory, the memory figure of the menu, the file chooser's
// first directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "main/app.h"
#include "window/global.h"
#include "window/window.h"

namespace {

TEST(Startup, MainDirDefaultsWhenVorlanIsUnset) {
    // A null path selects the built-in default and still counts as success. `maindir` is shared by
    // these tests, so each one sets it before checking it.
    ASSERT_TRUE(set_maindir(nullptr));
    EXPECT_STREQ(maindir, "c:\\VORLAN");
}

TEST(Startup, MainDirKeepsLongHostPathsWhole) {
    // Far beyond the 63 characters of the old buffer; a cut path would name another directory.
    const std::string deep = "/tmp/" + std::string(300, 'd') + "/vorlan";
    ASSERT_TRUE(set_maindir(deep.c_str()));
    EXPECT_EQ(std::string(maindir), deep);
}

// The limit includes the terminating zero: HOST_PATH_MAX - 1 characters are accepted, one more is
// refused. A known path is set first, so a refused call that had already overwritten part of
// `maindir` would show.
TEST(Startup, MainDirThatCannotFitIsRefusedAndLeftAlone) {
    ASSERT_TRUE(set_maindir("d:\\kept"));
    const std::string fits(HOST_PATH_MAX - 1, 'a');
    const std::string too_long(HOST_PATH_MAX, 'a');
    EXPECT_FALSE(set_maindir(too_long.c_str()));
    EXPECT_STREQ(maindir, "d:\\kept");
    EXPECT_TRUE(set_maindir(fits.c_str()));
    EXPECT_EQ(std::strlen(maindir), fits.size());
}

// `name` becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores. In `bytes`, -1 means that the text gave no usable figure.
struct MeminfoCase {
    const char* name;
    const char* text;
    long bytes;
};

class Meminfo : public testing::TestWithParam<MeminfoCase> {};

TEST_P(Meminfo, MemAvailableInBytes) {
    EXPECT_EQ(parse_mem_available(GetParam().text), GetParam().bytes);
}

// The kilobyte figure is multiplied by 1024, so 7 kB gives 7168; the largest long would overflow
// there and is held at LONG_MAX. A plain substring search would find the key inside
// "XMemAvailable" and give 3072 instead of -1.
INSTANTIATE_TEST_SUITE_P(
    Startup, Meminfo,
    testing::Values(
        MeminfoCase{"typical",
                    "MemTotal:       16314164 kB\nMemFree:         1203904 kB\n"
                    "MemAvailable:    9876543 kB\nBuffers:          422100 kB\n",
                    9876543L * 1024},
        MeminfoCase{"first_line", "MemAvailable: 1 kB\n", 1024},
        MeminfoCase{"no_trailing_newline", "MemFree: 5 kB\nMemAvailable: 7 kB", 7 * 1024},
        MeminfoCase{"absent_on_old_kernels", "MemTotal: 100 kB\nMemFree: 50 kB\n", -1},
        MeminfoCase{"only_at_line_start", "XMemAvailable: 3 kB\n", -1},
        MeminfoCase{"value_missing", "MemAvailable: kB\n", -1},
        MeminfoCase{"too_large_saturates", "MemAvailable: 9223372036854775807 kB\n", LONG_MAX},
        MeminfoCase{"empty", "", -1}),
    [](const testing::TestParamInfo<MeminfoCase>& param_info) { return param_info.param.name; });

// The real figure differs between machines and moments, so only a lower bound and the unit can be
// checked.
TEST(Startup, AvailableMemoryIsAPlausibleByteCount) {
    const long bytes = available_memory();
    EXPECT_GT(bytes, 1024L * 1024);  // any machine that builds this has more than a megabyte
    EXPECT_EQ(bytes % 1024, 0);      // counted in whole kilobytes by the kernel
}

TEST(Startup, FileChooserStartsInTheWorkingDirectory) {
    char cwd[HOST_PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A different path goes in first, so the check fails if the call leaves the field untouched.
    std::strcpy(dirpop.load_dir_name, "/elsewhere");
    record_current_dir();
    EXPECT_STREQ(dirpop.load_dir_name, cwd);
}

}  // namespace

namespace {

TEST(Startup, HelpOptionsPrintUsageWithoutAWindow) {
    for (const char* option : {"--help", "-h"}) {
        char prog[] = "vorlan";
        // `argv` needs writable characters, which the literal cannot give, hence the copy.
        std::string arg = option;
        char* argv[] = {prog, arg.data(), nullptr};
        ::testing::internal::CaptureStdout();
        // No window maker: reaching graphics would fail the start-up instead of printing.
        const int status = vorlan_main(2, argv, nullptr);
        // Capture ends before the checks, so their failure messages reach the real output.
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << option;
        EXPECT_NE(out.find("Usage: vorlan [TOPIC]"), std::string::npos) << option;
        EXPECT_NE(out.find("VORLAN_VIDEO"), std::string::npos) << option;
    }
}

}  // namespace
