// The screenshot key: F12 writes the visible page as the next free VORLnnnn.PNG in the
// screenshot directory, draws nothing and never reaches the program as a key.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/screenshot.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

/// Reads a PNG written by save_page_png back into RGB rows; empty when it cannot.
std::vector<unsigned char> read_png_rgb(const std::string& path, int& w, int& h) {
    std::vector<unsigned char> rgb;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return rgb;
}

TEST(Screenshot, F12WritesTheVisiblePageAsTheNextFreeName) {
    const std::string dir = vtest::temp_dir();
    host::set_screenshot_dir(dir);
    vtest::write_text(dir + "/vorl0001.png", "taken");  // any case counts as taken
    vtest::write_text(dir + "/VORL12.PNG", "not one of ours");

    host::HeadlessBackend& b = vtest::headless("ext F12\next F12\nkey a\n");
    // A picture on page 1, shown, while page 0 (active) holds something else.
    setactivepage(1);
    setfillstyle(SOLID_FILL, RED);
    bar(10, 20, 30, 40);
    setvisualpage(1);
    setactivepage(0);
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 639, 349);
    const std::vector<std::uint8_t> page0(gfx::page_data(0), gfx::page_data(0) + 640 * 350);
    const std::vector<std::uint8_t> page1(gfx::page_data(1), gfx::page_data(1) + 640 * 350);

    // The program polls; the two F12 presses come and go without a key for it.
    std::vector<int> keys;
    for (int i = 0; i < 20 && keys.empty(); ++i)
        while (b.key_waiting()) keys.push_back(b.read_key());
    EXPECT_EQ(keys, std::vector<int>{'a'});

    ASSERT_TRUE(fs::exists(dir + "/VORL0000.PNG"));
    ASSERT_TRUE(fs::exists(dir + "/VORL0002.PNG"));
    EXPECT_EQ(vtest::read_text(dir + "/vorl0001.png"), "taken");
    EXPECT_FALSE(fs::exists(dir + "/VORL0003.PNG"));
    int w = 0, h = 0;
    const std::vector<unsigned char> rgb = read_png_rgb(dir + "/VORL0000.PNG", w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 350);
    auto rgb_at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3;
        return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    };
    EXPECT_EQ(rgb_at(20, 30), gfx::palette_rgb(RED));
    EXPECT_EQ(rgb_at(100, 100), gfx::palette_rgb(BLACK));
    // Nothing was drawn on either page.
    EXPECT_TRUE(std::equal(page0.begin(), page0.end(), gfx::page_data(0)));
    EXPECT_TRUE(std::equal(page1.begin(), page1.end(), gfx::page_data(1)));
}

TEST(Screenshot, NextFreeNameTable) {
    struct Case {
        std::vector<std::string> present;
        std::string expected;  // file name, "" when none is free
    };
    const Case cases[] = {
        {{}, "VORL0000.PNG"},
        {{"VORL0000.PNG", "vorl0001.PNG"}, "VORL0002.PNG"},
        {{"VORL0001.PNG"}, "VORL0000.PNG"},
        {{"VORL000.PNG", "VORLABCD.PNG", "XORL0000.PNG", "VORL0000.PNGX"}, "VORL0000.PNG"},
    };
    for (const Case& c : cases) {
        const std::string dir = vtest::temp_dir();
        for (const std::string& name : c.present) vtest::write_text(dir + "/" + name, "x");
        EXPECT_EQ(host::next_screenshot_path(dir), dir + "/" + c.expected);
    }
}

TEST(Screenshot, MissingDirectoryFailsWithoutAFile) {
    const std::string dir = vtest::temp_dir() + "/missing";
    host::set_screenshot_dir(dir);
    vtest::headless();
    EXPECT_EQ(host::take_screenshot(), "");
    EXPECT_FALSE(fs::exists(dir));
}

TEST(Screenshot, DirectoryFoundWhateverItsCase) {
    const std::string base = vtest::temp_dir();
    fs::create_directory(base + "/Vorlan");
    host::set_screenshot_dir(base + "/VORLAN");
    vtest::headless();
    const std::string path = host::take_screenshot();
    EXPECT_EQ(path, base + "/Vorlan/VORL0000.PNG");
    EXPECT_TRUE(fs::exists(base + "/Vorlan/VORL0000.PNG"));
}

}  // namespace
