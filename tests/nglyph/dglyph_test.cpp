// Glyph base: serial numbers, its section and whole-file forms, distances; segments and
// connection ends with their sections and drawing.
#include <cmath>
#include <string>

#include "nglyph/glyph_test_util.h"
#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

using gtest_util::read_text_capturing;
using gtest_util::TextStream;
using gtest_util::written_text;

// Exercises DGlyph, NVec and CConn: serial numbers, the text they read and write, distances and
// drawing. Readers get their text from a TextStream, or from read_text_capturing where the result
// code and the error text are both checked; writers are compared with exact strings through
// written_text. The drawing tests paint on a headless screen and then inspect pixels.
// DGlyph::unique is shared by the glyphs of the whole process, so a test that expects a particular
// serial sets it before constructing its first glyph.
TEST(Serials, NewGlyphsCountOnFromTheCounter) {
    DGlyph::unique = 1;
    DGlyph a;
    NGlyph b;
    CGlyph c;
    EXPECT_EQ(a.serial, 2);  // the counter starts at 1, so the first glyph gets 2
    EXPECT_EQ(b.serial, 3);
    EXPECT_EQ(c.serial, 4);
    // The counter holds the last serial handed out, not the next free one.
    EXPECT_EQ(DGlyph::unique, 4);
    // get_unique returns the counter plus one, so with the counter at 4 the answer is 5.
    EXPECT_EQ(DGlyph::get_unique(), 5);
}

// counter is set before the glyph is constructed, stored is the serial in the text, and
// counter_after is the counter once the text has been read.
struct SerialCase {
    long counter;
    long stored;
    long counter_after;
};

class SerialsAcrossLoads : public testing::TestWithParam<SerialCase> {};

// With counter 20 and stored 500, the constructor takes 21, the load replaces it with 500 and
// moves the counter to 501, and the next glyph gets 502. Number 501 is skipped, which does no harm
// because serials need only be unique.
TEST_P(SerialsAcrossLoads, LoadedSerialsAreNeverHandedOutAgain) {
    const SerialCase& c = GetParam();
    DGlyph::unique = c.counter;
    // Construction uses up a serial even though the read replaces it. That is why a small stored
    // serial such as 10 still leaves the counter at 21.
    DGlyph loaded;
    // The FILE* form of read_file starts after the header word, so the text has no leading
    // "DGlyph".
    TextStream in("serial " + std::to_string(c.stored) + " endDGlyph");
    ASSERT_EQ(loaded.read_file(in.get()), 0);
    EXPECT_EQ(loaded.serial, c.stored);
    EXPECT_EQ(DGlyph::unique, c.counter_after);
    DGlyph fresh;
    EXPECT_EQ(fresh.serial, c.counter_after + 1);
    EXPECT_NE(fresh.serial, loaded.serial);
}

// The rows with counter 20 put the stored serial above, well below, equal to and just below the
// counter. Only the first moves the counter past the 21 taken by the constructor.
INSTANTIATE_TEST_SUITE_P(Table, SerialsAcrossLoads,
                         testing::Values(SerialCase{20, 500, 501}, SerialCase{20, 10, 21},
                                         SerialCase{20, 20, 21}, SerialCase{20, 19, 21},
                                         SerialCase{1, 2147483646, 2147483647}));

// A section may hold no keys at all; the position, size and serial then stay as the constructor
// set them.
TEST(DGlyphSection, EndAloneKeepsTheConstructorValues) {
    DGlyph::unique = 40;
    DGlyph g;
    TextStream in("endDGlyph");
    EXPECT_EQ(g.read_file(in.get()), 0);
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_EQ(g.y, 0.0f);
    EXPECT_EQ(g.w, 1.0f);
    EXPECT_EQ(g.h, 1.0f);
    EXPECT_EQ(g.serial, 41);
    EXPECT_EQ(g.next, nullptr);
}

