// Drawing a BoardGlyph through a canvas: the plain view with optional jaws, and the drawing
// editor's view.
#include <cmath>

#include "boardo/boardo.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "window/load_guard.h"
#include "window/window.h"

namespace {

constexpr int PEN_UP = -1;
constexpr int DEFAULT_COLOR_CODE = -2;

/// Places drawing points at (cx, cy) turned by an angle and maps them to canvas pixels.
struct Placement {
    Placement(const Canvas& canvas, float at_x, float at_y, double ang)
        : can(canvas), cx(at_x), cy(at_y), c(std::cos(ang)), s(std::sin(ang)) {}

    void to_pix(float x, float y, int& px, int& py) const {
        float wx = static_cast<float>(x * c - y * s + cx);
        float wy = static_cast<float>(x * s + y * c + cy);
        can.world_to_pix(wx, wy, px, py);
    }

    const Canvas& can;
    float cx, cy;
    double c, s;
};

/// A colour 0..14 for the editor's point markers.
int marker_color() {
    return random(32768) % 15;
}

}  // namespace

void BoardGlyph::draw(Canvas& can, float cx, float cy, double ang, int default_color,
                      float jaw_level) const {
    if (num_points < 2) return;
    const Placement place(can, cx, cy, ang);

    int ox, oy;
    place.to_pix(points[0], points[1], ox, oy);
    int current = -1;  // colour last set here: most segments share one
    for (int i = 1; i < num_points; ++i) {
        int nx, ny;
        place.to_pix(points[2 * i], points[2 * i + 1], nx, ny);
        if (colors[i] != PEN_UP) {
            const int color = colors[i] == DEFAULT_COLOR_CODE ? default_color : colors[i];
            if (color != current) setcolor(color);
            current = color;
            line(ox, oy, nx, ny);
        }
        ox = nx;
        oy = ny;
    }

    if (jaw_level < 0.0f) return;
    // Opening the jaws pushes each point outwards in proportion to how far it lies in front
    // of the jaw hinge at x = 1.
    const float j = 1.0f - jaw_level;
    setcolor(default_color);
    place.to_pix(BoardGlyph_jaws[0][0], BoardGlyph_jaws[0][1], ox, oy);
    for (int i = 1; i < 10; ++i) {
        float x = BoardGlyph_jaws[i][0];
        float y = BoardGlyph_jaws[i][1];
        if (y > 0.0f)
            y = y + (x - 1.0f) * j;
        else
            y = y - (x - 1.0f) * j;
        int nx, ny;
        place.to_pix(x, y, nx, ny);
        line(ox, oy, nx, ny);
        ox = nx;
        oy = ny;
    }
}

void BoardGlyph::draw2(Canvas& can, float cx, float cy, double ang, int default_color,
                       int show_invis, int inv_seg, int inv_pt, int disp_seg, int draw_mode) const {
    setwritemode(draw_mode);
    if (num_points <= 0) return;
    const Placement place(can, cx, cy, ang);

    int segnum = 0;
    int ox, oy;
    place.to_pix(points[0], points[1], ox, oy);
    if (inv_pt == 0) {
        setcolor(marker_color());
        circle(ox, oy, 6);
    }
    const bool single_segment = disp_seg != -1;
    if (single_segment) {
        setcolor(15);
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    }

    for (int i = 1; i < num_points; ++i) {
        int nx, ny;
        place.to_pix(points[2 * i], points[2 * i + 1], nx, ny);
        const int code = colors[i];
        if (code == PEN_UP) ++segnum;

        if (single_segment) {
            if (segnum == disp_seg && code != PEN_UP) line(ox, oy, nx, ny);
        } else if (code != PEN_UP || show_invis == 1 || i == inv_pt) {
            const bool highlighted = segnum == inv_seg || i == inv_pt;
            if (code == PEN_UP) {
                // Pen-up moves stay green even when highlighted.
                setlinestyle(DOTTED_LINE, 0, NORM_WIDTH);
                setcolor(GREEN);
            } else {
                int color = code == DEFAULT_COLOR_CODE ? default_color : code;
                if (highlighted) color = ~color & 15;
                setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
                setcolor(color);
            }
            line(ox, oy, nx, ny);
            if (i == inv_pt) {
                setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
                setcolor(marker_color());
                circle(nx, ny, 5);
            }
        }
        ox = nx;
        oy = ny;
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void draw_help_picture(const char* path) {
    BoardGlyph picture;
    // A picture that cannot be read (or not in the memory there is) is left out; the page itself is
    // still worth reading.
    bool out_of_memory = false;
    if (guarded_load([&] { return picture.read_file(path); }, FILE_BAD, out_of_memory) != FILE_OK)
        return;
    // Six drawing units across the screen, the origin right of the centre, so the picture
    // stands beside the text that starts at the left edge.
    Canvas can;
    can.set(0, 0, getmaxx(), getmaxy());
    can.scale = static_cast<float>((getmaxx() + 1) / 6);
    can.center_at(-1.8f, 0.0f);
    setwritemode(COPY_PUT);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    picture.draw(can, 0.0f, 0.0f, 0.0, WHITE, -1.0f);
}
