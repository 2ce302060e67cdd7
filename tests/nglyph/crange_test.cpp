// Ranges: the text form in both directions and the file section.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "nglyph/glyph_test_util.h"
#include "nglyph/nglyph.h"

namespace {

using gtest_util::read_text_capturing;
using gtest_util::written_text;

/// Every field of a range, for building and comparing in tables.
struct Fields {
    // The defaults match those of a constructed CRange, so a table row names only the fields that
    // differ. If the defaults of CRange change, these must change with them.
    short xs = 0, xe = 0, ys = 0, ye = 0, zs = 0, ze = 0;
    float xsw = 1, xew = 1, ysw = 1, yew = 1, zsw = 1, zew = 1;
    char xw = 0, yw = 0, zw = 0;
    float learn = -1.0f, forget = 0.999999f;
};

// Sets the fields directly and not through str_to, so a fault in the parser cannot hide in the
// ranges used to test the writer.
CRange make(const Fields& f) {
    CRange r;
    r.xs = f.xs, r.xe = f.xe, r.ys = f.ys, r.ye = f.ye, r.zs = f.zs, r.ze = f.ze;
    r.xsw = f.xsw, r.xew = f.xew, r.ysw = f.ysw, r.yew = f.yew, r.zsw = f.zsw, r.zew = f.zew;
    r.xw = f.xw, r.yw = f.yw, r.zw = f.zw;
    r.learn_rate = f.learn, r.forget_rate = f.forget;
    return r;
}

/// Relative comparison for floats that went through "%g": six significant digits are within
/// half a unit of the sixth digit, at most 5e-6 of the value.
bool close(float a, float b) {
    if (a == b) return true;
    // The tolerance is relative, so zero matches only zero. The arithmetic is in double because
    // the tests go to the limits of float: 5e-6 of FLT_MIN is below the normal float range, and a
    // difference near FLT_MAX could overflow.
    return std::fabs(double(a) - b) <= 5e-6 * std::fmax(std::fabs(double(a)), std::fabs(double(b)));
}

// Indices and wrap flags must match exactly. Weights and rates may have lost digits in text form,
// so they go through close.
void expect_fields(const CRange& r, const Fields& f, const std::string& what) {
    // Adds the case's text to the failures below, as this helper runs for many table rows and a
    // line number alone would not identify one.
    SCOPED_TRACE(what);
    EXPECT_EQ(r.xs, f.xs);
    EXPECT_EQ(r.xe, f.xe);
    EXPECT_EQ(r.ys, f.ys);
    EXPECT_EQ(r.ye, f.ye);
    EXPECT_EQ(r.zs, f.zs);
    EXPECT_EQ(r.ze, f.ze);
    EXPECT_PRED2(close, r.xsw, f.xsw);
    EXPECT_PRED2(close, r.xew, f.xew);
    EXPECT_PRED2(close, r.ysw, f.ysw);
    EXPECT_PRED2(close, r.yew, f.yew);
    EXPECT_PRED2(close, r.zsw, f.zsw);
    EXPECT_PRED2(close, r.zew, f.zew);
    EXPECT_EQ(r.xw, f.xw);
    EXPECT_EQ(r.yw, f.yw);
    EXPECT_EQ(r.zw, f.zw);
    EXPECT_PRED2(close, r.learn_rate, f.learn);
    EXPECT_PRED2(close, r.forget_rate, f.forget);
}

std::string text_of(const CRange& r) {
    // Without a size argument, to_str may use up to CRANGE_STR_MAX characters, so the buffer must
    // be at least that large.
    char s[CRANGE_STR_MAX];
    r.to_str(s);
    return s;
}

TEST(CRange, DefaultsAreTheDocumentedValues) {
    CRange r;
    expect_fields(r, Fields{}, "constructed");
    // Compared again with EXPECT_EQ, because expect_fields would also accept a value that is
    // merely close.
    EXPECT_EQ(r.learn_rate, -1.0f);
    EXPECT_EQ(r.forget_rate, 0.999999f);  // the float nearest to it, exactly
    r = make(Fields{.xs = 4, .xsw = 3, .yw = 1, .learn = 0.5f});
    // Here deallocate puts back the defaults and not zeros: weights return to 1 and the learn rate
    // to -1.
    r.deallocate(0);
    expect_fields(r, Fields{}, "after deallocate");
}

// In the text, square brackets hold the indices of one axis, in the order x, y, z, with w for
// wrap. Round brackets hold the weights of the axis just before them, and braces hold the learn
// and forget rates. One number sets both start and end. So "{0.01/0.9}[0>9](0.5>1)[2w]" means x
// from 0 to 9 with weights 0.5 to 1, and y from 2 to 2 with wrap.
struct ParseCase {
    const char* text;
    Fields want;
};

class CRangeParsesValidText : public testing::TestWithParam<ParseCase> {};

TEST_P(CRangeParsesValidText, Fields) {
    const ParseCase& c = GetParam();
    // Start from a range that differs everywhere: parsing must reset what the text omits.
    CRange r = make(Fields{.xs = 9,
                           .xe = 9,
                           .ys = 9,
                           .ye = 9,
                           .zs = 9,
                           .ze = 9,
                           .xsw = 7,
                           .xew = 7,
                           .ysw = 7,
                           .yew = 7,
                           .zsw = 7,
                           .zew = 7,
                           .xw = 1,
                           .yw = 1,
                           .zw = 1,
                           .learn = 3,
                           .forget = 3});
    ASSERT_EQ(r.str_to(c.text), 0) << c.text;
    expect_fields(r, c.want, c.text);
}

// The odd rows fix how numbers build up character by character. In "(2-5)" the digits join to 25
// and the sign applies to the whole, giving -25. In "3F1" the letter works as an exponent mark, so
// the value is 3 times 10 to the 1, or 30. "2e-1.5" is 2 times 10 to the -1.5, about 0.0632456.
// Inside index brackets the mark is skipped, so "[1e5]" reads as 15. A missing first number, as in
// "(>4)", counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, CRangeParsesValidText,
    testing::Values(
        ParseCase{"", {}}, ParseCase{"   ", {}}, ParseCase{"[3]", {.xs = 3, .xe = 3}},
        ParseCase{"[5>2]", {.xs = 5, .xe = 2}}, ParseCase{"[-1>4w]", {.xs = -1, .xe = 4, .xw = 1}},
        ParseCase{"[0>4](2>0)", {.xe = 4, .xsw = 2, .xew = 0}},
        ParseCase{"{0.1/0.5}", {.learn = 0.1f, .forget = 0.5f}},
        ParseCase{"[1 2]", {.xs = 12, .xe = 12}},  // blanks inside a number are skipped
        ParseCase{"5[1]", {.xs = 1, .xe = 1}},     // digits outside the groups are ignored
        ParseCase{"{1e-05/0.999}[0>3]", {.xe = 3, .learn = 1e-05f, .forget = 0.999f}},
        ParseCase{"{0.5/1e-05}[0>3]", {.xe = 3, .learn = 0.5f, .forget = 1e-05f}},
        ParseCase{"{0.01/0.9}[0>9](0.5>1)[2w]",
                  {.xe = 9,
                   .ys = 2,
                   .ye = 2,
                   .xsw = 0.5f,
                   .xew = 1,
                   .yw = 1,
                   .learn = 0.01f,
                   .forget = 0.9f}},
        ParseCase{"[1][2][3]", {.xs = 1, .xe = 1, .ys = 2, .ye = 2, .zs = 3, .ze = 3}},
        ParseCase{"[0](2-5)", {.xsw = -25, .xew = -25}},  // the sign may stand anywhere
        ParseCase{"[0](-+3)", {.xsw = 3, .xew = 3}},      // the last sign counts
        ParseCase{"[0](1.5e2>3F1)", {.xsw = 150, .xew = 30}},
        ParseCase{"[0](2e-1.5)", {.xsw = 0.0632456f, .xew = 0.0632456f}},  // point in exponent
        ParseCase{"[0]( 1 . 2 5 )", {.xsw = 1.25f, .xew = 1.25f}},
        ParseCase{"[0](>4)", {.xsw = 0, .xew = 4}}, ParseCase{"[-3>+-2]", {.xs = -3, .xe = -2}},
        ParseCase{"[1e5]", {.xs = 15, .xe = 15}},      // an exponent mark does not touch indices
        ParseCase{"[0](1)(2)", {.xsw = 2, .xew = 2}},  // the last weight group wins
        ParseCase{"{0.1/0.5}[1]{0.2/0.3}", {.xs = 1, .xe = 1, .learn = 0.2f, .forget = 0.3f}},
        ParseCase{"[0>32767][-32768]", {.xe = 32767, .ys = -32768, .ye = -32768}},
        ParseCase{"[1][2w][3W]",
                  {.xs = 1, .xe = 1, .ys = 2, .ye = 2, .zs = 3, .ze = 3, .yw = 1, .zw = 1}}));

