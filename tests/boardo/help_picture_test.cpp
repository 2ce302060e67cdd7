// Pictures on help pages: "<G name>" draws the drawing file name from the help directory over
// the whole screen, six drawing units across with the origin right of the centre.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "boardo/boardo.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/global.h"
#include "window/screen_check.h"
#include "window/window.h"

namespace fs = std::filesystem;

namespace {

// At 106 pixels a unit, centred on (-1.8, 0), the drawing's origin is the pixel (509, 174):
// one unit right is x = 615, one unit up y = 68, one unit down y = 280.
constexpr int OX = 509, OY = 174;

/// A red line from the origin one unit right, a pen-up move, and a line in the default colour
/// from one unit up to one unit down.
const char* const CROSS = "glyphfile\nnp 4 xyc 0 0 15 xyc 1 0 12 xyc 0 -1 -1 xyc 0 1 -2 endglyph\n";

class HelpPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        main_ = vtest::temp_dir();
        fs::create_directories(fs::path(main_) / "help");
        std::snprintf(maindir, HOST_PATH_MAX, "%s", main_.c_str());
        set_help_picture_drawer(draw_help_picture);
    }
    void TearDown() override {
        maindir[0] = '\0';
        set_help_picture_drawer(nullptr);
    }

    void help_file(const std::string& name, const std::string& text) {
        vtest::write_text(main_ + "/help/" + name, text);
    }
    /// Shows `topic` and leaves it on the screen (the script ends while the viewer waits).
    static void show(const char* topic) {
        vtest::headless("");
        try {
            help(topic);
        } catch (const host::ScriptEnded&) {
        }
    }
    static int count(int color, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += wtest::px(x, y) == color;
        return n;
    }
    static bool cross_drawn() {
        return wtest::px(OX + 53, OY) == LIGHTRED && wtest::px(615, OY) == LIGHTRED &&
               wtest::px(OX, OY - 53) == WHITE && wtest::px(OX, 280) == WHITE &&
               wtest::px(OX + 53, OY - 53) == BLUE;  // the pen-up move is not drawn
    }

    std::string main_;
};

TEST_F(HelpPicture, DrawnBesideTheTextWhichGoesOnAfterTheTag) {
    help_file("cross.gly", CROSS);
    help_file("page", "ab<G cross.gly>cd\nnext line\n");
    show("page");
    EXPECT_TRUE(cross_drawn());
    // The text goes on where the tag stood, in the text colour.
    EXPECT_TRUE(wtest::shows_text(5, 12, "ab", LIGHTGREEN));
    EXPECT_TRUE(wtest::shows_text(21, 12, "cd", LIGHTGREEN));
    EXPECT_TRUE(wtest::shows_text(5, 24, "next line", LIGHTGREEN));
    // Only the picture's two lines are drawn in its colours (the white one, drawn last,
    // covers the red one's first pixel).
    EXPECT_EQ(count(LIGHTRED, 0, 0, 639, 349), 615 - OX);
    EXPECT_EQ(count(WHITE, 0, 30, 639, 330), 280 - 68 + 1);
}

TEST_F(HelpPicture, SpacesAndTextAfterTheNameAreSkipped) {
    help_file("cross.gly", CROSS);
    help_file("page", "<G \t cross.gly a comment>x\n");
    show("page");
    EXPECT_TRUE(cross_drawn());
    EXPECT_TRUE(wtest::shows_text(5, 12, "x", LIGHTGREEN));
}

TEST_F(HelpPicture, FoundThroughThePathMapping) {
    // A drive path for the main directory and a name in another case than the file's.
    help_file("cross.gly", CROSS);
    help_file("page", "<G CROSS.GLY>\n");
    setenv("VORLAN_DRIVE_Q", main_.c_str(), 1);
    std::snprintf(maindir, HOST_PATH_MAX, "q:\\");
    show("page");
    unsetenv("VORLAN_DRIVE_Q");
    EXPECT_TRUE(wtest::shows_text(586, 336, "[Done]", YELLOW));
    EXPECT_TRUE(cross_drawn());
}

TEST_F(HelpPicture, WithoutADrawerPicturesAreLeftOut) {
    help_file("cross.gly", CROSS);
    help_file("page", "<G cross.gly>\n");
    set_help_picture_drawer(nullptr);
    show("page");
    EXPECT_FALSE(cross_drawn());
    set_help_picture_drawer(draw_help_picture);
    show("page");
    EXPECT_TRUE(cross_drawn());
}

