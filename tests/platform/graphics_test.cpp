// Pixel-exact checks of the framebuffer drawing calls.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/font.h"
#include "platform/graphics.h"

namespace {

using Pixel = std::pair<int, int>;  // (x, y), absolute screen pixel
using PixelSet = std::set<Pixel>;
using PageCopy = std::vector<std::uint8_t>;

/// Every non-zero pixel of a page.
PixelSet lit(int page) {
    PixelSet out;
    const std::uint8_t* data = gfx::page_data(page);
    for (int i = 0; i < SCREEN_W * SCREEN_H; ++i) {
        if (data[i] != 0) out.insert({i % SCREEN_W, i / SCREEN_W});
    }
    return out;
}

PageCopy copy_page(int page) {
    const std::uint8_t* data = gfx::page_data(page);
    return PageCopy(data, data + SCREEN_W * SCREEN_H);
}

/// The first few pixels where a page differs from `want` (empty when equal), so a failure
/// names places instead of dumping whole pages.
std::vector<Pixel> differences(int page, const PageCopy& want) {
    std::vector<Pixel> out;
    const std::uint8_t* data = gfx::page_data(page);
    for (int i = 0; i < SCREEN_W * SCREEN_H && out.size() < 20; ++i) {
        if (data[i] != want[i]) out.push_back({i % SCREEN_W, i / SCREEN_W});
    }
    return out;
}

/// Pixels of a picture ('#' lit) whose top-left character is the screen pixel (ox, oy).
PixelSet picture(const std::vector<std::string>& rows, int ox, int oy) {
    PixelSet out;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            if (rows[r][c] == '#') out.insert({ox + c, oy + r});
        }
    }
    return out;
}

/// Paints every pixel of the active page with a colour depending on its position, so that
/// exclusive-or and clearing effects show everywhere.
void paint_background() {
    std::uint8_t* data = gfx::page_data_mut(getactivepage());
    for (int i = 0; i < SCREEN_W * SCREEN_H; ++i) data[i] = static_cast<std::uint8_t>((i * 7) % 16);
}

class GraphicsTest : public ::testing::Test {
  protected:
    void SetUp() override { enter_graphics(); }
    static void enter_graphics() {
        int driver = EGA, mode = EGAHI;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk);
    }
};

// ---------------------------------------------------------------------------------------
// Start-up and errors

TEST_F(GraphicsTest, InitgraphClearsBothPagesAndResetsState) {
    setactivepage(1);
    paint_background();
    setactivepage(0);
    paint_background();
    setviewport(10, 10, 20, 20, 0);
    setcolor(3);
    setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
    setfillstyle(EMPTY_FILL, 4);
    setwritemode(XOR_PUT);
    setaspectratio(3, 7);
    setactivepage(1);
    setvisualpage(1);
    moveto(5, 6);

    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, nullptr);
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(driver, EGA);
    EXPECT_EQ(mode, EGAHI);
    EXPECT_TRUE(lit(0).empty());
    EXPECT_TRUE(lit(1).empty());

    viewporttype vp{};
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.top, 0);
    EXPECT_EQ(vp.right, 639);
    EXPECT_EQ(vp.bottom, 349);
    EXPECT_NE(vp.clip, 0);
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(getactivepage(), 0);
    EXPECT_EQ(getvisualpage(), 0);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    int xasp = 0, yasp = 0;
    getaspectratio(&xasp, &yasp);
    EXPECT_EQ(xasp, yasp);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 349);

    // Solid white line in copy mode, solid white bar.
    line(0, 0, 9, 0);
    line(0, 0, 9, 0);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(getpixel(x, 0), WHITE) << x;
    setcolor(RED);
    bar(0, 2, 3, 3);
    EXPECT_EQ(getpixel(0, 2), WHITE);
}

TEST_F(GraphicsTest, InitgraphRejectsOtherDriversAndModes) {
    struct Case {
        int driver, mode;
    };
    const Case cases[] = {{EGA, EGALO}, {EGA, 7}, {1, EGAHI}, {9, 0}, {-3, 0}};
    for (const Case& c : cases) {
        putpixel(1, 1, RED);
        int driver = c.driver, mode = c.mode;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), grInvalidMode) << c.driver << "/" << c.mode;
        EXPECT_EQ(driver, grInvalidMode);
        // The failed attempt leaves the framebuffer alone.
        EXPECT_EQ(getpixel(1, 1), RED);
    }
    initgraph(nullptr, nullptr, "");
    EXPECT_EQ(graphresult(), grInvalidMode);
}

TEST_F(GraphicsTest, GraphresultReportsOnceThenResets) {
    setactivepage(2);
    EXPECT_EQ(graphresult(), grError);
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(getactivepage(), 0);
}

TEST_F(GraphicsTest, ErrorMessagesAreDistinct) {
    const int codes[] = {grOk, grNoInitGraph, grNotDetected, grInvalidMode, grError, -999};
    std::set<std::string> texts;
    for (int code : codes) {
        const char* text = grapherrormsg(code);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::string(text), "");
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
}

