// The graphics stand-in: two pages of palette indices in plain memory and the immediate-mode
// drawing calls over them. Every call draws into the active page; a backend shows the visual
// page whenever gfx::frame_serial() has moved.
#include "platform/graphics.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/font.h"
#include "platform/marks.h"

namespace {

using Page = std::array<std::uint8_t, SCREEN_W * SCREEN_H>;
/// Intermediate products of coordinates that may span the whole int range.
using Wide = __int128;

/// Line-style masks, run along a line from its first point, bit 15 first.
constexpr unsigned kStylePatterns[] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

/// Aspect ratio after initgraph: square pixels, so circles come out round on the framebuffer.
constexpr int kDefaultAspect = 10000;

/// The rectangle of absolute screen pixels drawing may write: the screen, cut to the viewport
/// when clipping is on.
struct ClipBox {
    long long xmin = 0, ymin = 0, xmax = SCREEN_W - 1, ymax = SCREEN_H - 1;

    bool contains(long long x, long long y) const {
        // One sign test for the four sides (no side is more than 2^33 away, so none wraps).
        return ((x - xmin) | (xmax - x) | (y - ymin) | (ymax - y)) >= 0;
    }
};

ClipBox clip_box_of(const viewporttype& v) {
    ClipBox box;
    if (v.clip) {
        box.xmin = std::max<long long>(box.xmin, v.left);
        box.ymin = std::max<long long>(box.ymin, v.top);
        box.xmax = std::min<long long>(box.xmax, v.right);
        box.ymax = std::min<long long>(box.ymax, v.bottom);
    }
    return box;
}

/// Everything the drawing calls remember between calls.
struct DrawState {
    int active_page = 0;
    int visual_page = 0;
    viewporttype view{0, 0, SCREEN_W - 1, SCREEN_H - 1, 1};
    ClipBox clip = clip_box_of(view);  ///< kept with `view` by set_view, read by every line
    int color = WHITE;
    int line_style = SOLID_LINE;
    unsigned line_pattern = 0xFFFF;
    int line_thickness = NORM_WIDTH;
    int fill_pattern = SOLID_FILL;
    int fill_color = WHITE;
    int write_mode = COPY_PUT;
    int cur_x = 0;
    int cur_y = 0;
    int xasp = kDefaultAspect;
    int yasp = kDefaultAspect;
    int error = grOk;
    bool graphics_on = false;
};

std::array<Page, GRAPH_PAGES> g_pages{};
DrawState g_state;
std::uint64_t g_serial = 0;

void touched() {
    ++g_serial;
}

void set_view(const viewporttype& v) {
    g_state.view = v;
    g_state.clip = clip_box_of(v);
}

bool valid_page(int page) {
    return page >= 0 && page < GRAPH_PAGES;
}

/// Absolute pixel (x, y) of the active page may be written: on the screen and, with
/// clipping on, inside the viewport.
bool writable(long long x, long long y) {
    return g_state.clip.contains(x, y);
}

enum class Put { Copy, Xor };

/// Writes one viewport-relative pixel of the active page, clipped.
void plot(long long x, long long y, int color, Put put) {
    long long ax = x + g_state.view.left;
    long long ay = y + g_state.view.top;
    if (!writable(ax, ay)) return;
    std::uint8_t& px = g_pages[g_state.active_page][ay * SCREEN_W + ax];
    auto c = static_cast<std::uint8_t>(color & 0x0F);
    px = put == Put::Xor ? static_cast<std::uint8_t>(px ^ c) : c;
}

Put line_put() {
    return g_state.write_mode == XOR_PUT ? Put::Xor : Put::Copy;
}

/// A line's end points ordered for the Bresenham walk: from the end with the smaller major
/// coordinate, along x when the line is shallow (|dx| >= |dy|), else along y.
struct OrderedLine {
    bool shallow, reversed;
    long long sx, sy, ex, ey, major, minor;
};

OrderedLine order_line(long long x1, long long y1, long long x2, long long y2) {
    const long long dx = std::llabs(x2 - x1);
    const long long dy = std::llabs(y2 - y1);
    const bool shallow = dx >= dy;
    const bool reversed = shallow ? x1 > x2 : y1 > y2;
    return {shallow,
            reversed,
            reversed ? x2 : x1,
            reversed ? y2 : y1,
            reversed ? x1 : x2,
            reversed ? y1 : y2,
            shallow ? dx : dy,
            shallow ? dy : dx};
}

/// Walks the Bresenham line from (x1, y1) to (x2, y2) and calls `visit(x, y, index)` for every
/// pixel, `index` counting from (x1, y1). The pixels are computed from the end point with the
/// smaller major coordinate, so a line and its reverse cover the same pixels. Only the steps
/// whose major coordinate can reach the screen are visited, so far-off end points stay cheap.
template <typename Visit>
void walk_line(long long x1, long long y1, long long x2, long long y2, Visit visit) {
    const auto [shallow, reversed, sx, sy, ex, ey, major, minor] = order_line(x1, y1, x2, y2);
    const long long minor_step = shallow ? (ey >= sy ? 1 : -1) : (ex >= sx ? 1 : -1);
    const long long start_major = shallow ? sx : sy;
    const long long offset = shallow ? g_state.view.left : g_state.view.top;
    const long long screen_extent = shallow ? SCREEN_W : SCREEN_H;

    // Steps i with start_major + i + offset inside [0, screen_extent).
    long long first = std::max(0LL, -(start_major + offset));
    long long last = std::min(major, screen_extent - 1 - (start_major + offset));
    // The error term starts at major / 2; after i steps the minor coordinate has moved
    // ceil((i * minor - major / 2) / major) times (the incremental form, solved for i).
    const long long err0 = major / 2;
    if (first > last) return;
    // moves(i) = floor(n(i) / major) with n(i) = i * minor - err0 + major - 1 >= 0. Solved
    // once for the first visible step (128-bit: with end points far apart i * minor exceeds
    // 64 bits), then carried from step to step as quotient and remainder: n grows by minor,
    // at most one major, so each step moves at most once.
    long long moves = 0, rem = 0;
    if (major != 0 && first == 0) {
        // The usual case, a line starting on the screen: no wide division needed.
        const long long n = major - 1 - err0;
        moves = n / major;
        rem = n % major;
    } else if (major != 0) {
        const Wide n = static_cast<Wide>(first) * minor - err0 + major - 1;
        moves = static_cast<long long>(n / major);
        rem = static_cast<long long>(n % major);
    }
    const long long minor_start = shallow ? sy : sx;
    for (long long i = first; i <= last; ++i) {
        long long a = start_major + i;
        long long b = minor_start + minor_step * moves;
        long long index = reversed ? major - i : i;
        if (shallow) {
            visit(a, b, index);
        } else {
            visit(b, a, index);
        }
        rem += minor;
        if (rem >= major) {
            rem -= major;
            ++moves;
        }
    }
}

/// A solid line in copy mode crossing the clip box's edge: the same pixels as plot would write,
/// without plot's work per pixel.
void solid_line(long long x1, long long y1, long long x2, long long y2, int color) {
    const ClipBox& box = g_state.clip;
    const long long left = g_state.view.left, top = g_state.view.top;
    std::uint8_t* page = g_pages[g_state.active_page].data();
    const auto c = static_cast<std::uint8_t>(color & 0x0F);
    walk_line(x1, y1, x2, y2, [&](long long x, long long y, long long) {
        const long long ax = x + left, ay = y + top;
        if (!box.contains(ax, ay)) return;
        page[ay * SCREEN_W + ax] = c;
    });
}

/// Walks the line between absolute pixels (x1, y1) and (x2, y2), both inside the clip box, so
/// no pixel needs a clip test, and calls `visit(pixel, index)` for each: the same Bresenham
/// walk as walk_line (from the end with the smaller major coordinate, error term starting at
/// major / 2), carried as a pointer into the page. Most lines of a scene are a few pixels
/// long, so this path keeps its setup short.
template <typename Visit>
void walk_inside(long long x1, long long y1, long long x2, long long y2, Visit visit) {
    const auto [shallow, reversed, sx, sy, ex, ey, major, minor] = order_line(x1, y1, x2, y2);
    const std::ptrdiff_t row = SCREEN_W;
    const std::ptrdiff_t major_stride = shallow ? 1 : row;
    const std::ptrdiff_t minor_stride = shallow ? (ey >= sy ? row : -row) : (ex >= sx ? 1 : -1);
    std::uint8_t* px = g_pages[g_state.active_page].data() + sy * row + sx;
    // The error term shifted to count up from 0: the minor coordinate moves when it reaches
    // major.
    long long rem = major - 1 - major / 2;
    for (long long i = 0;; ++i) {
        visit(px, reversed ? major - i : i);
        if (i == major) break;  // never step the pointer off the page
        px += major_stride;
        rem += minor;
        if (rem >= major) {
            rem -= major;
            px += minor_stride;
        }
    }
}

/// How to write the pixels of a line.
struct LinePen {
    unsigned pattern;  ///< style mask, bit 15 for the first point
    std::uint8_t color;
    bool xor_put;
    bool skip_ends;  ///< leave the points of index 0 and `last` alone
    long long last;
};

/// A solid line in copy mode along a row or a column, wholly inside the clip box: a run of
/// pixels, less its end points when `skip_ends` (the sides of a rectangle).
void axis_run(long long x1, long long y1, long long x2, long long y2, std::uint8_t c,
              bool skip_ends) {
    std::uint8_t* page = g_pages[g_state.active_page].data();
    const long long skip = skip_ends ? 1 : 0;
    if (y1 == y2) {
        const long long from = std::min(x1, x2) + skip, to = std::max(x1, x2) - skip;
        if (from <= to)
            std::memset(page + y1 * SCREEN_W + from, c, static_cast<std::size_t>(to - from + 1));
        return;
    }
    const long long to = std::max(y1, y2) - skip;
    for (long long y = std::min(y1, y2) + skip; y <= to; ++y) page[y * SCREEN_W + x1] = c;
}

/// A solid line in copy mode wholly inside the clip box, the commonest kind (a scene draws
/// thousands a frame).
void solid_inside(long long x1, long long y1, long long x2, long long y2, std::uint8_t c) {
    if (x1 == x2 || y1 == y2) {
        axis_run(x1, y1, x2, y2, c, false);
        return;
    }
    walk_inside(x1, y1, x2, y2, [c](std::uint8_t* px, long long) { *px = c; });
}

/// A line wholly inside the clip box, in any style and write mode.
void inside_line(long long x1, long long y1, long long x2, long long y2, const LinePen& pen) {
    const std::uint8_t c = pen.color;
    if (pen.pattern == 0xFFFF && !pen.xor_put) {
        if (!pen.skip_ends) {
            solid_inside(x1, y1, x2, y2, c);
            return;
        }
        if (x1 == x2 || y1 == y2) {
            axis_run(x1, y1, x2, y2, c, true);
            return;
        }
    }
    walk_inside(x1, y1, x2, y2, [&pen, c](std::uint8_t* px, long long index) {
        if (pen.skip_ends && (index == 0 || index == pen.last)) return;
        if (!(pen.pattern & (0x8000u >> (index % 16)))) return;
        *px = pen.xor_put ? static_cast<std::uint8_t>(*px ^ c) : c;
    });
}

/// styled_line for a line that may reach the clip box. Kept out of line so that rejecting
/// a line off the box (scenes reach far past the screen) pays none of its set-up.
[[gnu::noinline]] void visible_line(long long x1, long long y1, long long x2, long long y2,
                                    bool skip_ends) {
    const ClipBox& box = g_state.clip;
    const long long ax1 = x1 + g_state.view.left, ay1 = y1 + g_state.view.top;
    const long long ax2 = x2 + g_state.view.left, ay2 = y2 + g_state.view.top;
    const unsigned pattern = g_state.line_pattern & 0xFFFF;
    const long long last = std::max(std::llabs(ax2 - ax1), std::llabs(ay2 - ay1));
    const int color = g_state.color;
    const Put put = line_put();
    if (box.contains(ax1, ay1) && box.contains(ax2, ay2)) {
        // Wholly inside, the usual case: drawn without clip tests.
        const LinePen pen{pattern, static_cast<std::uint8_t>(color & 0x0F), put == Put::Xor,
                          skip_ends, last};
        inside_line(ax1, ay1, ax2, ay2, pen);
        return;
    }
    if (pattern == 0xFFFF && !skip_ends && put == Put::Copy) {
        solid_line(x1, y1, x2, y2, color);
        return;
    }
    walk_line(x1, y1, x2, y2, [&](long long x, long long y, long long index) {
        if (skip_ends && (index == 0 || index == last)) return;
        if (!(pattern & (0x8000u >> (index % 16)))) return;
        plot(x, y, color, put);
    });
}

/// Draws a line in the current colour, style and write mode. `skip_ends` leaves both end
/// points alone (the style still counts them), for rectangle sides that meet at corners.
void styled_line(long long x1, long long y1, long long x2, long long y2, bool skip_ends) {
    const ClipBox& box = g_state.clip;
    const long long ax1 = x1 + g_state.view.left, ay1 = y1 + g_state.view.top;
    const long long ax2 = x2 + g_state.view.left, ay2 = y2 + g_state.view.top;
    // Every pixel of a line lies in the box its end points span.
    if (std::max(ax1, ax2) < box.xmin || std::min(ax1, ax2) > box.xmax ||
        std::max(ay1, ay2) < box.ymin || std::min(ay1, ay2) > box.ymax) {
        return;
    }
    visible_line(x1, y1, x2, y2, skip_ends);
}

/// Fills the absolute rectangle (both corners included), clipped, with `color` (copy mode).
void fill_absolute(long long l, long long t, long long r, long long b, int color) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    l = std::max(l, 0LL);
    t = std::max(t, 0LL);
    r = std::min(r, static_cast<long long>(SCREEN_W - 1));
    b = std::min(b, static_cast<long long>(SCREEN_H - 1));
    const viewporttype& v = g_state.view;
    if (v.clip) {
        l = std::max(l, static_cast<long long>(v.left));
        t = std::max(t, static_cast<long long>(v.top));
        r = std::min(r, static_cast<long long>(v.right));
        b = std::min(b, static_cast<long long>(v.bottom));
    }
    if (l > r || t > b) return;
    Page& page = g_pages[g_state.active_page];
    auto c = static_cast<std::uint8_t>(color & 0x0F);
    if (l == 0 && r == SCREEN_W - 1) {
        // Whole rows lie next to each other: one run (the run loop fills the screen a frame).
        std::memset(&page[t * SCREEN_W], c, static_cast<std::size_t>((b - t + 1) * SCREEN_W));
        return;
    }
    for (long long y = t; y <= b; ++y) {
        std::memset(&page[y * SCREEN_W + l], c, static_cast<std::size_t>(r - l + 1));
    }
}