TEST(DGlyphSection, KeysInAnyOrderTheLastOneWins) {
    DGlyph::unique = 1;
    DGlyph g;
    TextStream in("serial 9 xywh 1 2 3 4\n xywh 5 6 7 8 serial 12 endDGlyph trailing");
    EXPECT_EQ(g.read_file(in.get()), 0);
    EXPECT_EQ(g.x, 5.0f);
    EXPECT_EQ(g.h, 8.0f);
    EXPECT_EQ(g.serial, 12);
    // The counter ends one past the serial that won, 12.
    EXPECT_EQ(DGlyph::unique, 13);
    EXPECT_EQ(in.rest(), " trailing");  // the reader stops right after its end word
}

TEST(DGlyphSection, WritesOneLineAndReadsItBack) {
    DGlyph::unique = 6;
    DGlyph g;
    // 0.1f has no exact binary form and 4e7f has more than six digits, so these values show both
    // that short decimals read back to the same float and that large ones switch to exponent form.
    g.x = 1.5f, g.y = -2, g.w = 0.1f, g.h = 4e7f;
    const std::string text = written_text([&](std::FILE* fp) { return g.write_file(fp); });
    // The leading blank belongs to the section; in the whole-file form it follows the header word.
    EXPECT_EQ(text, " xywh 1.5 -2 0.1 4e+07 serial 7 endDGlyph\n");
    DGlyph back;
    TextStream in(text);
    ASSERT_EQ(back.read_file(in.get()), 0);
    EXPECT_EQ(back.x, 1.5f);
    EXPECT_EQ(back.w, 0.1f);
    EXPECT_EQ(back.h, 4e7f);
    // The constructor of the second glyph took 8, so 7 can only have come from the text.
    EXPECT_EQ(back.serial, 7);
}

// One rejected section and the exact error output it must cause; err is empty where the reader
// fails without a message. The DGlyph, NVec and CConn tables share this type.
struct BadSection {
    const char* text;
    const char* err;
};

class DGlyphSectionRejects : public testing::TestWithParam<BadSection> {};

TEST_P(DGlyphSectionRejects, WithThree) {
    DGlyph g;
    const auto out =
        read_text_capturing(GetParam().text, [&](std::FILE* fp) { return g.read_file(fp); });
    EXPECT_EQ(out.result, 3) << GetParam().text;
    EXPECT_EQ(out.err, GetParam().err);
}

// Missing numbers and input that stops before the end word fail silently, while an unknown word or
// an oversized serial is named in a message. Key words are case sensitive, so "enddglyph" counts
// as unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, DGlyphSectionRejects,
    testing::Values(BadSection{"xywh 1 2 3 endDGlyph", ""}, BadSection{"serial endDGlyph", ""},
                    BadSection{"xywh 1 2 3 4", ""}, BadSection{"", ""},
                    BadSection{"xywh 1 2 3 4 bogus endDGlyph",
                               "DGlyph::read_file: bad command [bogus]\n"},
                    BadSection{"enddglyph", "DGlyph::read_file: bad command [enddglyph]\n"},
                    BadSection{"serial 99999999999 endDGlyph",
                               "DGlyph::read_file: serial out of range [99999999999]\n"}));

TEST(DGlyph, RefusedSerialIsNotKept) {
    DGlyph g;
    // Taken from the glyph itself, because the counter's value here depends on which tests ran
    // before.
    const long before = g.serial;
    const auto out = read_text_capturing("serial 99999999999 endDGlyph",
                                         [&](std::FILE* fp) { return g.read_file(fp); });
    ASSERT_EQ(out.result, 3);
    EXPECT_EQ(g.serial, before);
}

TEST(DGlyph, DistanceIsToTheNearestCorner) {
    DGlyph g;
    // The corner stays at (0, 0), which puts the four corners at (0, 0), (2, 0), (0, 1) and (2,
    // 1). A point inside the box is measured to a corner too, so its distance is not zero.
    g.w = 2.0f, g.h = 1.0f;
    EXPECT_FLOAT_EQ(g.dist(1.0f, 0.5f), std::sqrt(1.25f));  // every corner equally far
    EXPECT_FLOAT_EQ(g.dist(2.0f, 1.0f), 0.0f);
    // 3 across and 4 down make 5.
    EXPECT_FLOAT_EQ(g.dist(-3.0f, 5.0f), 5.0f);  // from (0, 1)
    EXPECT_FLOAT_EQ(g.dist(5.0f, 0.0f), 3.0f);   // from (2, 0)
}

