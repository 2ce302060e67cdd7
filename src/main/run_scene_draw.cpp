// The run loop's overlays, drawn after the scene on the page being prepared.
#include "main/run_scene_draw.h"

#include <cstdio>

#include "beast/beast.h"
#include "platform/graphics.h"
#include "window/window.h"

namespace {

// Paints over the scene through the graphics library's shared state, so order matters. The chart
// sets viewport and line style, which its bars rely on, and takes each bar's height and colour
// from `probe_bar`. The cross draws in whatever viewport the earlier steps leave.
constexpr int kProbeFiredColor = LIGHTRED;
constexpr int kProbeQuietColor = YELLOW;

// Probe i stands at x = 3i + 4, so probe 10 is at 34; a null slot leaves a gap and shifts no other
// bar.
void draw_probe_bars(Beast& b) {
    const int base = getmaxy() - 3;
    for (int i = 0; i < b.num_probes; ++i) {
        const Neuron* n = b.probes[i];
        if (n == nullptr) continue;
        const ProbeBar bar = probe_bar(n->charge, n->fired != 0);
        setcolor(bar.color);
        line(3 * i + 4, base, 3 * i + 4, base - bar.height);
    }
}

}  // namespace

ProbeBar probe_bar(float charge, bool fired) {
    // Sixteen pixels per unit: charge 0.5 gives 8, or 24 when fired. The negated test below also
    // catches NaN, pinning it at -1000000.
    const double scaled = static_cast<double>(charge) * 16.0;
    // Out-of-range charges (a damaged brain) are pinned far off the chart rather than
    // converted to int, which is undefined for them.
    int h = !(scaled > -1.0e6) ? -1000000 : scaled > 1.0e6 ? 1000000 : static_cast<int>(scaled);
    if (fired) h += 16;
    return ProbeBar{h, fired ? kProbeFiredColor : kProbeQuietColor};
}

void draw_probe_chart(BoardO* followed) {
    const int maxx = getmaxx();
    const int maxy = getmaxy();
    setviewport(0, 0, maxx, maxy, 1);
    setwritemode(COPY_PUT);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setfillstyle(SOLID_FILL, BLACK);
    bar(3, maxy - 35, maxx - 3, maxy - 3);
    setcolor(DARKGRAY);
    // This line lies 16 pixels above the bars' base, where a quiet charge of 1 or a fired charge
    // of 0 ends.
    line(3, maxy - 19, maxx - 3, maxy - 19);
    if (followed != nullptr && followed->class_type() == 1) {
        draw_probe_bars(*static_cast<Beast*>(followed));
    } else {
        setcolor(YELLOW);
        outtextxy(10, maxy - 19, "Must click on a beast for probe chart to display.");
    }
}

void draw_info_line(long ticks, int alive, const std::string& pace, int back_color,
                    const std::string& stopped) {
    viewporttype saved;
    getviewsettings(&saved);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    // Longer text, such as a long stop reason, is cut at 199 characters.
    char text[200];
    std::snprintf(text, sizeof text, "tick %ld  beasts alive %d  pace %s%s%s", ticks, alive,
                  pace.c_str(), stopped.empty() ? "" : "  stopped: ", stopped.c_str());
    // Flipping the low four bits gives a colour that differs from the background: 0 becomes 15, 1
    // becomes 14.
    setcolor(~back_color & 15);
    outtextxy(6, 6, text);
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
}

void draw_mouse_cross(int mx, int my, int back_color) {
    setwritemode(COPY_PUT);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(~back_color & 15);
    line(mx - 2, my, mx + 2, my);
    line(mx, my - 2, mx, my + 2);
}