/// Plots the four mirror images of (dx, dy) around (cx, cy).
void plot_quadrants(long long cx, long long cy, long long dx, long long dy, int color) {
    plot(cx + dx, cy + dy, color, Put::Copy);
    plot(cx - dx, cy + dy, color, Put::Copy);
    plot(cx + dx, cy - dy, color, Put::Copy);
    plot(cx - dx, cy - dy, color, Put::Copy);
}

/// Midpoint circle of radius r (equal radii).
void draw_round(long long cx, long long cy, long long r, int color) {
    long long x = r, y = 0, d = 1 - r;
    while (y <= x) {
        plot_quadrants(cx, cy, x, y, color);
        plot_quadrants(cx, cy, y, x, color);
        ++y;
        if (d < 0) {
            d += 2 * y + 1;
        } else {
            --x;
            d += 2 * (y - x) + 1;
        }
    }
}

/// Midpoint ellipse with radii rx, ry (both > 0), in two regions split where the slope is -1.
/// Decision values are scaled by 4 to stay integral and kept in 128 bits (cubes of radii).
void draw_ellipse(long long cx, long long cy, long long rx, long long ry, int color) {
    const Wide rx2 = static_cast<Wide>(rx) * rx, ry2 = static_cast<Wide>(ry) * ry;
    long long x = 0, y = ry;
    Wide d1 = 4 * ry2 - 4 * rx2 * ry + rx2;
    while (ry2 * x < rx2 * y) {
        plot_quadrants(cx, cy, x, y, color);
        if (d1 >= 0) {
            --y;
            d1 -= 8 * rx2 * y;
        }
        ++x;
        d1 += 4 * ry2 * (2 * x + 1);
    }
    const Wide tx = 2 * static_cast<Wide>(x) + 1, ty = static_cast<Wide>(y) - 1;
    Wide d2 = ry2 * tx * tx + 4 * rx2 * ty * ty - 4 * rx2 * ry2;
    while (y >= 0) {
        plot_quadrants(cx, cy, x, y, color);
        if (d2 <= 0) {
            ++x;
            d2 += 8 * ry2 * x;
        }
        --y;
        d2 += 4 * rx2 * (1 - 2 * static_cast<Wide>(y));
    }
}