class CRangeRejectsText : public testing::TestWithParam<const char*> {};

TEST_P(CRangeRejectsText, WithMinusOne) {
    CRange r;
    // Each row fails with the same -1, so the caller cannot tell from the result what was wrong.
    EXPECT_EQ(r.str_to(GetParam()), -1) << GetParam();
}

// Many rows sit right beside an accepted form. Digits outside the groups are ignored, but a point
// or sign there is an error. Spaces are skipped, but a tab is not. One exponent mark in an index
// passes, but "[1e2e]" has two. The indices 32767 and -32768 are accepted above, while 32768 and
// -32769 are refused here instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Table, CRangeRejectsText,
                         testing::Values("(0.5)",  // a weight group needs an index group before it
                                         "[1][2][3][4]",  // a fourth axis
                                         "[1",            // a group left open at the end
                                         "[1)", "]", "[1]]", "[[1]", "[1](2", "{1/2", "[1>2>3]",
                                         "[1](2>3>4)",
                                         "{0.1}",          // no "/" in the learning group
                                         "{0.1/0.5/0.2}",  // a second "/"
                                         "{1>2/3}", "{1/2>3}", "[1]{2}", "}", "/", ">", "-[1]", "+",
                                         "[1].5", "[1.5]", "[1](1.2.3)", "[1](1e2e3)", "[1e2e]",
                                         "[1]w", "[1](2w)", "{1w/2}", "[1]x", "[1]\t", "[0](\xB0)",
                                         "(>1)", "[32768]", "[-32769]",
                                         "[0>99999999999999999999999]"));  // indices are 16-bit

