// Neuron groups: section text, labels, reader errors, I/O tag prefixes and drawing.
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

// Checks NGlyph from its section text to its picture on the screen. Text tests capture the output
// of write_file through section_of, or feed hand-written sections to read_file and look at the
// fields, the result code and the error output. The tag test maps label prefixes to group types
// without building a group. Drawing tests share a fixture whose draw_at clears the screen, sets
// the scale and draws, after which single pixels or small boxes are examined. Tests that depend on
// a serial set DGlyph::unique first, because it outlives each test.
std::string section_of(NGlyph& g) {
    return written_text([&](std::FILE* fp) { return g.write_file(fp); });
}

TEST(NGlyph, NewGroupTakesTheNextSerial) {
    DGlyph::unique = 1;
    NGlyph g;
    // The plain DGlyph answers 0 here, so the class number tells the two kinds apart.
    EXPECT_EQ(g.gclass(), 1);
    EXPECT_EQ(g.serial, 2);
}

TEST(NGlyphSection, WritesTheExactLines) {
    DGlyph::unique = 4;
    NGlyph g;
    g.x = 2, g.y = 3, g.w = 1.5f, g.h = 1;
    g.xreps = 4, g.yreps = 2;
    std::snprintf(g.label, sizeof g.label, "$Eye Left");
    g.type = 'i';
    g.stimin_seek = 0.25f;
    // The box and serial travel in a nested DGlyph section. Each label has a line to itself
    // because it runs to the end of that line, and the type is written as its character code, 105
    // for 'i'.
    EXPECT_EQ(section_of(g),
              "    DGlyph  xywh 2 3 1.5 1 serial 5 endDGlyph\n"
              "    xyzreps 4 2 1\n"
              "    label $Eye Left\n"
              "    label2 \n"
              "    type 105 faceing 0\n"
              "    s_seek 0.25 s_leak 1 c_sus 0.99\n"
              "    endNGlyph\n");
}

TEST(NGlyphSection, RoundTripKeepsLabelsWithBlanks) {
    DGlyph::unique = 1;
    NGlyph g;
    // 62 characters, blanks inside and at both ends.
    const std::string label62 = "  a label with blanks    " + std::string(33, 'x') + "  ! ";
    // Guards the literal above: 62 is the most a label keeps, so a longer one would be cut and the
    // round trip would fail for the wrong reason.
    ASSERT_EQ(label62.size(), 62u);
    std::snprintf(g.label, sizeof g.label, "%s", label62.c_str());
    g.label2[0] = '\0';  // an empty label stays empty
    g.type = 'm', g.faceing = 1, g.zreps = 7, g.charge_sustain = 0.5f;
    const std::string text = section_of(g);

    DGlyph::unique = 1;
    NGlyph back;
    TextStream in(text);
    ASSERT_EQ(back.read_file(in.get()), 0);
    EXPECT_EQ(std::string(back.label), label62);
    EXPECT_STREQ(back.label2, "");
    EXPECT_EQ(back.type, 'm');
    EXPECT_EQ(back.faceing, 1);
    EXPECT_EQ(back.zreps, 7);
    EXPECT_EQ(back.charge_sustain, 0.5f);
    EXPECT_EQ(back.serial, g.serial);
    // Writing the copy again also compares the fields that are not checked one by one above.
    EXPECT_EQ(section_of(back), text);
}

TEST(NGlyphSection, LongLabelLineKeepsSixtyTwoCharactersAndDropsTheRest) {
    NGlyph g;
    // The surplus holds an end word on purpose. If the rest of the line were read as keys, the run
    // of b's would be refused, or the section would end before label2.
    const std::string long_line = std::string(62, 'a') + "bbbbbbbbbbbbbbbb endNGlyph";
    TextStream in("label " + long_line + "\nlabel2 second\nxyzreps 3 1 1 endNGlyph");
    ASSERT_EQ(g.read_file(in.get()), 0);
    EXPECT_EQ(std::string(g.label), std::string(62, 'a'));
    EXPECT_STREQ(g.label2, "second");
    EXPECT_EQ(g.xreps, 3);  // the reader went on after the dropped rest of the line
}