/// True when no pixel of the figure around (cx, cy) with radii rx, ry can reach the screen:
/// its box misses the screen, or the whole screen lies well inside it.
bool circle_misses_screen(long long cx, long long cy, long long rx, long long ry) {
    const long long ax = cx + g_state.view.left, ay = cy + g_state.view.top;
    if (ax + rx < 0 || ax - rx >= SCREEN_W || ay + ry < 0 || ay - ry >= SCREEN_H) return true;
    const long long r = std::min(rx, ry);
    if (r < 4 * (SCREEN_W + SCREEN_H)) return false;
    const long long inner = r - 2;  // every plotted pixel lies at least this far out
    for (long long corner_x : {0LL, static_cast<long long>(SCREEN_W - 1)}) {
        for (long long corner_y : {0LL, static_cast<long long>(SCREEN_H - 1)}) {
            const double ddx = static_cast<double>(corner_x - ax);
            const double ddy = static_cast<double>(corner_y - ay);
            if (ddx * ddx + ddy * ddy >= static_cast<double>(inner) * static_cast<double>(inner)) {
                return false;
            }
        }
    }
    return true;
}

/// Draws `text` in the font with its top-left corner at viewport-relative (x, y).
void draw_text(long long x, long long y, const char* text) {
    if (!text) return;
    const int color = g_state.color;
    for (const char* p = text; *p; ++p, x += gfx::font::CELL) {
        const std::uint8_t* rows = gfx::font::glyph_rows(static_cast<unsigned char>(*p));
        if (!rows) continue;
        for (int r = 0; r < gfx::font::CELL; ++r) {
            for (int c = 0; c < gfx::font::CELL; ++c) {
                if (rows[r] & (0x80 >> c)) plot(x + c, y + r, color, Put::Copy);
            }
        }
    }
}

