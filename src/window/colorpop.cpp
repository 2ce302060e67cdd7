// The colour chooser: the 16 palette colours and the pseudo-colours Clear and Default.
#include "platform/graphics.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

// Cells 0 to 15 are the palette colours, 16 is Clear and 17 is Default.
constexpr int CELLS = 18;
constexpr int LEFT = 5;
constexpr int STRIP_TOP = 100;
constexpr int STRIP_BOTTOM = 200;

/// Writes `word` downwards, one letter every 8 pixels.
void write_down(int x, int y, const char* word) {
    for (const char* p = word; *p; ++p, y += 8) {
        const char one[2] = {*p, '\0'};
        outtextxy(x, y, one);
    }
}

// Clear is stored as -1 and Default as -2; `choose_color` maps the cells back the same way.
// Another value outside 0 to 15 is returned unchanged.
int cell_of_color(int color) {
    if (color == -1) return 16;
    if (color == -2) return 17;
    return color;
}

}  // namespace

int ColorPop::choose_color(int old_color) {
    const int maxx = getmaxx();
    // Rounded down so that the strip fits: a maxx of 639 gives 629 / 18 = 34 pixels per cell.
    const int cw = (maxx - 10) / CELLS;

    mouse_off();
    setactivepage(0);
    setviewport(0, 0, maxx, getmaxy(), 1);
    setfillstyle(SOLID_FILL, BLUE);
    setcolor(LIGHTBLUE);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    bar(0, 70, maxx, 230);
    rectangle(0, 70, maxx, 230);
    rectangle(2, 72, maxx - 2, 228);
    setcolor(LIGHTGRAY);
    outtextxy(100, 85, "Click on a color");

    // The right limit is the last pixel of cell 17. With 34-pixel cells that is x = 616, and (616
    // - 5) / 34 is 17.
    restrict_mouse(LEFT, LEFT + CELLS * cw - 1, STRIP_TOP, STRIP_BOTTOM);

    const int current = cell_of_color(old_color);
    for (int i = 0; i < CELLS; ++i) {
        // The current colour's cell reaches 5 pixels further at both ends, which marks it.
        const int top = i == current ? 95 : STRIP_TOP;
        const int bottom = i == current ? 205 : STRIP_BOTTOM;
        const int x0 = LEFT + i * cw;
        const int x1 = LEFT + (i + 1) * cw;
        setfillstyle(SOLID_FILL, i <= 15 ? i : BLACK);
        bar(x0, top, x1, bottom);
        setcolor(LIGHTBLUE);
        rectangle(x0, top, x1, bottom);
    }
    setcolor(LIGHTGRAY);
    write_down(LEFT + 16 * cw + 3, 105, "Clear");
    write_down(LEFT + 17 * cw + 3, 105, "Default");

    setvisualpage(0);
    int mx = 0, my = 0;
    char c = 0;
    get_mouse_hit_or_key(&mx, &my, &c);
    // The key in `c` is not looked at; the cell comes from the pointer position alone. For
    // example, x = 80 gives 75 / 34 = 2.
    int cell = (mx - LEFT) / cw;
    // The pointer is confined to the strip; keep the code in range even if it was not.
    if (cell < 0) cell = 0;
    if (cell > CELLS - 1) cell = CELLS - 1;
    if (cell == 16) return -1;
    if (cell == 17) return -2;
    return cell;
}