TEST(NGlyphSection, LabelAtTheEndOfTheFileIsReadWhole) {
    NGlyph g;
    // A label takes everything up to the end of its line or of the file, so no end word can follow
    // it here.
    const auto out = read_text_capturing("xyzreps 2 2 2 label the last words",
                                         [&](std::FILE* fp) { return g.read_file(fp); });
    EXPECT_EQ(out.result, 3);  // the section never ended
    EXPECT_STREQ(g.label, "the last words");
    EXPECT_EQ(g.xreps, 2);  // a failed read keeps what it read
}

TEST(NGlyphSection, OlderKeywordWithoutValueIsAccepted) {
    NGlyph g;
    // m_targ is skipped as a single word; were it to take a value, it would swallow the "type" or
    // "faceing" that follows.
    TextStream in("m_targ type 111 m_targ faceing 1 endNGlyph");
    ASSERT_EQ(g.read_file(in.get()), 0);
    // 111 is the character code of 'o'.
    EXPECT_EQ(g.type, 'o');
    EXPECT_EQ(g.faceing, 1);
}

// A section that must be refused, with the complete error output expected; an empty err means the
// reader gives up without a message.
struct BadSection {
    const char* text;
    const char* err;
};

class NGlyphSectionRejects : public testing::TestWithParam<BadSection> {};

TEST_P(NGlyphSectionRejects, WithThree) {
    NGlyph g;
    const auto out =
        read_text_capturing(GetParam().text, [&](std::FILE* fp) { return g.read_file(fp); });
    EXPECT_EQ(out.result, 3) << GetParam().text;
    EXPECT_EQ(out.err, GetParam().err);
}

// A bare "label" at the end of the input fails, although an empty label followed by a line break
// is accepted. A broken nested DGlyph section fails the group as well. The reps are of type short,
// so 70000 doesn't fit and is reported instead of being cut down.
INSTANTIATE_TEST_SUITE_P(
    Table, NGlyphSectionRejects,
    testing::Values(BadSection{"xyzreps 1 2 endNGlyph", ""}, BadSection{"type endNGlyph", ""},
                    BadSection{"faceing", ""}, BadSection{"s_seek x endNGlyph", ""},
                    BadSection{"s_leak endNGlyph", ""}, BadSection{"c_sus", ""},
                    BadSection{"label", ""}, BadSection{"", ""},
                    BadSection{"DGlyph xywh 1 endDGlyph endNGlyph", ""},
                    BadSection{"xyzreps 1 1 1 colour 3 endNGlyph",
                               "NGlyph::read_file: bad command [colour]\n"},
                    BadSection{"xyzreps 1 1 70000 endNGlyph",
                               "NGlyph::read_file: value out of range [70000]\n"}));

TEST(NGlyphFile, WholeFileRoundTripAndHeaderCheck) {
    const std::string dir = vtest::temp_dir();
    const std::string path = dir + "/group.ngl";
    NGlyph g;
    g.xreps = 5;
    std::snprintf(g.label, sizeof g.label, "motor");
    ASSERT_EQ(g.write_file(path.c_str()), 0);
    // The header word and one blank, then the section with its own indent of four blanks. The
    // comparison stops after 19 characters, before the serial, which depends on earlier tests.
    EXPECT_EQ(vtest::read_text(path).substr(0, 19), " NGlyph     DGlyph ");
    NGlyph back;
    ASSERT_EQ(back.read_file(path.c_str()), 0);
    EXPECT_EQ(back.xreps, 5);
    EXPECT_STREQ(back.label, "motor");
    // The end word would suit a group, but the header names another class and that alone causes
    // the refusal.
    vtest::write_text(path, "CGlyph endNGlyph");
    EXPECT_EQ(back.read_file(path.c_str()), 3);
    EXPECT_EQ(back.read_file((dir + "/none").c_str()), 1);
}