TEST(DGlyph, RelocateMovesAndSnapRoundsTheCornerOnly) {
    DGlyph g;
    g.x = 1.2f, g.y = 7.4f, g.w = 3.3f, g.h = 2.2f;
    g.relocate(0.3f, -0.4f);
    EXPECT_FLOAT_EQ(g.x, 1.5f);
    EXPECT_FLOAT_EQ(g.y, 7.0f);
    // The arguments are the grid steps for x and y: 7 / 5 = 1.4 rounds to one step, so y becomes
    // 5.
    g.snap_to(1.0f, 5.0f);
    EXPECT_EQ(g.x, 2.0f);  // halves round away from zero
    EXPECT_EQ(g.y, 5.0f);
    EXPECT_EQ(g.w, 3.3f);
    EXPECT_EQ(g.h, 2.2f);
    EXPECT_EQ(g.gclass(), 0);
}

TEST(DGlyphFile, RoundTripsWithItsHeader) {
    const std::string path = vtest::temp_dir() + "/one.dgl";
    DGlyph::unique = 30;
    DGlyph g;
    g.x = 3, g.y = 4;
    ASSERT_EQ(g.write_file(path.c_str()), 0);
    EXPECT_EQ(vtest::read_text(path), " DGlyph  xywh 3 4 1 1 serial 31 endDGlyph\n");
    // Lowering the counter shows that loading raises it again: the new glyph takes 2, then the
    // stored 31 pushes the counter to 32.
    DGlyph::unique = 1;
    DGlyph back;
    ASSERT_EQ(back.read_file(path.c_str()), 0);
    EXPECT_EQ(back.x, 3.0f);
    EXPECT_EQ(back.serial, 31);
    EXPECT_EQ(DGlyph::unique, 32);
}

TEST(DGlyphFile, ReportsMissingFilesAndBadContent) {
    const std::string dir = vtest::temp_dir();
    DGlyph g;
    // A file that can't be opened gives 1, for reading and writing alike; content that can't be
    // parsed gives 3.
    EXPECT_EQ(g.read_file((dir + "/absent.dgl").c_str()), 1);
    EXPECT_EQ(g.write_file((dir + "/no/such/dir/x.dgl").c_str()), 1);
    // An empty file, a foreign header word, too few numbers, and a good section whose line breaks
    // count as plain blanks.
    const struct {
        const char* content;
        int result;
    } cases[] = {{"", 3},
                 {"NGlyph xywh 1 1 1 1 endDGlyph", 3},
                 {"DGlyph xywh 1 1 endDGlyph", 3},
                 {"DGlyph\nxywh 1 2 3 4\nendDGlyph\n", 0}};
    // The same path and the same glyph serve each case; only the result code is checked, so values
    // left from an earlier read don't matter.
    for (const auto& c : cases) {
        const std::string path = dir + "/case.dgl";
        vtest::write_text(path, c.content);
        EXPECT_EQ(g.read_file(path.c_str()), c.result) << c.content;
    }
}

TEST(NVec, SectionRoundTripAndDistance) {
    NVec v;
    EXPECT_EQ(v.next, nullptr);
    v.x1 = 0, v.y1 = 0, v.x2 = 2, v.y2 = 0;
    const std::string text = written_text([&](std::FILE* fp) { return v.write_file(fp); });
    EXPECT_EQ(text, " xy1 0 0 xy2 2 0 endNVec\n");
    NVec back;
    // The ends come in the opposite order to the one the writer uses, since the reader goes by key
    // and not by position.
    TextStream in("xy2 2.5 -1 xy1 7 8 endNVec");
    ASSERT_EQ(back.read_file(in.get()), 0);
    EXPECT_EQ(back.x1, 7.0f);
    EXPECT_EQ(back.y2, -1.0f);
    EXPECT_FLOAT_EQ(v.dist(1.0f, 0.0f), 1.0f);  // the middle of the segment does not count
    // The nearer end is (2, 0), straight above or below the point, hence 3.
    EXPECT_FLOAT_EQ(v.dist(2.0f, 3.0f), 3.0f);
}

class NVecSectionRejects : public testing::TestWithParam<BadSection> {};