TEST_F(HelpPicture, UnreadableDrawingIsLeftOut) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no such file
    } cases[] = {
        {"missing.gly", nullptr},
        {"notglyph.gly", "boardofile\nendboardo\n"},
        {"short.gly", "glyphfile\nnp 1 xyc 0 0 15 xyc 1 0 12 endglyph\n"},
        {"sub", nullptr},  // a directory, not a drawing
    };
    fs::create_directories(fs::path(main_) / "help" / "sub");
    for (const Case& c : cases) {
        if (c.content) help_file(c.name, c.content);
        help_file("page", std::string("<G ") + c.name + ">after\n");
        show("page");
        EXPECT_TRUE(wtest::shows_text(5, 12, "after", LIGHTGREEN)) << c.name;
        EXPECT_EQ(count(LIGHTRED, 0, 0, 639, 349), 0) << c.name;
        EXPECT_TRUE(wtest::shows_text(586, 336, "[Done]", YELLOW)) << c.name;
    }
}

TEST_F(HelpPicture, NamesLeadingOutOfTheHelpDirectoryAreLeftOut) {
    // The drawing exists, but only outside the help directory or in a subdirectory of it.
    vtest::write_text(main_ + "/cross.gly", CROSS);
    fs::create_directories(fs::path(main_) / "help" / "sub");
    help_file("sub/cross.gly", CROSS);
    for (const char* name : {"../cross.gly", "..\\cross.gly", "sub/cross.gly"}) {
        help_file("page", std::string("<G ") + name + ">after\n");
        show("page");
        EXPECT_TRUE(wtest::shows_text(5, 12, "after", LIGHTGREEN)) << name;
        EXPECT_EQ(count(LIGHTRED, 0, 0, 639, 349), 0) << name;
    }
}

TEST_F(HelpPicture, FifoIsLeftOutWithoutWaiting) {
    ASSERT_EQ(mkfifo((main_ + "/help/pipe.gly").c_str(), 0600), 0);
    help_file("page", "<G pipe.gly>after\n");
    const int r = vtest::in_child_within(10, [&] {
        show("page");
        return wtest::shows_text(5, 12, "after", LIGHTGREEN) ? 0 : 2;
    });
    EXPECT_EQ(r, 0);
}

TEST_F(HelpPicture, EmptyNameDrawsNothing) {
    help_file("page", "<G>x\n");
    show("page");
    EXPECT_TRUE(wtest::shows_text(5, 12, "x", LIGHTGREEN));
    EXPECT_EQ(count(BLUE, 0, 30, 639, 330), 640 * 301);
}

// ---------------------------------------------------------------------------------------------
// The page and drawing shipped in data/help

TEST(ShippedHelpPicture, SegmentsPageShowsTheSampleBesideItsText) {
    const std::string help_dir = std::string(VORLAN_DIST_DIR) + "/help";
    // The page's text stays left of the picture, which starts 1.2 units left of x = 509.
    std::ifstream in(help_dir + "/segments");
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        std::string shown;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '<') {
                const std::size_t close = line.find('>', i);
                ASSERT_NE(close, std::string::npos) << "line " << lines + 1;
                if (line[i + 1] == 'L') {
                    const std::size_t target = line.find_first_not_of(" \t", i + 2);
                    const std::size_t end = line.find_first_of(" \t", target);
                    EXPECT_TRUE(
                        fs::is_regular_file(help_dir + "/" + line.substr(target, end - target)));
                    shown += line.substr(end + 1, close - end - 1);
                } else {
                    EXPECT_EQ(line[i + 1], 'G') << "line " << lines + 1;
                }
                i = close;
            } else {
                shown += line[i] == '\t' ? std::string(4, ' ') : std::string(1, line[i]);
            }
        }
        EXPECT_LE(5 + 8 * static_cast<int>(shown.size()), OX - static_cast<int>(1.2 * 106))
            << "line " << lines + 1 << ": " << shown;
    }
    EXPECT_GT(lines, 0);
    EXPECT_LE(lines, 27);

    BoardGlyph sample;
    ASSERT_EQ(sample.read_file((help_dir + "/segments.gly").c_str()), 0);
    EXPECT_GT(sample.nsegs(), 1);
    for (int i = 0; i < sample.num_points; ++i) {
        EXPECT_GE(sample.points[2 * i], -1.2f);
        EXPECT_LE(std::abs(sample.points[2 * i + 1]), 1.4f);  // between the title and [Done]
    }

    std::snprintf(maindir, HOST_PATH_MAX, "%s", VORLAN_DIST_DIR);
    set_help_picture_drawer(draw_help_picture);
    vtest::headless("");
    try {
        help("segments");
    } catch (const host::ScriptEnded&) {
    }
    maindir[0] = '\0';
    EXPECT_TRUE(wtest::shows_text(5, 12, "SEGMENTS AND PEN-UP POINTS", LIGHTGREEN));
    // Point 0 of the sample is (0.9, 0): the body's outline passes through its pixel.
    EXPECT_EQ(wtest::px(605, OY), WHITE);
}

}  // namespace