TEST(NGlyph, IoTagPrefixes) {
    // The tag has to start the label, with matching case. "$Jaws Tired" must be tried before
    // "$Jaws", or it would come out as an output; "$Jaws Tire" misses the longer tag and falls
    // back to the shorter one. "$Ear" and "$Wind" mean nothing without the word that follows them.
    // A type of 0 stands for no tag.
    const struct {
        const char* label;
        char type;
    } cases[] = {{"$Eye Left", 'i'},
                 {"$Pain", 'i'},
                 {"$Jaws Tired", 'i'},
                 {"$Nose 1", 'i'},
                 {"$Taste", 'i'},
                 {"$Ear Right", 'i'},
                 {"$Hunger", 'i'},
                 {"$Wind Left", 'i'},
                 {"$Whisker", 'i'},
                 {"$Wheel Left", 'o'},
                 {"$Smell 2", 'o'},
                 {"$Voice", 'o'},
                 {"$Jaws", 'o'},
                 {"$Jaws Tire", 'o'},
                 {"$Ear", 0},
                 {"$eye", 0},
                 {"Eye", 0},
                 {"$Wind", 0},
                 {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(nglyph_io_prefix_type(c.label), c.type) << c.label;
}

/// A cleared screen and a canvas showing the world from (0, 0).
class GroupDrawing : public testing::Test {
  protected:
    void SetUp() override {
        vtest::headless();
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        can.set(0, 0, 640, 350);
        // A group of 5 x 5 world units at (2, 2): at scale 10 the pixels (20, 20)-(70, 70).
        g.x = 2, g.y = 2, g.w = 5, g.h = 5;
    }

    static int lit(int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += getpixel(x, y) != 0;
        return n;
    }

    // Draws the group alone on a cleared screen, so pixels from an earlier scale, facing or colour
    // can't satisfy a later check. Passing the group's own address as highlighted draws it
    // highlighted.
    void draw_at(float scale, DGlyph* highlighted = nullptr) {
        cleardevice();
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        can.scale = scale;
        g.draw(can, highlighted);
    }

    Canvas can;
    // The test framework builds a new fixture for each test, so changes to the group don't carry
    // over.
    NGlyph g;
};

TEST_F(GroupDrawing, SingleNeuronIsAnArrowPointingItsWay) {
    draw_at(10.0f);
    // Facing right: xa = 60 and ya = 30, the tip runs down x2 = 70 from y 30 to y 60.
    EXPECT_EQ(getpixel(20, 45), WHITE);  // left edge
    EXPECT_EQ(getpixel(70, 45), WHITE);  // right edge, between the slants
    EXPECT_EQ(getpixel(40, 20), WHITE);  // top edge before xa
    EXPECT_EQ(getpixel(40, 70), WHITE);  // bottom edge
    // At x = 68 the slant has already come down to y = 28, which leaves the top row dark.
    EXPECT_EQ(getpixel(68, 20), 0);      // the corners are cut off
    EXPECT_EQ(getpixel(68, 70), 0);
    EXPECT_EQ(getpixel(65, 25), WHITE);  // on the slant (60, 20)-(70, 30)
    EXPECT_EQ(getpixel(65, 65), WHITE);  // on the slant (70, 60)-(60, 70)

    g.faceing = 1;
    draw_at(10.0f);
    // This pixel was dark in the arrow facing right, where the edge began only at y = 30.
    EXPECT_EQ(getpixel(70, 21), WHITE);  // now the right edge is straight
    EXPECT_EQ(getpixel(70, 69), WHITE);
    EXPECT_EQ(getpixel(22, 20), 0);  // and the left corners are cut off
    EXPECT_EQ(getpixel(22, 70), 0);
    EXPECT_EQ(getpixel(25, 25), WHITE);  // on the slant (20, 30)-(30, 20)
    EXPECT_EQ(getpixel(20, 45), WHITE);
}

TEST_F(GroupDrawing, GroupIsARectangleWithABarOnItsFacingSide) {
    // Each pass raises just one of the three counts, which shows that a count above 1 in any
    // direction is enough to replace the arrow with a rectangle.
    for (short* reps : {&g.xreps, &g.yreps, &g.zreps}) {
        // Resets the count raised in the previous pass; otherwise two or three would be above 1
        // together.
        g.xreps = g.yreps = g.zreps = 1;
        *reps = 4;
        g.faceing = 0;
        draw_at(10.0f);
        // The arrow leaves this corner dark, so a lit pixel here tells the shapes apart.
        EXPECT_EQ(getpixel(70, 20), WHITE);  // a full corner
        // The box spans 50 pixels, so the bar stands 5 inside the facing side: 70 - 5 = 65, or 20
        // + 5 = 25 when facing left.
        EXPECT_EQ(getpixel(65, 45), WHITE);  // bar at x2 - (x2 - x1) / 10
        EXPECT_EQ(getpixel(25, 45), 0);
        g.faceing = 1;
        draw_at(10.0f);
        EXPECT_EQ(getpixel(25, 45), WHITE);
        EXPECT_EQ(getpixel(65, 45), 0);
    }
}

TEST_F(GroupDrawing, ColourFollowsTypeOrHighlight) {
    const struct {
        char type;
        int color;
    } cases[] = {{'n', WHITE}, {'i', LIGHTBLUE}, {'o', YELLOW}, {'m', LIGHTCYAN}};
    for (const auto& c : cases) {
        g.type = c.type;
        draw_at(10.0f);
        EXPECT_EQ(getpixel(20, 45), c.color) << c.type;
        // Highlighting wins over the colour of each type.
        draw_at(10.0f, &g);
        EXPECT_EQ(getpixel(20, 45), LIGHTRED) << c.type;
    }
    g.type = 'q';  // unknown: the current colour stays
    // GREEN is neither a type colour nor the highlight, so finding it proves that draw left the
    // current colour alone.
    setcolor(GREEN);
    can.scale = 10.0f;
    cleardevice();
    g.draw(can, nullptr);
    EXPECT_EQ(getpixel(20, 45), GREEN);
}

TEST_F(GroupDrawing, DetailAppearsWithTheScale) {
    g.xreps = 3, g.yreps = 2;
    g.type = 'i';
    std::snprintf(g.label, sizeof g.label, "L");
    std::snprintf(g.label2, sizeof g.label2, "M");
    // Chosen to fit at both ends of the scale: at 20 the top edge lies at pixel 20, leaving room
    // for two label lines of 8 pixels above it, and at 65 the bottom edge is near 293, leaving
    // room for the line below.
    g.x = 0.5f, g.y = 1, g.w = 2, g.h = 3.5f;

    struct Expect {
        float scale;
        bool labels, reps, io, props;
    };
    // Each step up in scale adds one kind of detail: labels, then the input or output word, then
    // the reps, then the properties. The scales lie on either side of the switching points and
    // don't pin down their exact values.
    for (const Expect& e :
         {Expect{14.9f, false, false, false, false}, Expect{20.0f, true, false, false, false},
          Expect{25.0f, true, false, true, false}, Expect{30.0f, true, true, true, false},
          Expect{65.0f, true, true, true, true}}) {
        // Names the scale in a failure message, since the checks below are the same for each row.
        SCOPED_TRACE(e.scale);
        draw_at(e.scale);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0, tx = 0, ty = 0, ix = 0, iy = 0;
        // Anchor points scale with the world, while the text keeps its pixel size. They are
        // therefore worked out again for each scale, and the boxes below use fixed pixel offsets
        // from them.
        can.world_to_pix(g.x, g.y, x1, y1);
        can.world_to_pix(g.x + g.w, g.y + g.h, x2, y2);
        can.world_to_pix(g.x + g.w / 5, static_cast<float>(g.y + 0.1), tx, ty);
        can.world_to_pix(g.x, static_cast<float>(g.y + g.h + 0.16), ix, iy);
        // Comparing with the flag checks both directions: the text must be there when expected and
        // absent otherwise.
        EXPECT_EQ(lit(x1, y1 - 8, x1 + 8, y1) > 0, e.labels);       // label
        EXPECT_EQ(lit(x1, y1 - 16, x1 + 8, y1 - 8) > 0, e.labels);  // label2 above it
        EXPECT_EQ(lit(tx, ty, tx + 8, ty + 8) > 0, e.reps);         // xreps
        // The counts are listed 10 pixels apart, one row for each direction.
        EXPECT_EQ(lit(tx, ty + 10, tx + 8, ty + 18) > 0, e.reps);   // yreps
        EXPECT_EQ(lit(tx, ty + 20, tx + 8, ty + 28), 0);            // zreps is 1: not shown
        EXPECT_EQ(lit(ix, iy, ix + 40, iy + 8) > 0, e.io);          // "Input"
        EXPECT_EQ(lit(tx, ty + 35, tx + 8, ty + 43) > 0, e.props);  // stimin_seek
    }
}

}  // namespace