TEST_P(NVecSectionRejects, WithThree) {
    NVec v;
    const auto out =
        read_text_capturing(GetParam().text, [&](std::FILE* fp) { return v.read_file(fp); });
    EXPECT_EQ(out.result, 3);
    EXPECT_EQ(out.err, GetParam().err);
}

// In the second row the input runs out halfway through a pair, which fails as silently as a pair
// cut short by the end word.
INSTANTIATE_TEST_SUITE_P(Table, NVecSectionRejects,
                         testing::Values(BadSection{"xy1 1 endNVec", ""},
                                         BadSection{"xy1 1 2 xy2 3", ""}, BadSection{"", ""},
                                         BadSection{"xy3 1 2 endNVec",
                                                    "NVec::read_file: bad command [xy3]\n"}));

TEST(CConn, SectionHasTheExactTextAndRoundTrips) {
    CConn c;
    EXPECT_EQ(c.who, 0);
    EXPECT_EQ(c.faceing, 0);
    c.who = 17, c.x = 1.25f, c.y = -3, c.faceing = 1;
    // The range is written as start and end pairs, so xe shows up as the second number after
    // xyz_se.
    c.range.xe = 3;
    c.range.learn_rate = 0.5f;
    const std::string text = written_text([&](std::FILE* fp) { return c.write_file(fp); });
    // The nested range comes first and closes with its own endCRange, after which the connection's
    // own keys follow.
    EXPECT_EQ(text,
              "    range         xyz_se 0 3 0 0 0 0 \n"
              "        xyzwrap_flags 0 0 0\n"
              "        xyse_weights 1 1 1 1 1 1\n"
              "        learn 0.5 0.999999\n"
              "        endCRange\n"
              "        who 17 xy 1.25 -3 faceing 1 endCConn\n");
    CConn back;
    TextStream in(text);
    ASSERT_EQ(back.read_file(in.get()), 0);
    EXPECT_EQ(back.who, 17);
    EXPECT_EQ(back.x, 1.25f);
    EXPECT_EQ(back.y, -3.0f);
    EXPECT_EQ(back.faceing, 1);
    EXPECT_EQ(back.range.xe, 3);
    EXPECT_EQ(back.range.learn_rate, 0.5f);
    // From (1.25, -3) the point is 3 across and 4 down, which makes 5.
    EXPECT_FLOAT_EQ(back.dist(4.25f, 1.0f), 5.0f);
}

class CConnSectionRejects : public testing::TestWithParam<BadSection> {};

TEST_P(CConnSectionRejects, WithThree) {
    CConn c;
    const auto out =
        read_text_capturing(GetParam().text, [&](std::FILE* fp) { return c.read_file(fp); });
    EXPECT_EQ(out.result, 3);
    EXPECT_EQ(out.err, GetParam().err);
}

// A failure inside the nested range fails the whole connection. The message then comes from CRange
// alone; CConn adds none of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, CConnSectionRejects,
    testing::Values(BadSection{"who endCConn", ""}, BadSection{"xy 1 endCConn", ""},
                    BadSection{"faceing endCConn", ""}, BadSection{"who 3 xy 1 2", ""},
                    BadSection{"range xyz_se 1 endCRange endCConn", ""},
                    BadSection{"range oops endCConn", "CRange::read_file: Bad command [oops]\n"},
                    BadSection{"where 3 endCConn", "CConn::read_file: bad command [where]\n"}));

/// A screen in graphics mode with a canvas showing the world from (0, 0) at `scale`.
class ConnDrawing : public testing::Test {
  protected:
    void SetUp() override {
        vtest::headless();
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        can.set(0, 0, 640, 350);
        // With the world origin at the canvas corner, a pixel is simply the world coordinate times
        // the scale, which each test sets.
        can.wx = 0, can.wy = 0;
    }

    /// Pixels of `color` inside the box [x0, x1) x [y0, y1).
    static int count(int x0, int y0, int x1, int y1, int color) {
        // The box excludes x1 and y1, so neighbouring boxes that share an edge don't count a pixel
        // twice.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += getpixel(x, y) == color;
        return n;
    }