void reset_state() {
    g_state = DrawState{};
    g_state.graphics_on = true;
}

}  // namespace

void initgraph(int* driver, int* mode, const char* /*path*/) {
    const bool detect = driver && *driver == DETECT;
    const bool ega_hi = driver && mode && *driver == EGA && *mode == EGAHI;
    if (!detect && !ega_hi) {
        g_state.error = grInvalidMode;
        if (driver) *driver = grInvalidMode;
        return;
    }
    *driver = EGA;
    if (mode) *mode = EGAHI;
    for (Page& page : g_pages) page.fill(0);
    reset_state();
    touched();
}

int graphresult() {
    int code = g_state.error;
    g_state.error = grOk;
    return code;
}

const char* grapherrormsg(int code) {
    switch (code) {
        case grOk:
            return "No error";
        case grNoInitGraph:
            return "Graphics not initialized (use initgraph)";
        case grNotDetected:
            return "Graphics hardware not detected";
        case grInvalidMode:
            return "Invalid graphics mode for selected driver";
        case grError:
            return "Graphics error";
        default:
            return "Unknown graphics error";
    }
}

void closegraph() {
    g_state.graphics_on = false;
}

int getmaxx() {
    return SCREEN_W - 1;
}
int getmaxy() {
    return SCREEN_H - 1;
}

