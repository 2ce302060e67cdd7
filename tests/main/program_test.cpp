// The whole start-up through vorlan_main, each run in a child process: it installs signal
// catchers, reads the environment and ends with an exit status.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "main/app.h"
#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/global.h"

namespace {

/// What the window system says when there is none.
std::unique_ptr<host::Backend> no_window(std::string& error) {
    error = "test has no display";
    return nullptr;
}

/// Runs vorlan_main in this (child) process with a headless script and exits with its status.
[[noreturn]] void run(const std::string& main_dir, const std::string& script_file,
                      std::vector<std::string> args, WindowBackendMaker maker = nullptr) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // death tests read stderr only
    setenv("VORLAN", main_dir.c_str(), 1);
    if (script_file.empty()) {
        unsetenv("VORLAN_VIDEO");
        unsetenv("VORLAN_SCRIPT");
    } else {
        setenv("VORLAN_VIDEO", "headless", 1);
        setenv("VORLAN_SCRIPT", script_file.c_str(), 1);
    }
    args.insert(args.begin(), "vorlan");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    DGlyph::unique = 77;  // as if an earlier run had handed out serials
    const int status = vorlan_main(static_cast<int>(args.size()), argv.data(), maker);
    std::fprintf(stderr, "serial counter %ld\n", DGlyph::unique);
    // Not exit(): the child's static clean-up would remove the parent's temporary directory.
    std::fflush(nullptr);
    std::_Exit(status);
}

class Program : public testing::Test {
  protected:
    void SetUp() override {
        dir = vtest::temp_dir();
        std::filesystem::create_directory(dir + "/help");
        vtest::write_text(dir + "/help/main", "The main page\n");
    }
    std::string script(const std::string& text) {
        const std::string file = dir + "/script";
        vtest::write_text(file, text);
        return file;
    }
    std::string dir;
};

/// The RGB pixels of a PNG file, or empty when it cannot be read.
struct Image {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
};

Image read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Image out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return Image{};
    }
    out.width = image.width;
    out.height = image.height;
    return out;
}

TEST_F(Program, HeadlessRunReachesTheMenuAndQuitsWithZero) {
    const std::string shot = dir + "/menu.png";
    const std::string file = script("shot " + shot + "\n" + vtest::click_widget("Quit"));
    // Start-up also restarts the design-glyph serial numbers at 1.
    EXPECT_EXIT(run(dir, file, {}), testing::ExitedWithCode(EXIT_OK), "serial counter 1\n");

    // The shot was taken while the menu polled for input.
    const Image png = read_png(shot);
    ASSERT_EQ(png.width, 640u);
    ASSERT_EQ(png.height, 350u);
    struct Dot {
        int x, y, color;
    };
    for (const Dot d :
         {Dot{0, 0, LIGHTBLUE}, Dot{50, 50, BLUE},
          // top-left corners (white edges) and bottom-right (black) of each button
          Dot{100, 100, WHITE}, Dot{239, 139, BLACK}, Dot{250, 100, WHITE}, Dot{389, 139, BLACK},
          Dot{400, 100, WHITE}, Dot{539, 139, BLACK}, Dot{495, 305, WHITE}, Dot{634, 344, BLACK},
          Dot{494, 305, BLUE}, Dot{635, 344, BLUE}}) {
        EXPECT_EQ(png.at(d.x, d.y), gfx::palette_rgb(d.color)) << "at " << d.x << "," << d.y;
    }
}

class ProgramHelp : public Program, public testing::WithParamInterface<bool> {};

TEST_P(ProgramHelp, HelpTopicArgumentShowsThatPageOnlyAndExitsZero) {
    // A main directory far longer than the old 63-character limit must work as well.
    std::string main_dir = dir;
    if (GetParam()) {
        main_dir += "/" + std::string(120, 'a') + "/" + std::string(120, 'b');
        std::filesystem::create_directories(main_dir + "/help");
        std::filesystem::copy_file(dir + "/help/main", main_dir + "/help/main");
    }
    const std::string shot = dir + "/page.png";
    // Extra arguments are ignored; [Done] ends the viewer and the program.
    const std::string file = script("wait 1\nshot " + shot + "\n" + vtest::click_widget("[Done]"));
    EXPECT_EXIT(run(main_dir, file, {"main", "ignored"}), testing::ExitedWithCode(EXIT_OK),
                "serial counter 1\n");
    const Image png = read_png(shot);
    ASSERT_EQ(png.width, 640u);
    // The help page (blue ground, green text at the top left), not the title or the menu.
    EXPECT_EQ(png.at(100, 120), gfx::palette_rgb(BLUE));
    EXPECT_EQ(png.at(0, 0), gfx::palette_rgb(BLUE));
    bool green = false;
    for (int x = 5; x < 5 + 8 * 13; ++x) {
        for (int y = 12; y < 20; ++y) green |= png.at(x, y) == gfx::palette_rgb(LIGHTGREEN);
    }
    EXPECT_TRUE(green);
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramHelp, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param_info) {
                             return param_info.param ? "long_main_dir" : "short_main_dir";
                         });

struct StatusCase {
    const char* name;
    const char* script;  // nullptr: no VORLAN_SCRIPT file; "" with no_window: no video
    bool windowed;
    int status;
    const char* output;
};

class ProgramStatus : public Program, public testing::WithParamInterface<StatusCase> {};

TEST_P(ProgramStatus, EndsWithItsStatusAndMessage) {
    const StatusCase c = GetParam();
    std::string file;
    if (c.windowed) {
        file = "";
    } else if (c.script) {
        file = script(c.script);
    } else {
        file = dir + "/no-such-script";
    }
    EXPECT_EXIT(run(dir, file, {}, no_window), testing::ExitedWithCode(c.status), c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramStatus,
    testing::Values(
        StatusCase{"script_ends_in_the_menu", "move 10 10\n", false, EXIT_SCRIPT_ENDED,
                   "vorlan: input script ended"},
        StatusCase{"bad_script_step", "jump 3 4\n", false, EXIT_BAD_SCRIPT, "script:1: .*jump"},
        StatusCase{"missing_script_file", nullptr, false, EXIT_BAD_SCRIPT, "no-such-script"},
        StatusCase{"click_on_a_widget_not_shown", "widget Nowhere\n", false, EXIT_BAD_SCRIPT,
                   "line 1: no widget \"Nowhere\""},
        StatusCase{"no_window_system", "", true, EXIT_FATAL,
                   "^Graphics error: test has no display\nPress any key to halt:\n$"}),
    [](const testing::TestParamInfo<StatusCase>& param_info) { return param_info.param.name; });

TEST_F(Program, MainDirectoryTooLongForAHostPathIsRefused) {
    const std::string too_long(HOST_PATH_MAX + 10, 'x');
    const std::string file = script(vtest::click_widget("Quit"));
    EXPECT_EXIT(run(too_long, file, {}), testing::ExitedWithCode(EXIT_FATAL), "VORLAN.*too long");
}

}  // namespace
