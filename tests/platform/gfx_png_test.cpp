// Saving pages as PNG: read the file back with libpng and compare decoded pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "support/png_read.h"
#include "support/test_support.h"

namespace {

using vtest::Decoded;
using vtest::read_png;

// Each test starts from two black pages with page 0 active, because initgraph clears both pages
// and resets the drawing state.
class PngTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        dir_ = vtest::temp_dir();
        // A fatal failure in SetUp keeps the test body from running, so no path is ever built from
        // an empty directory name.
        ASSERT_FALSE(dir_.empty());
    }
    std::string dir_;
};

TEST_F(PngTest, SavedPageDecodesToThePaletteColours) {
    // Every palette colour somewhere, the corners and a line on page 0; page 1 different.
    for (int c = 0; c < 16; ++c) putpixel(10 + c, 20, c);
    putpixel(0, 0, WHITE);
    putpixel(639, 349, YELLOW);
    setcolor(BROWN);
    line(100, 100, 200, 150);
    setactivepage(1);
    setfillstyle(SOLID_FILL, LIGHTBLUE);
    bar(0, 0, 639, 349);
    setactivepage(0);

    const std::string path0 = dir_ + "/page0.png";
    const std::string path1 = dir_ + "/page1.png";
    ASSERT_TRUE(gfx::save_page_png(0, path0.c_str()));
    ASSERT_TRUE(gfx::save_page_png(1, path1.c_str()));

    const Decoded page0 = read_png(path0);
    ASSERT_TRUE(page0.ok);
    EXPECT_EQ(page0.width, 640u);
    EXPECT_EQ(page0.height, 350u);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(page0.at(10 + c, 20), gfx::palette_rgb(c)) << c;
    EXPECT_EQ(page0.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(page0.at(639, 349), 0xFFFF55u);
    // The line runs 100 across and 50 down, so 50 columns from its start it is 25 rows down, at
    // (150, 125).
    EXPECT_EQ(page0.at(150, 125), 0xAA5500u);
    EXPECT_EQ(page0.at(1, 0), 0u);

    // The whole image agrees with the page.
    int mismatches = 0;
    // Counting mismatches gives one failure for a bad image instead of up to 640 * 350 = 224000
    // messages.
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            if (page0.at(x, y) != gfx::palette_rgb(gfx::page_pixel(0, x, y))) ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0);

    const Decoded page1 = read_png(path1);
    ASSERT_TRUE(page1.ok);
    EXPECT_EQ(page1.at(0, 0), 0x5555FFu);
    EXPECT_EQ(page1.at(639, 349), 0x5555FFu);
}

TEST_F(PngTest, FailuresReturnFalseAndLeaveNoFile) {
    struct Case {
        const char* name;
        int page;
        std::string path;
    };
    const Case cases[] = {
        {"missing directory", 0, dir_ + "/no/such/dir/x.png"},
        {"path is a directory", 0, dir_},
        {"page too high", 2, dir_ + "/p2.png"},
        {"negative page", -1, dir_ + "/pm.png"},
        {"empty path", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(gfx::save_page_png(c.page, c.path.c_str())) << c.name;
    }
    // Null needs its own call, since Case keeps the path in a std::string, which cannot be built
    // from a null pointer.
    EXPECT_FALSE(gfx::save_page_png(0, nullptr));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/p2.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/pm.png"));
    // dir_ was itself passed as a target above, so cleanup after a failed save must not remove it.
    EXPECT_TRUE(std::filesystem::is_directory(dir_));
}

// On Linux /dev/full opens normally but writes to it fail with "no space left". With buffered
// output that error may surface only at flush or close, so this covers a later failure than a path
// that cannot be opened.
TEST_F(PngTest, FullDeviceIsReportedAsFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    EXPECT_FALSE(gfx::save_page_png(0, "/dev/full"));
}

}  // namespace