void setaspectratio(int xasp, int yasp) {
    if (xasp <= 0 || yasp <= 0) {
        g_state.error = grError;
        return;
    }
    g_state.xasp = xasp;
    g_state.yasp = yasp;
}

void getaspectratio(int* xasp, int* yasp) {
    if (xasp) *xasp = g_state.xasp;
    if (yasp) *yasp = g_state.yasp;
}

void setactivepage(int page) {
    if (!valid_page(page)) {
        g_state.error = grError;
        return;
    }
    g_state.active_page = page;
}

void setvisualpage(int page) {
    if (!valid_page(page)) {
        g_state.error = grError;
        return;
    }
    g_state.visual_page = page;
    touched();
}

int getactivepage() {
    return g_state.active_page;
}
int getvisualpage() {
    return g_state.visual_page;
}

void setviewport(int left, int top, int right, int bottom, int clip) {
    // Parts beyond the screen are accepted: drawing always clips to the screen as well.
    if (left > right || top > bottom) {
        g_state.error = grError;
        return;
    }
    set_view(viewporttype{left, top, right, bottom, clip});
    g_state.cur_x = 0;
    g_state.cur_y = 0;
}

void getviewsettings(viewporttype* vp) {
    if (vp) *vp = g_state.view;
}

void clearviewport() {
    const viewporttype& v = g_state.view;
    fill_absolute(v.left, v.top, v.right, v.bottom, BLACK);
    g_state.cur_x = 0;
    g_state.cur_y = 0;
    touched();
}