    static int lit(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += getpixel(x, y) != 0;
        return n;
    }

    Canvas can;
};

TEST_F(ConnDrawing, ZoomedOutOnlyALearningEndShowsACross) {
    can.scale = 10.0f;
    CConn c;
    c.x = 10, c.y = 10;  // pixel (100, 100)
    setcolor(LIGHTGREEN);
    c.draw(can);
    EXPECT_EQ(lit(0, 0, 640, 350), 0);
    // A learn rate other than zero is what makes the end visible at this scale.
    c.range.learn_rate = 0.1f;
    c.draw(can);
    for (int d = -2; d <= 2; ++d) {
        EXPECT_EQ(getpixel(100 + d, 100 + d), LIGHTMAGENTA);
        EXPECT_EQ(getpixel(100 + d, 100 - d), LIGHTMAGENTA);
    }
    // Two diagonals of five pixels share their centre: 5 + 5 - 1 = 9.
    EXPECT_EQ(lit(0, 0, 640, 350), 9);
    EXPECT_EQ(getcolor(), LIGHTGREEN);  // the caller's colour is restored
}

TEST_F(ConnDrawing, ZoomedInTheRangeTextEndsAtAPointFacingLeft) {
    can.scale = 15.0f;
    CConn c;
    c.x = 20, c.y = 10;  // pixel (300, 150)
    c.range.xe = 3;      // "[0>3]", five characters
    c.faceing = 1;
    setcolor(LIGHTGREEN);
    c.draw(can);
    // Characters are 8 x 8 pixels, so five take 40: the text spans x 260 to 299 and y 142 to 149,
    // just left of the point and above it.
    EXPECT_GT(count(260, 142, 300, 150, LIGHTGREEN), 0);
    EXPECT_EQ(lit(0, 0, 260, 350), 0);
    EXPECT_EQ(lit(300, 0, 640, 350), 0);
    EXPECT_EQ(lit(0, 150, 640, 350), 0);

    // Without clearing, the text from the first draw would still be lit left of the point.
    cleardevice();
    c.faceing = 0;  // facing right the text starts 2 pixels right of the point
    c.draw(can);
    EXPECT_GT(lit(302, 142, 342, 150), 0);
    EXPECT_EQ(lit(0, 0, 302, 350), 0);
    EXPECT_EQ(lit(342, 0, 640, 350), 0);
}

TEST_F(ConnDrawing, LearningTextIsMagentaUnlessHighlighted) {
    can.scale = 20.0f;
    CConn c;
    c.x = 5, c.y = 5;
    c.range.learn_rate = 0.5f;
    setcolor(LIGHTGREEN);
    c.draw(can);
    EXPECT_GT(count(0, 0, 640, 350, LIGHTMAGENTA), 0);
    EXPECT_EQ(count(0, 0, 640, 350, LIGHTGREEN), 0);
    EXPECT_EQ(getcolor(), LIGHTGREEN);
    cleardevice();
    // draw receives no highlight argument; a current colour of LIGHTRED is what marks the
    // connection as highlighted and overrides the magenta.
    setcolor(LIGHTRED);
    c.draw(can);
    EXPECT_GT(count(0, 0, 640, 350, LIGHTRED), 0);
    EXPECT_EQ(count(0, 0, 640, 350, LIGHTMAGENTA), 0);
}

TEST_F(ConnDrawing, GlyphBoxIsARectangleWhiteOrHighlighted) {
    can.scale = 10.0f;
    DGlyph g;
    g.x = 1, g.y = 2, g.w = 3, g.h = 4;  // pixels (10, 20) to (40, 60)
    g.draw(can, nullptr);
    EXPECT_EQ(getpixel(10, 20), WHITE);
    EXPECT_EQ(getpixel(40, 60), WHITE);
    EXPECT_EQ(getpixel(25, 20), WHITE);
    // Only the outline is drawn, so the middle stays dark.
    EXPECT_EQ(getpixel(25, 40), 0);
    // A glyph is highlighted when it is itself the second argument. The red outline covers the
    // white one, so no clearing is needed.
    g.draw(can, &g);
    EXPECT_EQ(getpixel(10, 40), LIGHTRED);
}

}  // namespace