TEST_F(GraphicsTest, InvalidSettingsAreRefusedAndKept) {
    setviewport(10, 20, 30, 40, 1);
    setviewport(50, 20, 40, 40, 1);  // left > right
    EXPECT_EQ(graphresult(), grError);
    setviewport(10, 50, 30, 40, 1);  // top > bottom
    EXPECT_EQ(graphresult(), grError);
    viewporttype vp{};
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 10);
    EXPECT_EQ(vp.top, 20);
    EXPECT_EQ(vp.right, 30);
    EXPECT_EQ(vp.bottom, 40);

    setaspectratio(0, 5);
    EXPECT_EQ(graphresult(), grError);
    int xasp = 0, yasp = 0;
    getaspectratio(&xasp, &yasp);
    EXPECT_GT(xasp, 0);

    setlinestyle(9, 0, NORM_WIDTH);
    EXPECT_EQ(graphresult(), grError);
    setvisualpage(-1);
    EXPECT_EQ(graphresult(), grError);
    EXPECT_EQ(getvisualpage(), 0);

    // Unknown write modes and styles leave the previous ones (exclusive-or, solid) in place.
    setwritemode(XOR_PUT);
    setwritemode(7);
    setviewport(0, 0, 639, 349, 1);
    paint_background();
    const PageCopy before = copy_page(0);
    line(3, 3, 3, 5);
    for (int y = 3; y <= 5; ++y) {
        EXPECT_EQ(getpixel(3, y), before[y * SCREEN_W + 3] ^ WHITE) << y;
    }
}

// ---------------------------------------------------------------------------------------
// Lines

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    std::vector<std::string> rows;  // expected picture, top-left at (0, 0) + origin
};

TEST_F(GraphicsTest, LinesMatchTheirPicturesInBothDirections) {
    const LineCase cases[] = {
        {"horizontal", 1, 0, 5, 0, {".#####"}},
        {"vertical", 0, 0, 0, 3, {"#", "#", "#", "#"}},
        {"single point", 2, 1, 2, 1, {"...", "..#"}},
        {"shallow", 0, 0, 5, 2, {"##....", "..##..", "....##"}},
        {"steep", 0, 0, 2, 5, {"#..", "#..", ".#.", ".#.", "..#", "..#"}},
        {"diagonal", 0, 0, 3, 3, {"#...", ".#..", "..#.", "...#"}},
        {"rising", 0, 3, 3, 0, {"...#", "..#.", ".#..", "#..."}},
        {"rising shallow", 0, 1, 4, 0, {"...##", "###.."}},
    };
    const int ox = 100, oy = 50;
    for (const LineCase& c : cases) {
        const PixelSet expected = picture(c.rows, ox, oy);
        for (bool reversed : {false, true}) {
            enter_graphics();
            if (reversed) {
                line(ox + c.x2, oy + c.y2, ox + c.x1, oy + c.y1);
            } else {
                line(ox + c.x1, oy + c.y1, ox + c.x2, oy + c.y2);
            }
            EXPECT_EQ(lit(0), expected) << c.name << (reversed ? " reversed" : "");
        }
    }
}

/// Checks the Bresenham properties: both end points, one pixel per step of the longer axis,
/// each pixel within half a pixel of the true line.
void expect_bresenham(const PixelSet& pixels, int x1, int y1, int x2, int y2) {
    const long long dx = x2 - x1, dy = y2 - y1;
    const bool shallow = std::llabs(dx) >= std::llabs(dy);
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    EXPECT_EQ(static_cast<long long>(pixels.size()), steps + 1);
    EXPECT_TRUE(pixels.count({x1, y1}));
    EXPECT_TRUE(pixels.count({x2, y2}));
    std::set<int> majors;
    std::vector<Pixel> off_line;
    for (const auto& [x, y] : pixels) {
        majors.insert(shallow ? x : y);
        // Distance along the minor axis, times the major length, against half a pixel.
        const long long off =
            shallow ? (y - y1) * dx - (x - x1) * dy : (x - x1) * dy - (y - y1) * dx;
        if (2 * std::llabs(off) > steps) off_line.push_back({x, y});
    }
    EXPECT_EQ(off_line, std::vector<Pixel>{});
    EXPECT_EQ(static_cast<long long>(majors.size()), steps + 1);
}

TEST_F(GraphicsTest, LongLinesStayOnTheTrueLine) {
    const int lines[][4] = {{0, 0, 639, 349},   {639, 0, 0, 349},   {0, 5, 639, 6},
                            {10, 10, 11, 300},  {100, 200, 50, 20}, {600, 340, 3, 339},
                            {320, 0, 321, 349}, {5, 100, 634, 101}};
    for (const auto& l : lines) {
        enter_graphics();
        line(l[0], l[1], l[2], l[3]);
        const PixelSet forward = lit(0);
        expect_bresenham(forward, l[0], l[1], l[2], l[3]);
        enter_graphics();
        line(l[2], l[3], l[0], l[1]);
        EXPECT_EQ(lit(0), forward) << "reverse of " << l[0] << "," << l[1];
    }
}

TEST_F(GraphicsTest, LinesWithFarEndPointsAreClippedNotWrapped) {
    // Far end points must neither overflow nor wrap round into other rows.
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    const PixelSet diagonal = lit(0);
    EXPECT_EQ(diagonal.size(), 350u);
    for (const auto& [x, y] : diagonal) EXPECT_EQ(x, y);

    enter_graphics();
    line(-1000, 7, 5000, 7);
    PixelSet row;
    for (int x = 0; x < SCREEN_W; ++x) row.insert({x, 7});
    EXPECT_EQ(lit(0), row);

    enter_graphics();
    line(700, 0, 700, 349);
    line(0, 400, 639, 400);
    EXPECT_TRUE(lit(0).empty());
}