TEST(CRange, KeepsWhatWasParsedBeforeAnError) {
    CRange r;
    // A group is stored when its closing bracket is reached. The braces and the indices are
    // complete and take effect, and the error comes only at the end of the text, with "(2" still
    // open. A caller that needs the old range after -1 must keep a copy.
    EXPECT_EQ(r.str_to("{0.5/0.25}[3>4](2"), -1);
    EXPECT_EQ(r.xs, 3);
    EXPECT_EQ(r.xe, 4);
    EXPECT_EQ(r.learn_rate, 0.5f);
    EXPECT_EQ(r.forget_rate, 0.25f);
    EXPECT_EQ(r.xsw, 1.0f);  // the open weight group never stored
}

struct TextCase {
    Fields range;
    const char* text;
};

// Each row is checked in both directions: the range must give exactly this text, and the text must
// give the range back.
class CRangeWritesText : public testing::TestWithParam<TextCase> {};

TEST_P(CRangeWritesText, AndReadsItBack) {
    const TextCase& c = GetParam();
    const CRange r = make(c.range);
    EXPECT_EQ(text_of(r), c.text);
    CRange back;
    ASSERT_EQ(back.str_to(c.text), 0);
    // Wrap flags survive on the axes that are written; the x-only flag below is not.
    Fields want = c.range;
    // The row with only a wrap flag on x writes an empty text, so nothing carries the flag and it
    // reads back as 0.
    if (std::strlen(c.text) == 0) want.xw = 0;
    expect_fields(back, want, c.text);
}