void cleardevice() {
    g_pages[g_state.active_page].fill(0);
    set_view(viewporttype{0, 0, SCREEN_W - 1, SCREEN_H - 1, 1});
    g_state.cur_x = 0;
    g_state.cur_y = 0;
    touched();
}

void setcolor(int color) {
    g_state.color = color & 0x0F;
}
int getcolor() {
    return g_state.color;
}

void setlinestyle(int style, unsigned pattern, int thickness) {
    if (style < SOLID_LINE || style > USERBIT_LINE) {
        g_state.error = grError;
        return;
    }
    g_state.line_style = style;
    g_state.line_pattern = style == USERBIT_LINE ? (pattern & 0xFFFF) : kStylePatterns[style];
    g_state.line_thickness = thickness;
}

void setfillstyle(int pattern, int color) {
    g_state.fill_pattern = pattern;
    g_state.fill_color = color & 0x0F;
}

void setwritemode(int mode) {
    if (mode == COPY_PUT || mode == XOR_PUT) g_state.write_mode = mode;
}

void line(int x1, int y1, int x2, int y2) {
    touched();
    // Solid lines in copy mode wholly inside the clip box take the shortest way.
    const long long ax1 = x1 + static_cast<long long>(g_state.view.left);
    const long long ay1 = y1 + static_cast<long long>(g_state.view.top);
    const long long ax2 = x2 + static_cast<long long>(g_state.view.left);
    const long long ay2 = y2 + static_cast<long long>(g_state.view.top);
    const ClipBox& box = g_state.clip;
    if ((g_state.line_pattern & 0xFFFF) != 0xFFFF || g_state.write_mode == XOR_PUT ||
        !box.contains(ax1, ay1) || !box.contains(ax2, ay2)) {
        styled_line(x1, y1, x2, y2, false);
        return;
    }
    const auto c = static_cast<std::uint8_t>(g_state.color & 0x0F);
    const long long dx = ax2 - ax1, dy = ay2 - ay1;
    if ((dx == 1 || dx == -1) && (dy == 1 || dy == -1)) {
        // A diagonal step (a particle's mark) is just its end points.
        std::uint8_t* page = g_pages[g_state.active_page].data();
        page[ay1 * SCREEN_W + ax1] = c;
        page[ay2 * SCREEN_W + ax2] = c;
        return;
    }
    solid_inside(ax1, ay1, ax2, ay2, c);
}

void rectangle(int left, int top, int right, int bottom) {
    // Each pixel of the outline is drawn exactly once, so that exclusive-or inverts every
    // edge pixel once and a second identical rectangle restores the screen.
    const long long l = std::min(left, right), r = std::max(left, right);
    const long long t = std::min(top, bottom), b = std::max(top, bottom);
    styled_line(l, t, r, t, false);
    if (b > t) styled_line(l, b, r, b, false);
    if (b - t >= 2) {
        styled_line(l, t, l, b, true);
        if (r > l) styled_line(r, t, r, b, true);
    }
    touched();
}

void bar(int left, int top, int right, int bottom) {
    const long long ol = g_state.view.left, ot = g_state.view.top;
    const int color = g_state.fill_pattern == EMPTY_FILL ? BLACK : g_state.fill_color;
    fill_absolute(ol + left, ot + top, ol + right, ot + bottom, color);
    touched();
}

