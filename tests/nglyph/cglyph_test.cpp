// Connection nets: list handling, box, point queries, section text, reading and drawing.
#include <cmath>
#include <string>
#include <vector>

#include "nglyph/glyph_test_util.h"
#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/window.h"

namespace {

using gtest_util::read_text_capturing;
using gtest_util::TextStream;
using gtest_util::written_text;

// Heap allocated, because add_vec links this very node into the net's list. The net owns it from
// then on, until remove_vec hands it back to the caller.
NVec* seg(float x1, float y1, float x2, float y2) {
    NVec* v = new NVec;
    v->x1 = x1, v->y1 = y1, v->x2 = x2, v->y2 = y2;
    return v;
}

// The net takes ownership through add_to, as it does with segments. The tests tell ends apart by
// who, so each end in a test gets its own number.
CConn* end_at(float x, float y, long who) {
    CConn* c = new CConn;
    c->x = x, c->y = y, c->who = who;
    return c;
}

// Walks from the head, so the result shows list order and not the order of adding. As add_to puts
// a new end at the head, adding 3, 2, 1 gives 1, 2, 3 here.
std::vector<long> to_whos(const CGlyph& g) {
    std::vector<long> v;
    for (CConn* c = g.to; c; c = c->next) v.push_back(c->who);
    return v;
}

// Here x1 stands for the whole segment, so segments compared this way need different x1 values.
std::vector<float> vec_x1s(const CGlyph& g) {
    std::vector<float> v;
    for (NVec* n = g.vecs; n; n = n->next) v.push_back(n->x1);
    return v;
}

/// The net of two segments (0, 0)-(2, 0) and (2, 0)-(2, 3) from (0, 0), with a target end
/// at the shared corner.
class Net : public testing::Test {
  protected:
    // The vertical segment is added last and so becomes the head of the list. The tests below rely
    // on that order when they use g.vecs and its next. The second segment is added with 1, and the
    // box is up to date afterwards without a call to recalc_size.
    void SetUp() override {
        g.add_vec(seg(0, 0, 2, 0), 0);
        g.add_vec(seg(2, 0, 2, 3), 1);
        g.add_to(end_at(2, 0, 5), 0);
    }
    // The framework builds a new fixture object for each test, so a test may drag or remove parts
    // without disturbing the next one.
    CGlyph g;
};

TEST(CGlyph, EmptyNetSitsAtItsSourcePoint) {
    CGlyph g;
    EXPECT_EQ(g.gclass(), 2);
    EXPECT_EQ(g.to, nullptr);
    EXPECT_EQ(g.vecs, nullptr);
    EXPECT_EQ(g.nvecs, 0);
    g.from.x = 3, g.from.y = 4;
    // With no segments the box shrinks to the source point: its corner is (3, 4) and its size is
    // zero.
    g.recalc_size();
    EXPECT_EQ(g.x, 3.0f);
    EXPECT_EQ(g.y, 4.0f);
    EXPECT_EQ(g.w, 0.0f);
    EXPECT_EQ(g.h, 0.0f);
    // Starting values that no point of this net has, so a write to the outputs would show. The
    // return value 0 tells the caller that there was nothing to find.
    float nx = -7, ny = -7;
    EXPECT_EQ(g.nearest_pt(0, 0, &nx, &ny), 0);
    EXPECT_EQ(nx, -7.0f);  // outputs untouched
    EXPECT_EQ(ny, -7.0f);
    // Distance still works without segments, because the source point counts: from (0, 0) to (3,
    // 4) it is 5.
    EXPECT_FLOAT_EQ(g.dist(0, 0), 5.0f);
}

TEST_F(Net, BoxCoversSourceAndSegments) {
    EXPECT_EQ(g.nvecs, 2);
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_EQ(g.y, 0.0f);
    EXPECT_EQ(g.w, 2.0f);
    EXPECT_EQ(g.h, 3.0f);
    // A point above and left of the source grows the box at that side.
    g.add_vec(seg(-1, -2, 0, 0), 1);
    // Only the left and top edges move. The right edge stays at 2 and the bottom at 3, so the
    // width is 2 - (-1) = 3 and the height 3 - (-2) = 5.
    EXPECT_EQ(g.x, -1.0f);
    EXPECT_EQ(g.y, -2.0f);
    EXPECT_EQ(g.w, 3.0f);
    EXPECT_EQ(g.h, 5.0f);
}

TEST_F(Net, DragMovesEveryPointAtTheSpotExactly) {
    g.add_to(end_at(2, 0.5f, 6), 0);
    // The arguments are the old spot and then the new one. Three things sit at (2, 0): the end of
    // the first segment, the start of the second and target end 5. All three go to (2, 1), so the
    // net stays connected.
    g.drag_pts(2, 0, 2, 1);
    NVec* second = g.vecs;  // (2, 0)-(2, 3), added last
    NVec* first = second->next;
    EXPECT_EQ(first->x2, 2.0f);
    EXPECT_EQ(first->y2, 1.0f);
    EXPECT_EQ(second->y1, 1.0f);
    EXPECT_EQ(second->y2, 3.0f);
    EXPECT_EQ(g.is_a_to(2, 1)->who, 5);
    EXPECT_EQ(g.is_a_to(2, 0.5f)->who, 6);  // a point merely near it stays
    EXPECT_EQ(g.is_a_to(2, 0), nullptr);
    EXPECT_EQ(g.h, 3.0f);  // the box waits for recalc_size
    // The source point is dragged together with the segment that starts on it, otherwise the net
    // would come loose from its source.
    g.drag_pts(0, 0, -1, 0);
    EXPECT_EQ(g.from.x, -1.0f);
    EXPECT_EQ(first->x1, -1.0f);
}

TEST_F(Net, NearestPointAndDistanceUseSegmentEnds) {
    float nx = 0, ny = 0;
    // The closest segment end is (2, 3), about 0.54 away. The vertical line itself passes at 0.2,
    // but points between the ends are not considered.
    ASSERT_EQ(g.nearest_pt(2.2f, 2.5f, &nx, &ny), 1);
    EXPECT_EQ(nx, 2.0f);
    EXPECT_EQ(ny, 3.0f);
    // (1, 0) is equally far from (0, 0) and (2, 0): the first found, from the head, wins.
    ASSERT_EQ(g.nearest_pt(1, 0, &nx, &ny), 1);
    // The head is the vertical segment, and its start (2, 0) is met before (0, 0). A later point
    // at the same distance does not replace it.
    EXPECT_EQ(nx, 2.0f);
    EXPECT_EQ(ny, 0.0f);
    EXPECT_FLOAT_EQ(g.dist(1, 0), 1.0f);   // the middle of a segment does not count
    EXPECT_FLOAT_EQ(g.dist(0, -1), 1.0f);  // the source point
    EXPECT_FLOAT_EQ(g.dist(2, 3.5f), 0.5f);
}

TEST_F(Net, RemovingUnlinksWithoutDeleting) {
    NVec* head = g.vecs;
    // This node can live on the stack, because the call neither links nor deletes a segment it
    // does not find.
    NVec stranger;
    g.remove_vec(&stranger, 1);  // not in the list: nothing happens
    EXPECT_EQ(g.nvecs, 2);
    g.remove_vec(head, 1);
    EXPECT_EQ(g.nvecs, 1);
    EXPECT_EQ(g.vecs->y2, 0.0f);
    // The link is cleared on removal, so the returned node no longer leads into the net's list.
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(g.h, 0.0f);  // recalculated without the vertical segment
    delete head;           // ownership came back to us

    CConn* first = g.to;
    // End 7 becomes the head and end 5 moves to the tail, so the removal below takes the last
    // element, where the segment removal above took the first.
    g.add_to(end_at(9, 9, 7), 0);
    CConn other;
    g.remove_to(&other, 0);
    EXPECT_EQ(to_whos(g), (std::vector<long>{7, 5}));
    g.remove_to(first, 0);
    EXPECT_EQ(to_whos(g), std::vector<long>{7});
    delete first;
    g.deallocate(0);
    EXPECT_EQ(g.to, nullptr);
    EXPECT_EQ(g.vecs, nullptr);
    EXPECT_EQ(g.nvecs, 0);
}

TEST(CGlyphSection, WritesTheExactText) {
    // Glyphs draw their serial from this shared counter, and the next one built gets 11. Setting
    // it here keeps the expected text independent of the tests that ran earlier.
    DGlyph::unique = 10;
    CGlyph g;
    g.from.who = 3, g.from.x = 1, g.from.y = 2;
    // The segment fixes the xywh values in the text below: from (1, 2) to (4, 2) gives corner 1 2,
    // width 3 and height 0.
    g.add_vec(seg(1, 2, 4, 2), 1);
    g.add_to(end_at(4, 2, 8), 0);
    // Both ends carry a default range, so one text serves for both. It has no learn line because
    // the default range does not learn.
    const std::string range =
        "        xyz_se 0 0 0 0 0 0 \n"
        "        xyzwrap_flags 0 0 0\n"
        "        xyse_weights 1 1 1 1 1 1\n"
        "        endCRange\n";
    // The order is the base section, the source, the target ends, the segments and then the
    // closing word. Spaces count, as the comparison is exact.
    EXPECT_EQ(written_text([&](std::FILE* fp) { return g.write_file(fp); }),
              "    DGlyph  xywh 1 2 3 0 serial 11 endDGlyph\n"
              "    from     range " +
                  range +
                  "        who 3 xy 1 2 faceing 0 endCConn\n"
                  "    CConn     range " +
                  range +
                  "        who 8 xy 4 2 faceing 0 endCConn\n"
                  "    NVec  xy1 1 2 xy2 4 2 endNVec\n"
                  "    endCGlyph\n");
}

TEST(CGlyphSection, ListsReverseOnEveryLoadAndSave) {
    CGlyph g;
    // Put P, Q, R in list order: the head is added last.
    for (long who : {3, 2, 1}) g.add_to(end_at(float(who), 0, who), 0);
    for (float x : {30.0f, 20.0f, 10.0f}) g.add_vec(seg(x, 0, x, 1), 1);
    ASSERT_EQ(to_whos(g), (std::vector<long>{1, 2, 3}));

    std::string text = written_text([&](std::FILE* fp) { return g.write_file(fp); });
    CGlyph once;
    {
        TextStream in(text);
        ASSERT_EQ(once.read_file(in.get()), 0);
    }
    // One save and load together turn the order round, for target ends and segments alike. Code
    // that depends on list order cannot expect it to survive a single trip.
    EXPECT_EQ(to_whos(once), (std::vector<long>{3, 2, 1}));
    EXPECT_EQ(vec_x1s(once), (std::vector<float>{30, 20, 10}));
    EXPECT_EQ(once.nvecs, 3);

    text = written_text([&](std::FILE* fp) { return once.write_file(fp); });
    CGlyph twice;
    TextStream in(text);
    ASSERT_EQ(twice.read_file(in.get()), 0);
    EXPECT_EQ(to_whos(twice), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(vec_x1s(twice), (std::vector<float>{10, 20, 30}));
    // The serial comes from the file and replaces the one the glyph received when it was built.
    EXPECT_EQ(twice.serial, g.serial);
}

TEST(CGlyphSection, OlderCountsAreReadButTheListsDecide) {
    CGlyph g;
    const std::string fixture = vtest::read_text(VORLAN_TEST_DATA "/nglyph/older_counts.cgl");
    ASSERT_FALSE(fixture.empty());
    // If the word were missing, find would return npos and substr would throw, so a damaged
    // fixture cannot pass unnoticed.
    TextStream in(fixture.substr(fixture.find("DGlyph")));  // past the file's header word
    ASSERT_EQ(g.read_file(in.get()), 0);
    EXPECT_EQ(g.nvecs, 2);
    EXPECT_EQ(to_whos(g).size(), 1u);
    // Also through the whole-file reader.
    CGlyph whole;
    ASSERT_EQ(whole.read_file(VORLAN_TEST_DATA "/nglyph/older_counts.cgl"), 0);
    EXPECT_EQ(whole.nvecs, 2);
    EXPECT_EQ(whole.from.who, 4);
}

TEST(CGlyphSection, BoxFollowsTheLastOfSegmentsAndBaseSection) {
    // Segments after the base section: the box is recomputed from them.
    CGlyph a;
    // The stored box 50 50 1 1 is replaced as soon as the segment is read. With the source at (0,
    // 0), the segment to (4, 5) gives 0 0 4 5.
    TextStream in_a("DGlyph xywh 50 50 1 1 endDGlyph NVec xy1 0 0 xy2 4 5 endNVec endCGlyph");
    ASSERT_EQ(a.read_file(in_a.get()), 0);
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.w, 4.0f);
    EXPECT_EQ(a.h, 5.0f);
    // A base section after them overrides the box; one without xywh keeps it.
    CGlyph b;
    TextStream in_b("NVec xy1 0 0 xy2 4 5 endNVec DGlyph xywh 50 50 1 1 endDGlyph endCGlyph");
    ASSERT_EQ(b.read_file(in_b.get()), 0);
    EXPECT_EQ(b.x, 50.0f);
    EXPECT_EQ(b.w, 1.0f);
    CGlyph c;
    TextStream in_c("NVec xy1 0 0 xy2 4 5 endNVec DGlyph serial 99 endDGlyph endCGlyph");
    ASSERT_EQ(c.read_file(in_c.get()), 0);
    EXPECT_EQ(c.w, 4.0f);
    // The source point read after the segments does not enter the box until the next one.
    CGlyph d;
    TextStream in_d("NVec xy1 1 1 xy2 4 5 endNVec from xy -3 -3 endCConn endCGlyph");
    ASSERT_EQ(d.read_file(in_d.get()), 0);
    EXPECT_EQ(d.x, 0.0f);  // computed with the source still at (0, 0)
    EXPECT_EQ(d.from.x, -3.0f);
}

// Here err is the exact error output expected. It is empty for failures without a message, such as
// a missing number or text that ends too early.
struct BadSection {
    const char* text;
    const char* err;
};

class CGlyphSectionRejects : public testing::TestWithParam<BadSection> {};

TEST_P(CGlyphSectionRejects, LeavingTheGlyphEmpty) {
    CGlyph g;
    // The glyph is filled first, so the checks below show that a failed read clears old contents
    // too, and not just what it had read itself.
    g.add_vec(seg(1, 1, 2, 2), 1);
    g.add_to(end_at(2, 2, 9), 0);
    g.from.who = 9;
    const auto out =
        read_text_capturing(GetParam().text, [&](std::FILE* fp) { return g.read_file(fp); });
    EXPECT_EQ(out.result, 3) << GetParam().text;
    EXPECT_EQ(out.err, GetParam().err);
    EXPECT_EQ(g.to, nullptr);
    EXPECT_EQ(g.vecs, nullptr);
    EXPECT_EQ(g.nvecs, 0);
    EXPECT_EQ(g.from.who, 0);
    // The emptied lists are safe to extend again.
    g.add_vec(seg(0, 0, 1, 1), 1);
    EXPECT_EQ(g.nvecs, 1);
}

// Several rows hold a valid segment or end before the fault, so partly read data must go as well.
// In the third row endNVec is missing, so the segment reader meets endCGlyph and reports that word
// as its own bad command.
INSTANTIATE_TEST_SUITE_P(
    Table, CGlyphSectionRejects,
    testing::Values(
        BadSection{"NVec xy1 0 0 xy2 1 1 endNVec CConn who 3 xy 1 1 oops endCConn endCGlyph",
                   "CConn::read_file: bad command [oops]\n"},
        BadSection{"NVec xy1 0 0 xy9 1 1 endNVec endCGlyph",
                   "NVec::read_file: bad command [xy9]\n"},
        BadSection{"CConn who 1 endCConn NVec xy1 0 0 endCGlyph",
                   "NVec::read_file: bad command [endCGlyph]\n"},
        BadSection{"from who endCConn endCGlyph", ""},
        BadSection{"DGlyph xywh endDGlyph endCGlyph", ""}, BadSection{"num_CConn endCGlyph", ""},
        BadSection{"nvecs", ""}, BadSection{"CConn who 1 endCConn", ""}, BadSection{"", ""},
        BadSection{"NVec xy1 0 0 xy2 1 1 endNVec vecs 2 endCGlyph",
                   "CGlyph::read_file: bad command [vecs]\n"}));

TEST(CGlyphSection, CountWithoutNumberIsOnlyFatalForTheEndCount) {
    // "nvecs" followed by a word goes on with that word; "num_CConn" needs its number.
    CGlyph g;
    TextStream in("nvecs endCGlyph");
    // The table row with "nvecs" alone still fails, because there the text ends before endCGlyph.
    EXPECT_EQ(g.read_file(in.get()), 0);
}

TEST(CGlyphFile, WholeFileRoundTripAndWrongHeader) {
    const std::string dir = vtest::temp_dir();
    const std::string path = dir + "/net.cgl";
    CGlyph g;
    g.from.who = 12;
    g.add_vec(seg(0, 0, 3, 0), 1);
    ASSERT_EQ(g.write_file(path.c_str()), 0);
    // The header word comes first, then the section with its four spaces of indent: 1 + 6 + 1 + 4
    // + 6 + 1 = 19 characters.
    EXPECT_EQ(vtest::read_text(path).substr(0, 19), " CGlyph     DGlyph ");
    CGlyph back;
    ASSERT_EQ(back.read_file(path.c_str()), 0);
    EXPECT_EQ(back.from.who, 12);
    EXPECT_EQ(back.nvecs, 1);
    // The glyph still holds the net from the successful read, so the zero count below shows that a
    // wrong header empties it too.
    vtest::write_text(path, "NGlyph endCGlyph");
    EXPECT_EQ(back.read_file(path.c_str()), 3);
    EXPECT_EQ(back.nvecs, 0);
    EXPECT_EQ(back.from.who, 0);
}

TEST(CGlyph, MoveSnapAndPropsLeaveTheNetAlone) {
    CGlyph g;
    g.from.x = 0.3f, g.from.y = 0.3f;
    g.add_vec(seg(0.3f, 0.3f, 2.7f, 0.3f), 1);
    ASSERT_EQ(g.x, 0.3f);
    // These calls have no effect on a net. The coordinate 0.3 lies off the grid of 1, so a snap
    // would show in the checks below.
    g.relocate(5, 5);
    g.snap_to(1, 1);
    g.win_props();
    EXPECT_EQ(g.x, 0.3f);
    EXPECT_EQ(g.y, 0.3f);
    EXPECT_EQ(g.w, 2.4f);
    EXPECT_EQ(g.from.x, 0.3f);
    EXPECT_EQ(g.vecs->x1, 0.3f);
}

TEST(CGlyph, DrawsSegmentsGreenOrHighlightedAndItsEnds) {
    vtest::headless();
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    Canvas can;
    can.set(0, 0, 640, 350);
    // With the origin at 0, a net coordinate times ten is the pixel: the segment from (1, 5) to
    // (9, 5) runs along row 50 from column 10 to 90.
    can.scale = 10.0f;
    CGlyph g;
    g.from.x = 1, g.from.y = 5;
    g.from.range.learn_rate = 0.2f;  // learning: a cross at this scale
    g.add_vec(seg(1, 5, 9, 5), 1);
    g.draw(can, nullptr);
    EXPECT_EQ(getpixel(50, 50), LIGHTGREEN);
    EXPECT_EQ(getpixel(90, 50), LIGHTGREEN);
    EXPECT_EQ(getpixel(12, 48), LIGHTMAGENTA);  // arm of the cross at (10, 50)
    // The second argument is the glyph to highlight. Passing the net itself turns its segments
    // red, while nullptr above left them green.
    g.draw(can, &g);
    EXPECT_EQ(getpixel(50, 50), LIGHTRED);
}

}  // namespace