// Axes are written up to the last one that differs from the default, and the earlier ones appear
// as "[0]" to hold their place. Default weights are written as "(1)" only when a later axis has
// weights of its own, as in "[0](1)[0](1)[0](2)". Equal start and end shrink to one number. If the
// learn rate is set, both rates are written, even when the forget rate has its default.
INSTANTIATE_TEST_SUITE_P(
    Table, CRangeWritesText,
    testing::Values(TextCase{{}, ""}, TextCase{{.xw = 1}, ""},  // a wrap flag alone is not written
                    TextCase{{.xe = 9, .xew = 0.5f}, "[0>9](1>0.5)"},
                    TextCase{{.ys = 2, .ye = 2}, "[0][2]"},
                    TextCase{{.zs = 1, .ze = 1}, "[0][0][1]"},
                    TextCase{{.xe = 9,
                              .ys = 2,
                              .ye = 2,
                              .xsw = 0.5f,
                              .xew = 1,
                              .yw = 1,
                              .learn = 0.01f,
                              .forget = 0.9f},
                             "{0.01/0.9}[0>9](0.5>1)[2w]"},
                    TextCase{{.zsw = 2, .zew = 2}, "[0](1)[0](1)[0](2)"},
                    // y weights alone still need the y group before them, or they would land on x
                    TextCase{{.ysw = 0.5f, .yew = 0.5f}, "[0](1)[0](0.5)"},
                    TextCase{{.learn = 0.5f}, "{0.5/0.999999}"},
                    TextCase{{.xs = -3, .xe = -3, .zs = 5, .ze = 2, .xw = 1, .zw = 1},
                             "[-3w][0][5>2w]"},
                    TextCase{{.xsw = 1e-05f, .xew = -2.5e+12f}, "[0](1e-05>-2.5e+12)"}));

TEST(CRange, LongestTextFitsItsBufferAndReadsBack) {
    const float big = -FLT_MAX;
    // Start and end differ in each pair, because equal values would be written once and shorten
    // the text. Each of these floats takes 12 characters, such as -3.40282e+38. The braces then
    // take 27 characters and each axis 16 + 27 = 43, which makes 27 + 3 * 43 = 156 in all.
    const CRange r = make(Fields{.xs = -32768,
                                 .xe = -32767,
                                 .ys = -32768,
                                 .ye = -32767,
                                 .zs = -32768,
                                 .ze = -32767,
                                 .xsw = big,
                                 .xew = -FLT_MIN,
                                 .ysw = big,
                                 .yew = -FLT_MIN,
                                 .zsw = big,
                                 .zew = -FLT_MIN,
                                 .xw = 1,
                                 .yw = 1,
                                 .zw = 1,
                                 .learn = big,
                                 .forget = -FLT_MIN});
    // A canary after the documented buffer size catches any write past it.
    char buf[CRANGE_STR_MAX + 16];
    // The writer does not produce '#', so a changed byte in the tail shows a write past the limit.
    std::memset(buf, '#', sizeof buf);
    r.to_str(buf);
    for (std::size_t i = CRANGE_STR_MAX; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#');
    const std::string text(buf);
    EXPECT_GT(text.size(), 64u);  // more than the everyday 64 characters
    EXPECT_LT(text.size(), CRANGE_STR_MAX);
    EXPECT_EQ(text.back(), ')');  // nothing was cut off
    // A caller's smaller buffer gets the text cut short, never written past.
    char small[64 + 16];
    std::memset(small, '#', sizeof small);
    // The size includes the closing null character, so 64 leaves room for 63 characters of text.
    r.to_str(small, 64);
    EXPECT_EQ(std::string(small), text.substr(0, 63));
    for (std::size_t i = 64; i < sizeof small; ++i) ASSERT_EQ(small[i], '#');

    CRange back;
    ASSERT_EQ(back.str_to(text.c_str()), 0) << text;
    EXPECT_EQ(back.xs, -32768);
    EXPECT_EQ(back.ze, -32767);
    EXPECT_EQ(back.zw, 1);
    // The six digits round FLT_MAX down to 3.40282e+38, so the text still fits in a float when it
    // is read back.
    EXPECT_PRED2(close, back.xsw, big);
    EXPECT_PRED2(close, back.zew, -FLT_MIN);
    EXPECT_PRED2(close, back.forget_rate, -FLT_MIN);
}

TEST(CRangeSection, WritesTheExactLines) {
    // Fields at the outer positions and a single wrap flag in the middle differ from the rest, so
    // swapped columns would show: 0.5 is the first weight, 2 the last, and the flag stands for y.
    CRange r = make(Fields{
        .xs = 1, .xe = 2, .ys = 3, .ye = 4, .zs = 5, .ze = 6, .xsw = 0.5f, .zew = 2, .yw = 1});
    EXPECT_EQ(written_text([&](std::FILE* fp) { return r.write_file(fp); }),
              "        xyz_se 1 2 3 4 5 6 \n"
              "        xyzwrap_flags 0 1 0\n"
              "        xyse_weights 0.5 1 1 1 1 2\n"
              "        endCRange\n");
    // A learn rate of 0 or more than the default -1 is what this step sets up: with 0.25 the learn
    // line appears just before endCRange, and it carries both rates.
    r.learn_rate = 0.25f;
    EXPECT_EQ(written_text([&](std::FILE* fp) { return r.write_file(fp); }),
              "        xyz_se 1 2 3 4 5 6 \n"
              "        xyzwrap_flags 0 1 0\n"
              "        xyse_weights 0.5 1 1 1 1 2\n"
              "        learn 0.25 0.999999\n"
              "        endCRange\n");
}

TEST(CRangeSection, RoundTripsThroughTheFile) {
    // The wrap flag of y stays 0 between two that are set, and y runs backwards from 3 to 0. The
    // file must keep such a reversed range as it is.
    const Fields f{.xs = -1,
                   .xe = 7,
                   .ys = 3,
                   .ye = 0,
                   .zs = 2,
                   .ze = 2,
                   .xsw = 0.125f,
                   .xew = 3,
                   .ysw = -1,
                   .yew = 0,
                   .zsw = 9,
                   .zew = 1e-3f,
                   .xw = 1,
                   .zw = 1,
                   .learn = 0.01f,
                   .forget = 0.5f};
    const CRange r = make(f);
    const std::string text = written_text([&](std::FILE* fp) { return r.write_file(fp); });
    // Starts with a different xs, so the check fails if the reader leaves the old value in place.
    CRange back = make(Fields{.xs = 5});
    const auto out = read_text_capturing(text, [&](std::FILE* fp) { return back.read_file(fp); });
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.err, "");
    expect_fields(back, f, "round trip");
}