void circle(int x, int y, int radius) {
    touched();
    if (radius < 0) return;
    const long long rx = radius;
    const long long ry = static_cast<long long>(radius) * g_state.xasp / g_state.yasp;
    if (circle_misses_screen(x, y, rx, ry)) return;
    if (rx == ry) {
        draw_round(x, y, rx, g_state.color);
    } else if (ry == 0) {
        // Flattened to a horizontal stroke; only its on-screen part is walked.
        const long long ax = x + static_cast<long long>(g_state.view.left);
        const long long from = std::max(-rx, -ax), to = std::min(rx, SCREEN_W - 1 - ax);
        for (long long dx = from; dx <= to; ++dx) plot(x + dx, y, g_state.color, Put::Copy);
    } else {
        draw_ellipse(x, y, rx, ry, g_state.color);
    }
}

void putpixel(int x, int y, int color) {
    plot(x, y, color, Put::Copy);
    touched();
}

int getpixel(int x, int y) {
    return gfx::page_pixel(g_state.active_page, x + g_state.view.left, y + g_state.view.top);
}

void moveto(int x, int y) {
    g_state.cur_x = x;
    g_state.cur_y = y;
}

int getx() {
    return g_state.cur_x;
}
int gety() {
    return g_state.cur_y;
}

void outtext(const char* text) {
    draw_text(g_state.cur_x, g_state.cur_y, text);
    g_state.cur_x += textwidth(text);
    touched();
}

void outtextxy(int x, int y, const char* text) {
    draw_text(x, y, text);
    touched();
}

int textwidth(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) * gfx::font::CELL : 0;
}

int textheight(const char* /*text*/) {
    return gfx::font::CELL;
}

namespace gfx {

void diagonal_step(int x, int y) {
    touched();
    const long long ax = x + static_cast<long long>(g_state.view.left);
    const long long ay = y + static_cast<long long>(g_state.view.top);
    const ClipBox& box = g_state.clip;
    // Both pixels inside: (ax, ay) up to one short of the box's right and bottom sides.
    const bool inside =
        ((ax - box.xmin) | (box.xmax - 1 - ax) | (ay - box.ymin) | (box.ymax - 1 - ay)) >= 0;
    if (!inside || (g_state.line_pattern & 0xFFFF) != 0xFFFF || g_state.write_mode == XOR_PUT) {
        styled_line(x, y, x + 1LL, y + 1LL, false);
        return;
    }
    const auto c = static_cast<std::uint8_t>(g_state.color & 0x0F);
    std::uint8_t* px = g_pages[g_state.active_page].data() + ay * SCREEN_W + ax;
    px[0] = c;
    px[SCREEN_W + 1] = c;
}

MarkWriter::MarkWriter() {
    const ClipBox& box = g_state.clip;
    origin_x_ = g_state.view.left;
    origin_y_ = g_state.view.top;
    // A mark's first pixel must leave room for the second, one right and one down.
    xmin_ = box.xmin;
    xmax_ = box.xmax - 1;
    ymin_ = box.ymin;
    ymax_ = box.ymax - 1;
    direct_ = (g_state.line_pattern & 0xFFFF) == 0xFFFF && g_state.write_mode != XOR_PUT;
    page_ = g_pages[g_state.active_page].data();
    touched();
}

MarkWriter::~MarkWriter() {
    if (marked_) setcolor(last_color_);
}

void MarkWriter::clipped_mark(int x, int y, int color) {
    setcolor(color);
    diagonal_step(x, y);
}

struct Snapshot {
    std::array<Page, GRAPH_PAGES> pages;
    DrawState state;
};

void SnapshotDeleter::operator()(Snapshot* s) const {
    delete s;
}

SnapshotPtr take_snapshot() {
    return SnapshotPtr(new Snapshot{g_pages, g_state});
}

void restore_snapshot(const Snapshot& snap) {
    g_pages = snap.pages;
    g_state = snap.state;
    touched();
}

const std::uint8_t* page_data(int page) {
    return valid_page(page) ? g_pages[page].data() : nullptr;
}

std::uint8_t* page_data_mut(int page) {
    if (!valid_page(page)) return nullptr;
    touched();  // the caller is about to write
    return g_pages[page].data();
}

int page_pixel(int page, int x, int y) {
    if (!valid_page(page) || x < 0 || y < 0 || x >= SCREEN_W || y >= SCREEN_H) return 0;
    return g_pages[page][y * SCREEN_W + x];
}

std::uint64_t frame_serial() {
    return g_serial;
}

std::uint32_t palette_rgb(int index) {
    static constexpr std::uint32_t kPalette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return kPalette[index & 0x0F];
}

}  // namespace gfx