/// The pixels of a line worked out point by point from the closed form of the Bresenham
/// error term (from the end with the smaller major coordinate), on the screen only.
PixelSet closed_form_line(long long x1, long long y1, long long x2, long long y2) {
    const long long dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const bool shallow = dx >= dy;
    if (shallow ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long long major = shallow ? dx : dy, minor = shallow ? dy : dx;
    const long long step = shallow ? (y2 >= y1 ? 1 : -1) : (x2 >= x1 ? 1 : -1);
    PixelSet out;
    for (long long i = 0; i <= major; ++i) {
        const long long moves =
            major == 0 ? 0
                       : static_cast<long long>(
                             (static_cast<__int128>(i) * minor - major / 2 + major - 1) / major);
        const long long x = shallow ? x1 + i : x1 + step * moves;
        const long long y = shallow ? y1 + step * moves : y1 + i;
        if (x >= 0 && y >= 0 && x < SCREEN_W && y < SCREEN_H)
            out.insert({static_cast<int>(x), static_cast<int>(y)});
    }
    return out;
}

TEST_F(GraphicsTest, LinesMatchTheClosedFormPixelForPixel) {
    // Short lines, lines across the screen and lines from far outside it, in every direction.
    unsigned seed = 12345;
    auto next = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<unsigned>(hi - lo + 1));
    };
    const int spans[][2] = {{-3, 8}, {-20, 660}, {-5000, 5000}};
    for (const auto& span : spans) {
        for (int k = 0; k < 150; ++k) {
            const int x1 = next(span[0], span[1]), y1 = next(span[0], span[1]);
            const int x2 = next(span[0], span[1]), y2 = next(span[0], span[1]);
            enter_graphics();
            line(x1, y1, x2, y2);
            ASSERT_EQ(lit(0), closed_form_line(x1, y1, x2, y2))
                << x1 << "," << y1 << " " << x2 << "," << y2;
        }
    }
}

struct PatternCase {
    const char* name;
    int style;
    unsigned user_pattern;
    unsigned expected_mask;
};

TEST_F(GraphicsTest, LineStylesRunFromTheFirstPoint) {
    const PatternCase cases[] = {
        {"solid", SOLID_LINE, 0, 0xFFFF},
        {"dotted", DOTTED_LINE, 0, 0xCCCC},
        {"center", CENTER_LINE, 0, 0xFC78},
        {"dashed", DASHED_LINE, 0, 0xF8F8},
        {"user", USERBIT_LINE, 0x8001, 0x8001},
        {"user odd", USERBIT_LINE, 0x1234, 0x1234},
        {"user wide", USERBIT_LINE, 0xF0A50u | 0x10000u, 0x0A50},
    };
    const int n = 40;
    for (const PatternCase& c : cases) {
        for (const char* shape : {"right", "left", "down", "up"}) {
            enter_graphics();
            setlinestyle(c.style, c.user_pattern, NORM_WIDTH);
            const std::string s = shape;
            // Pixel i of the line counts from the first point handed to line().
            auto at = [&](int i) -> Pixel {
                if (s == "right") return {10 + i, 5};
                if (s == "left") return {10 + n - 1 - i, 5};
                if (s == "down") return {7, 20 + i};
                return {7, 20 + n - 1 - i};
            };
            const Pixel first = at(0), last = at(n - 1);
            line(first.first, first.second, last.first, last.second);
            PixelSet expected;
            for (int i = 0; i < n; ++i) {
                if (c.expected_mask & (0x8000u >> (i % 16))) expected.insert(at(i));
            }
            EXPECT_EQ(lit(0), expected) << c.name << " " << shape;
        }
    }
}

TEST_F(GraphicsTest, LineStyleRestartsAtEveryCallAndFollowsSteepLines) {
    setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
    line(0, 0, 2, 0);  // ##.
    line(3, 0, 5, 0);  // ##. again, not continuing the first line's phase
    EXPECT_EQ(lit(0), picture({"##.##."}, 0, 0));

    enter_graphics();
    setlinestyle(DASHED_LINE, 0, NORM_WIDTH);
    line(0, 0, 3, 9);  // steep: ten pixels, the pattern counts rows
    const PixelSet pixels = lit(0);
    std::set<int> rows;
    for (const auto& p : pixels) rows.insert(p.second);
    EXPECT_EQ(rows, (std::set<int>{0, 1, 2, 3, 4, 8, 9}));
}

TEST_F(GraphicsTest, XorLineInvertsAndTwiceRestores) {
    paint_background();
    const PageCopy before = copy_page(0);
    setwritemode(XOR_PUT);
    setcolor(LIGHTRED);
    line(3, 4, 200, 97);
    EXPECT_EQ(getpixel(3, 4), before[4 * SCREEN_W + 3] ^ LIGHTRED);
    EXPECT_EQ(getpixel(200, 97), before[97 * SCREEN_W + 200] ^ LIGHTRED);
    line(3, 4, 200, 97);
    EXPECT_EQ(differences(0, before), std::vector<Pixel>{});
}