TEST(CRangeSection, MissingLearnLineMeansNoLearning) {
    // The range learns before the read. The writer leaves out the learn line for a range that does
    // not learn, so the reader has to reset the rates itself, or the old 0.3 and 0.1 would remain.
    // The section below also omits the wrap flags and the weights.
    CRange r = make(Fields{.learn = 0.3f, .forget = 0.1f});
    gtest_util::TextStream in("xyz_se 0 1 0 0 0 0 endCRange");
    EXPECT_EQ(r.read_file(in.get()), 0);
    EXPECT_EQ(r.xe, 1);
    EXPECT_EQ(r.learn_rate, -1.0f);
    EXPECT_EQ(r.forget_rate, 0.999999f);
}

// As the result is 3 in each row, err is what separates the cases: a message for an unknown word
// or an index out of range, and nothing for a missing value or an early end.
struct BadSection {
    const char* text;
    const char* err;
};

class CRangeSectionRejects : public testing::TestWithParam<BadSection> {};

TEST_P(CRangeSectionRejects, ResettingTheRange) {
    CRange r = make(Fields{.xs = 4, .learn = 0.5f});
    const auto out =
        read_text_capturing(GetParam().text, [&](std::FILE* fp) { return r.read_file(fp); });
    EXPECT_EQ(out.result, 3);
    EXPECT_EQ(out.err, GetParam().err);
    // This differs from str_to, which keeps the groups it stored before an error. Here the row
    // with "bogus" has already supplied six valid indices, and they must be back at 0 afterwards.
    expect_fields(r, Fields{}, GetParam().text);
}

// Words are matched with their case, so "endcrange" is unknown. A section needs its closing word:
// "xyz_se 1 2 3 4 5 6" has all its values and still fails. The index 40000 is above the 16-bit
// limit of 32767 and is reported instead of being cut down to a wrong value.
INSTANTIATE_TEST_SUITE_P(
    Table, CRangeSectionRejects,
    testing::Values(BadSection{"xyz_se 1 2 3 xyzwrap_flags 0 0 0 endCRange",
                               ""},  // six values needed
                    BadSection{"xyz_se 1 2 3 4 5 6 bogus 1 endCRange",
                               "CRange::read_file: Bad command [bogus]\n"},
                    BadSection{"endcrange", "CRange::read_file: Bad command [endcrange]\n"},
                    BadSection{"xyzwrap_flags 1 1", ""}, BadSection{"xyse_weights 1 1 1 1 1 x", ""},
                    BadSection{"learn 0.5 endCRange", ""}, BadSection{"xyz_se 1 2 3 4 5 6", ""},
                    BadSection{"", ""},
                    BadSection{"xyz_se 0 40000 0 0 0 0 endCRange",
                               "CRange::read_file: value out of range [40000]\n"}));

}  // namespace
