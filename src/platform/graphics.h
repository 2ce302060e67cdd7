// Graphics stand-in: two pages of 640 x 350 palette indices (0-15) drawn with the classic
// immediate-mode calls. Pure memory; a backend presents the visual page.
#pragma once

#include <cstdint>
#include <memory>

/// Screen size in pixels.
inline constexpr int SCREEN_W = 640;
inline constexpr int SCREEN_H = 350;
inline constexpr int GRAPH_PAGES = 2;

/// Driver and mode numbers accepted by initgraph (16-colour, 640 x 350, two pages).
enum { DETECT = 0, EGA = 3 };
enum { EGALO = 0, EGAHI = 1 };

/// graphresult codes.
enum { grOk = 0, grNoInitGraph = -1, grNotDetected = -2, grInvalidMode = -10, grError = -11 };

/// Line styles (normal width only).
enum { SOLID_LINE = 0, DOTTED_LINE = 1, CENTER_LINE = 2, DASHED_LINE = 3, USERBIT_LINE = 4 };
enum { NORM_WIDTH = 1, THICK_WIDTH = 3 };
/// Fill patterns: only the solid fill is drawn; EMPTY_FILL fills with colour 0.
enum { EMPTY_FILL = 0, SOLID_FILL = 1 };
/// Write modes for lines and rectangles.
enum { COPY_PUT = 0, XOR_PUT = 1 };

/// The standard 16-colour palette indices.
// clang-format off
enum {
    BLACK = 0, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};
// clang-format on

/// Current viewport, as returned by getviewsettings.
struct viewporttype {
    int left, top, right, bottom;
    int clip;
};

/// Enters graphics: clears both pages, resets all drawing state (viewport = screen with clipping,
/// colour 15, solid lines, solid fill in colour 15, copy mode, position (0, 0), aspect ratio
/// 10000 : 10000, pages 0 and 0). Accepts DETECT or EGA/EGAHI and reports them back;
/// anything else sets graphresult (and *driver) to grInvalidMode. `path` is ignored.
void initgraph(int* driver, int* mode, const char* path);
/// Returns the last error code and resets it to grOk.
int graphresult();
/// Text for a graphresult code.
const char* grapherrormsg(int code);
/// Leaves graphics mode (the pages stay readable for tests).
void closegraph();
/// Largest pixel coordinates: 639 and 349.
int getmaxx();
int getmaxy();
/// Circles get a vertical radius of r * xasp / yasp. Non-positive values: grError, unchanged.
void setaspectratio(int xasp, int yasp);
void getaspectratio(int* xasp, int* yasp);

/// Pages are 0 and 1; another number sets grError and changes nothing.
void setactivepage(int page);
void setvisualpage(int page);
int getactivepage();
int getvisualpage();

/// Viewport in absolute screen pixels, both corners included. Drawing coordinates are
/// relative to (left, top); with clip non-zero nothing lands outside the rectangle. Drawing
/// always clips to the screen, so a rectangle reaching past it is accepted; left > right or
/// top > bottom sets grError and keeps the old viewport. Moves the current position to (0, 0).
void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(viewporttype* vp);
/// Fills the active viewport with colour 0 and moves the text position to (0, 0).
void clearviewport();
/// Fills the whole active page with colour 0, resets the viewport to the screen.
void cleardevice();

void setcolor(int color);
int getcolor();
/// style: SOLID_LINE, DOTTED_LINE, CENTER_LINE, DASHED_LINE or USERBIT_LINE (with `pattern`).
/// The 16-bit mask runs along each line from its first point, bit 15 first, restarting at every
/// call. Lines are always one pixel wide; `thickness` is only remembered.
void setlinestyle(int style, unsigned pattern, int thickness);
void setfillstyle(int pattern, int color);
/// COPY_PUT or XOR_PUT; exclusive-or applies to line and rectangle only.
void setwritemode(int mode);

/// Bresenham line including both end points; a line and its reverse cover the same pixels.
void line(int x1, int y1, int x2, int y2);
/// Outline of four lines; every outline pixel is drawn once (exclusive-or inverts it once).
void rectangle(int left, int top, int right, int bottom);
/// Filled rectangle in the fill colour, both corners inclusive, no outline.
void bar(int left, int top, int right, int bottom);
/// Midpoint circle in the current colour, always copy mode and solid; radius 0 is one pixel,
/// a negative radius draws nothing.
void circle(int x, int y, int radius);
/// Sets one pixel (clipped); ignores the write mode.
void putpixel(int x, int y, int color);
/// Pixel of the active page, viewport-relative; 0 outside the screen.
int getpixel(int x, int y);

void moveto(int x, int y);
int getx();
int gety();
/// Draws text with the 8 x 8 font at the current position and advances it. Text is drawn by
/// its foreground pixels in the current colour, always in copy mode, clipped per pixel;
/// bytes without a glyph draw nothing but still take 8 pixels.
void outtext(const char* text);
/// Draws text at (x, y) without moving the current position.
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);
int textheight(const char* text);

namespace gfx {

/// Exactly line(x, y, x + 1, y + 1): the two-pixel mark scenes draw by the thousand, with
/// less work per call when the mark lies inside the clip rectangle.
void diagonal_step(int x, int y);

/// Raw access for backends and tests: page `page` as SCREEN_W * SCREEN_H bytes, row-major.
const std::uint8_t* page_data(int page);
std::uint8_t* page_data_mut(int page);
/// Absolute pixel of a page, ignoring the viewport; 0 outside the screen.
int page_pixel(int page, int x, int y);
/// Counter that changes whenever any page or the visual page changes (for presenting).
std::uint64_t frame_serial();
/// The 16 palette colours as 0xRRGGBB.
std::uint32_t palette_rgb(int index);
/// Saves a page as an 8-bit RGB PNG. Returns true on success.
bool save_page_png(int page, const char* path);

/// Everything drawing state holds, for saving and restoring around a modal interruption
/// (the window-close question draws over whatever screen is up).
struct Snapshot;
struct SnapshotDeleter {
    void operator()(Snapshot* s) const;
};
using SnapshotPtr = std::unique_ptr<Snapshot, SnapshotDeleter>;
SnapshotPtr take_snapshot();
void restore_snapshot(const Snapshot& snap);

}  // namespace gfx