// ---------------------------------------------------------------------------------------
// Rectangles, bars, pixels

TEST_F(GraphicsTest, RectangleIsTheOutlineForAnyCornerOrder) {
    const PixelSet expected = picture({"######", "#....#", "#....#", "######"}, 2, 3);
    const int corners[][4] = {{2, 3, 7, 6}, {7, 6, 2, 3}, {7, 3, 2, 6}, {2, 6, 7, 3}};
    for (const auto& c : corners) {
        enter_graphics();
        rectangle(c[0], c[1], c[2], c[3]);
        EXPECT_EQ(lit(0), expected) << c[0] << "," << c[1] << "-" << c[2] << "," << c[3];
    }
}

TEST_F(GraphicsTest, XorRectangleInvertsEachOutlinePixelOnce) {
    struct Case {
        int l, t, r, b;
    };
    // Ordinary and degenerate shapes, where sides overlap if drawn naively.
    const Case cases[] = {{10, 10, 20, 15}, {10, 10, 20, 10}, {10, 10, 10, 15}, {10, 10, 10, 10},
                          {10, 10, 11, 11}, {10, 10, 20, 11}, {10, 10, 11, 15}, {30, 40, 25, 35}};
    for (const Case& c : cases) {
        for (int style : {SOLID_LINE, DOTTED_LINE}) {
            enter_graphics();
            paint_background();
            const PageCopy before = copy_page(0);
            setlinestyle(style, 0, NORM_WIDTH);
            setwritemode(XOR_PUT);
            setcolor(YELLOW);
            rectangle(c.l, c.t, c.r, c.b);

            // In copy mode the same rectangle marks the pixels that the XOR one touched.
            setactivepage(1);
            setwritemode(COPY_PUT);
            rectangle(c.l, c.t, c.r, c.b);
            const PixelSet outline = lit(1);
            ASSERT_FALSE(outline.empty());
            PageCopy want = before;
            for (const auto& [x, y] : outline) want[y * SCREEN_W + x] ^= YELLOW;
            EXPECT_EQ(differences(0, want), std::vector<Pixel>{})
                << "case " << c.l << "," << c.t << "-" << c.r << "," << c.b << " style " << style;
            setactivepage(0);
            setwritemode(XOR_PUT);
            rectangle(c.l, c.t, c.r, c.b);
            EXPECT_EQ(differences(0, before), std::vector<Pixel>{})
                << "second rectangle " << c.l << "," << c.t;
        }
    }
}

TEST_F(GraphicsTest, BarFillsBothCornersInFillColourWithoutOutline) {
    const PixelSet expected = picture({"####", "####", "####"}, 5, 6);
    const int corners[][4] = {{5, 6, 8, 8}, {8, 8, 5, 6}, {8, 6, 5, 8}};
    for (const auto& c : corners) {
        enter_graphics();
        setcolor(YELLOW);  // the outline colour must not appear
        setfillstyle(SOLID_FILL, GREEN);
        setwritemode(XOR_PUT);  // bars never use exclusive-or
        putpixel(6, 7, RED);
        bar(c[0], c[1], c[2], c[3]);
        EXPECT_EQ(lit(0), expected);
        for (const auto& [x, y] : expected) EXPECT_EQ(getpixel(x, y), GREEN);
    }

    paint_background();
    setfillstyle(EMPTY_FILL, GREEN);
    bar(0, 0, 3, 3);
    for (int y = 0; y <= 3; ++y) {
        for (int x = 0; x <= 3; ++x) EXPECT_EQ(getpixel(x, y), BLACK);
    }
}

TEST_F(GraphicsTest, PutpixelIgnoresWriteModeAndGetpixelReadsBack) {
    paint_background();
    setwritemode(XOR_PUT);
    putpixel(9, 9, CYAN);
    putpixel(9, 9, CYAN);
    EXPECT_EQ(getpixel(9, 9), CYAN);
    EXPECT_EQ(gfx::page_pixel(0, 9, 9), CYAN);
    // Off-screen reads are 0, off-screen writes go nowhere.
    EXPECT_EQ(getpixel(-1, 0), 0);
    EXPECT_EQ(getpixel(640, 0), 0);
    EXPECT_EQ(gfx::page_pixel(0, 0, 350), 0);
    EXPECT_EQ(gfx::page_pixel(2, 0, 0), 0);
    const PageCopy before = copy_page(0);
    putpixel(640, 0, WHITE);
    putpixel(-1, 1, WHITE);
    putpixel(0, 350, WHITE);
    EXPECT_EQ(differences(0, before), std::vector<Pixel>{});
}

// ---------------------------------------------------------------------------------------
// Circles

TEST_F(GraphicsTest, SmallCirclesMatchTheirPictures) {
    struct Case {
        int radius;
        std::vector<std::string> rows;  // centred picture
    };
    const Case cases[] = {
        {0, {"#"}},
        {1, {".#.", "#.#", ".#."}},
        {2, {".###.", "#...#", "#...#", "#...#", ".###."}},
        {3, {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}},
    };
    for (const Case& c : cases) {
        enter_graphics();
        circle(50, 60, c.radius);
        EXPECT_EQ(lit(0), picture(c.rows, 50 - c.radius, 60 - c.radius)) << "radius " << c.radius;
    }
    enter_graphics();
    circle(50, 60, -4);
    EXPECT_TRUE(lit(0).empty());
}

/// Pixels of an outline that touch fewer than two others (gaps or stray ends).
std::vector<Pixel> open_ends(const PixelSet& pixels) {
    std::vector<Pixel> out;
    for (const auto& [x, y] : pixels) {
        int neighbours = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx || dy) && pixels.count({x + dx, y + dy})) ++neighbours;
            }
        }
        if (neighbours < 2) out.push_back({x, y});
    }
    return out;
}

/// Pixels whose mirror images about the vertical and horizontal axes through (cx, cy) are
/// missing (and, with `diagonal`, about the diagonals too).
std::vector<Pixel> asymmetric(const PixelSet& pixels, int cx, int cy, bool diagonal) {
    std::vector<Pixel> out;
    for (const auto& [x, y] : pixels) {
        const int dx = x - cx, dy = y - cy;
        std::vector<Pixel> mirrors = {{cx - dx, cy + dy}, {cx + dx, cy - dy}};
        if (diagonal) {
            mirrors.push_back({cx + dy, cy + dx});
            mirrors.push_back({cx - dy, cy - dx});
        }
        for (const Pixel& m : mirrors) {
            if (!pixels.count(m)) out.push_back({x, y});
        }
    }
    return out;
}

/// Pixels farther than `tolerance` from the ellipse with radii rx, ry around (cx, cy),
/// measured along the axis on which the curve changes faster at that pixel.
std::vector<Pixel> off_curve(const PixelSet& pixels, int cx, int cy, double rx, double ry,
                             double tolerance) {
    std::vector<Pixel> out;
    for (const auto& [x, y] : pixels) {
        const double ax = std::abs(x - cx), ay = std::abs(y - cy);
        double error;
        if (ry * ry * ax <= rx * rx * ay) {  // flat part: one pixel per column
            error = std::fabs(ay - ry * std::sqrt(std::max(0.0, 1 - ax * ax / (rx * rx))));
        } else {  // steep part: one pixel per row
            error = std::fabs(ax - rx * std::sqrt(std::max(0.0, 1 - ay * ay / (ry * ry))));
        }
        if (error > tolerance) out.push_back({x, y});
    }
    return out;
}

TEST_F(GraphicsTest, CirclesAreSymmetricRoundAndClosed) {
    const int cx = 320, cy = 175;
    for (int r = 1; r <= 170; ++r) {
        enter_graphics();
        setcolor(LIGHTGREEN);
        setwritemode(XOR_PUT);  // circles always draw in copy mode
        circle(cx, cy, r);
        circle(cx, cy, r);
        const PixelSet pixels = lit(0);
        for (const Pixel& p :
             {Pixel{cx + r, cy}, Pixel{cx - r, cy}, Pixel{cx, cy + r}, Pixel{cx, cy - r}}) {
            EXPECT_TRUE(pixels.count(p)) << "radius " << r;
        }
        EXPECT_EQ(asymmetric(pixels, cx, cy, true), std::vector<Pixel>{}) << "radius " << r;
        // Every pixel is the nearest one to the true circle along the faster-changing axis.
        EXPECT_EQ(off_curve(pixels, cx, cy, r, r, 0.5), std::vector<Pixel>{}) << "radius " << r;
        EXPECT_EQ(open_ends(pixels), std::vector<Pixel>{}) << "radius " << r;
        EXPECT_EQ(getpixel(cx + r, cy), LIGHTGREEN);
    }
}

TEST_F(GraphicsTest, AspectRatioScalesTheVerticalRadius) {
    struct Case {
        int xasp, yasp;
    };
    // y radius = r * xasp / yasp (integer division).
    const Case cases[] = {{10000, 20000}, {20000, 10000}, {7750, 10000}, {3, 1}, {1, 3}};
    const int cx = 320, cy = 175;
    for (const Case& c : cases) {
        for (int r : {3, 6, 11, 15, 22, 40, 57}) {
            enter_graphics();
            setaspectratio(c.xasp, c.yasp);
            circle(cx, cy, r);
            const PixelSet pixels = lit(0);
            const int ry = r * c.xasp / c.yasp;
            int min_y = SCREEN_H, max_y = -1, min_x = SCREEN_W, max_x = -1;
            for (const auto& [x, y] : pixels) {
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
                min_y = std::min(min_y, y);
                max_y = std::max(max_y, y);
            }
            const std::string what =
                std::to_string(c.xasp) + ":" + std::to_string(c.yasp) + " r " + std::to_string(r);
            EXPECT_EQ(min_x, cx - r) << what;
            EXPECT_EQ(max_x, cx + r) << what;
            EXPECT_EQ(min_y, cy - ry) << what;
            EXPECT_EQ(max_y, cy + ry) << what;
            EXPECT_EQ(asymmetric(pixels, cx, cy, false), std::vector<Pixel>{}) << what;
            // The midpoint decision works on the curve's equation rather than on distances,
            // so on flat ellipses a pixel can sit slightly more than half a pixel off.
            EXPECT_EQ(off_curve(pixels, cx, cy, r, ry, 0.6), std::vector<Pixel>{}) << what;
            EXPECT_EQ(open_ends(pixels), std::vector<Pixel>{}) << what;
        }
    }
}

TEST_F(GraphicsTest, FlattenedCircleIsAHorizontalStroke) {
    setaspectratio(1, 3);  // y radius 2 * 1 / 3 = 0
    circle(10, 10, 2);
    EXPECT_EQ(lit(0), picture({"#####"}, 8, 10));
    enter_graphics();
    setaspectratio(1, INT_MAX);  // y radius 0 for any smaller x radius
    circle(10, 10, INT_MAX / 2);
    PixelSet row;
    for (int x = 0; x < SCREEN_W; ++x) row.insert({x, 10});
    EXPECT_EQ(lit(0), row);
}

TEST_F(GraphicsTest, HugeCirclesClipWithoutOverflow) {
    // The whole screen lies inside, or the circle lies far away: nothing to draw.
    circle(320, 175, INT_MAX);
    circle(-100000, 175, 5000);
    EXPECT_TRUE(lit(0).empty());
    // A large circle crossing the screen draws only its on-screen arc.
    circle(320, 175 + 20000, 20000);
    EXPECT_TRUE(lit(0).count({320, 175}));
    EXPECT_FALSE(lit(0).count({320, 174}));
}

// ---------------------------------------------------------------------------------------
// Text

/// The pixels the font says `code` has, with its cell at (x, y).
PixelSet glyph_pixels(unsigned char code, int x, int y) {
    PixelSet out;
    const std::uint8_t* rows = gfx::font::glyph_rows(code);
    if (!rows) return out;
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (rows[r] & (0x80 >> c)) out.insert({x + c, y + r});
        }
    }
    return out;
}

TEST_F(GraphicsTest, FontCoversPrintableAsciiAndTheShadeBlock) {
    for (int code = 0; code < 256; ++code) {
        const bool expected = (code >= 32 && code <= 126) || code == 0xB0;
        EXPECT_EQ(gfx::font::glyph_rows(static_cast<unsigned char>(code)) != nullptr, expected)
            << code;
    }
    // Every visible character has ink; the space has none; no two glyphs look alike.
    std::set<std::vector<std::uint8_t>> shapes;
    for (int code = 33; code <= 126; ++code) {
        const std::uint8_t* rows = gfx::font::glyph_rows(static_cast<unsigned char>(code));
        EXPECT_FALSE(glyph_pixels(static_cast<unsigned char>(code), 0, 0).empty()) << code;
        shapes.insert(std::vector<std::uint8_t>(rows, rows + 8));
    }
    EXPECT_EQ(shapes.size(), 94u);
    EXPECT_TRUE(glyph_pixels(' ', 0, 0).empty());

    // The shade block: ink on every row, spread across the cell, never two inked pixels side
    // by side, so it reads as a light shade rather than a solid block.
    const PixelSet shade = glyph_pixels(0xB0, 0, 0);
    std::set<int> rows_used, cols_used;
    for (const auto& [x, y] : shade) {
        rows_used.insert(y);
        cols_used.insert(x);
        EXPECT_FALSE(shade.count({x + 1, y}));
    }
    EXPECT_EQ(rows_used.size(), 8u);
    EXPECT_GE(cols_used.size(), 4u);
    EXPECT_LE(shade.size(), 32u);
}

TEST_F(GraphicsTest, TextDrawsForegroundOnlyInTheCurrentColour) {
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 100, 20);
    setcolor(YELLOW);
    setwritemode(XOR_PUT);  // text is always copied
    outtextxy(10, 5, "A\xB0");
    const PixelSet a = glyph_pixels('A', 10, 5);
    const PixelSet shade = glyph_pixels(0xB0, 18, 5);
    for (int y = 5; y < 13; ++y) {
        for (int x = 10; x < 26; ++x) {
            const bool ink = a.count({x, y}) || shade.count({x, y});
            EXPECT_EQ(getpixel(x, y), ink ? YELLOW : BLUE) << x << "," << y;
        }
    }
    EXPECT_EQ(getx(), 0);  // outtextxy leaves the position alone
    EXPECT_EQ(gety(), 0);
}

TEST_F(GraphicsTest, OuttextAdvancesAndUnknownBytesStillTakeACell) {
    EXPECT_EQ(textwidth(""), 0);
    EXPECT_EQ(textwidth("abc"), 24);
    EXPECT_EQ(textwidth("\x01\xB0"), 16);
    EXPECT_EQ(textheight("#"), 8);

    moveto(30, 40);
    outtext("\x01Z");
    EXPECT_EQ(getx(), 46);
    EXPECT_EQ(gety(), 40);
    outtext("k");
    EXPECT_EQ(getx(), 54);
    PixelSet expected = glyph_pixels('Z', 38, 40);
    const PixelSet k = glyph_pixels('k', 46, 40);
    expected.insert(k.begin(), k.end());
    EXPECT_EQ(lit(0), expected);

    enter_graphics();
    outtextxy(0, 0, "\x7F\x80\xFF\t");
    EXPECT_TRUE(lit(0).empty());
    outtext(nullptr);
    EXPECT_EQ(textwidth(nullptr), 0);
}

// ---------------------------------------------------------------------------------------
// Viewport and clipping

TEST_F(GraphicsTest, ViewportOffsetsAndClipsWithCornersIncluded) {
    struct Case {
        int x, y;        // viewport-relative
        bool inside;     // inside the viewport rectangle
        bool on_screen;  // absolute pixel on the screen
    };
    // Viewport (100, 50)-(199, 99): relative coordinates 0..99 by 0..49.
    const Case cases[] = {
        {0, 0, true, true},     {99, 49, true, true},   {99, 0, true, true},
        {0, 49, true, true},    {-1, 0, false, true},   {0, -1, false, true},
        {100, 10, false, true}, {10, 50, false, true},  {-101, 0, false, false},
        {540, 0, false, false}, {0, 300, false, false},
    };
    for (int clip : {1, 0}) {
        for (const Case& c : cases) {
            enter_graphics();
            setviewport(100, 50, 199, 99, clip);
            putpixel(c.x, c.y, RED);
            const bool drawn = c.on_screen && (c.inside || !clip);
            PixelSet expected;
            if (drawn) expected.insert({100 + c.x, 50 + c.y});
            EXPECT_EQ(lit(0), expected) << c.x << "," << c.y << " clip " << clip;
            if (drawn) {
                EXPECT_EQ(getpixel(c.x, c.y), RED);
            }
        }
    }
}

TEST_F(GraphicsTest, EveryDrawingCallHonoursTheClipRectangle) {
    const int l = 100, t = 50, r = 199, b = 99;
    auto draw_all = [] {
        line(-50, 10, 300, 10);
        line(20, -30, 20, 200);
        rectangle(-5, -5, 104, 54);
        setfillstyle(SOLID_FILL, GREEN);
        bar(90, 40, 300, 300);
        circle(0, 0, 30);
        outtextxy(-4, 20, "W");
        outtextxy(96, 45, "M");
        setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
        line(-10, -10, 200, 200);
    };
    setviewport(l, t, r, b, 1);
    draw_all();
    const PixelSet clipped = lit(0);
    for (const auto& [x, y] : clipped) {
        EXPECT_TRUE(x >= l && x <= r && y >= t && y <= b) << x << "," << y;
    }

    // Without clipping the same drawing reaches outside, and inside it is identical.
    enter_graphics();
    setviewport(l, t, r, b, 0);
    draw_all();
    PixelSet inside, outside;
    for (const auto& p : lit(0)) {
        const bool in = p.first >= l && p.first <= r && p.second >= t && p.second <= b;
        (in ? inside : outside).insert(p);
    }
    EXPECT_EQ(inside, clipped);
    EXPECT_FALSE(outside.empty());

    // Both corners of the clip rectangle can be reached.
    EXPECT_TRUE(clipped.count({l + 20, t}));  // vertical line enters at the top edge
    EXPECT_TRUE(clipped.count({r, b}));       // bar reaches the bottom-right corner
}

TEST_F(GraphicsTest, ClearviewportClearsOnlyTheViewport) {
    paint_background();
    const PageCopy before = copy_page(0);
    setviewport(10, 20, 30, 25, 0);
    moveto(5, 5);
    clearviewport();
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    for (int y = 0; y < SCREEN_H; ++y) {
        for (int x = 0; x < SCREEN_W; ++x) {
            const bool in = x >= 10 && x <= 30 && y >= 20 && y <= 25;
            ASSERT_EQ(gfx::page_pixel(0, x, y), in ? 0 : before[y * SCREEN_W + x]) << x << "," << y;
        }
    }

    cleardevice();
    EXPECT_TRUE(lit(0).empty());
    viewporttype vp{};
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.right, 639);
}

TEST_F(GraphicsTest, ViewportMayReachPastTheScreen) {
    // Callers frame areas up to x + w, which can be one past the last column.
    setviewport(600, 300, 640, 350, 1);
    EXPECT_EQ(graphresult(), grOk);
    setfillstyle(SOLID_FILL, WHITE);
    bar(0, 0, 40, 50);
    EXPECT_EQ(lit(0).size(), 40u * 50u);
    EXPECT_EQ(gfx::page_pixel(0, 639, 349), WHITE);
    EXPECT_EQ(gfx::page_pixel(0, 0, 0), 0);  // nothing wrapped round
}

// ---------------------------------------------------------------------------------------
// Pages, presentation counter, snapshots

TEST_F(GraphicsTest, DrawingTouchesOnlyTheActivePage) {
    setactivepage(1);
    EXPECT_EQ(getactivepage(), 1);
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 9, 9);
    outtextxy(20, 0, "X");
    EXPECT_TRUE(lit(0).empty());
    EXPECT_EQ(gfx::page_pixel(1, 5, 5), RED);
    EXPECT_EQ(getpixel(5, 5), RED);

    setactivepage(0);
    EXPECT_EQ(getpixel(5, 5), 0);
    cleardevice();  // clears only the active page
    EXPECT_EQ(gfx::page_pixel(1, 5, 5), RED);
    EXPECT_EQ(gfx::page_data(2), nullptr);
    EXPECT_EQ(gfx::page_data_mut(-1), nullptr);
}

TEST_F(GraphicsTest, FrameSerialMovesOnDrawingAndPageFlips) {
    struct Step {
        const char* name;
        void (*run)();
    };
    const Step drawing[] = {
        {"line", [] { line(0, 0, 5, 5); }},
        {"rectangle", [] { rectangle(0, 0, 5, 5); }},
        {"bar", [] { bar(0, 0, 5, 5); }},
        {"circle", [] { circle(20, 20, 5); }},
        {"putpixel", [] { putpixel(1, 1, 3); }},
        {"outtext", [] { outtext("a"); }},
        {"outtextxy", [] { outtextxy(1, 1, "a"); }},
        {"clearviewport", [] { clearviewport(); }},
        {"cleardevice", [] { cleardevice(); }},
        {"setvisualpage", [] { setvisualpage(1); }},
        {"restore", [] { gfx::restore_snapshot(*gfx::take_snapshot()); }},
    };
    for (const Step& s : drawing) {
        const std::uint64_t before = gfx::frame_serial();
        s.run();
        EXPECT_NE(gfx::frame_serial(), before) << s.name;
    }
    const Step state_only[] = {
        {"setcolor", [] { setcolor(4); }},
        {"moveto", [] { moveto(3, 3); }},
        {"getpixel", [] { (void)getpixel(3, 3); }},
        {"setactivepage", [] { setactivepage(1); }},
        {"setviewport", [] { setviewport(1, 1, 5, 5, 1); }},
    };
    for (const Step& s : state_only) {
        const std::uint64_t before = gfx::frame_serial();
        s.run();
        EXPECT_EQ(gfx::frame_serial(), before) << s.name;
    }
    EXPECT_EQ(getvisualpage(), 1);
}

TEST_F(GraphicsTest, SnapshotRestoresPagesAndEveryDrawingSetting) {
    // A screen in an unusual state on both pages.
    setactivepage(1);
    paint_background();
    setactivepage(0);
    outtextxy(5, 5, "Before");
    setvisualpage(1);
    setviewport(40, 30, 300, 200, 0);
    setcolor(MAGENTA);
    setlinestyle(USERBIT_LINE, 0xA5A5, NORM_WIDTH);
    setfillstyle(SOLID_FILL, BROWN);
    setwritemode(XOR_PUT);
    setaspectratio(10000, 20000);
    moveto(17, 23);
    const PageCopy page0 = copy_page(0), page1 = copy_page(1);

    gfx::SnapshotPtr snap = gfx::take_snapshot();
    ASSERT_TRUE(snap);

    // A modal box draws over everything with its own settings.
    setactivepage(1);
    setvisualpage(0);
    setviewport(0, 0, 639, 349, 1);
    setcolor(BLACK);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setfillstyle(SOLID_FILL, YELLOW);
    setwritemode(COPY_PUT);
    setaspectratio(1, 1);
    bar(100, 100, 400, 170);
    setactivepage(0);
    bar(100, 100, 400, 170);
    moveto(1, 2);
    outtext("Quit?");

    gfx::restore_snapshot(*snap);
    EXPECT_EQ(differences(0, page0), std::vector<Pixel>{});
    EXPECT_EQ(differences(1, page1), std::vector<Pixel>{});
    EXPECT_EQ(getactivepage(), 0);
    EXPECT_EQ(getvisualpage(), 1);
    viewporttype vp{};
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 40);
    EXPECT_EQ(vp.top, 30);
    EXPECT_EQ(vp.right, 300);
    EXPECT_EQ(vp.bottom, 200);
    EXPECT_EQ(vp.clip, 0);
    EXPECT_EQ(getcolor(), MAGENTA);
    EXPECT_EQ(getx(), 17);
    EXPECT_EQ(gety(), 23);
    int xasp = 0, yasp = 0;
    getaspectratio(&xasp, &yasp);
    EXPECT_EQ(xasp, 10000);
    EXPECT_EQ(yasp, 20000);

    // The restored settings draw exactly as they did before the interruption: compare with
    // the same drawing made from the original state.
    auto draw_probe = [] {
        line(0, 0, 31, 0);  // user pattern, XOR
        bar(0, 2, 3, 3);    // brown fill
        circle(50, 50, 10);
    };
    draw_probe();
    const PageCopy after_restore = copy_page(0);

    gfx::restore_snapshot(*snap);  // a snapshot can be used again
    EXPECT_EQ(differences(0, page0), std::vector<Pixel>{});
    draw_probe();
    EXPECT_EQ(differences(0, after_restore), std::vector<Pixel>{});
    EXPECT_EQ(gfx::page_pixel(0, 40, 30), page0[30 * SCREEN_W + 40] ^ MAGENTA);
    EXPECT_EQ(gfx::page_pixel(0, 41, 30), page0[30 * SCREEN_W + 41]);  // 0xA5A5: bit 14 clear
    EXPECT_EQ(gfx::page_pixel(0, 40, 32), BROWN);
    // The circle at (90, 80) has radius 10 across and 5 down under the 1 : 2 aspect ratio.
    EXPECT_EQ(gfx::page_pixel(0, 100, 80), MAGENTA);
    EXPECT_EQ(gfx::page_pixel(0, 90, 75), MAGENTA);
    EXPECT_NE(gfx::page_pixel(0, 90, 70), MAGENTA);
}

TEST_F(GraphicsTest, PaletteIsTheStandardSixteenColours) {
    const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gfx::palette_rgb(i), expected[i]) << i;
}

}  // namespace
