// The look-inside panel of the run loop.
#include "main/run_inside.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "beast/beast.h"
#include "platform/graphics.h"
#include "scena/scena.h"

namespace {

/// Probe rows the panel shows at most.
constexpr int kMaxProbeRows = 12;
/// Links shown each way.
constexpr std::size_t kLinksShown = 4;
constexpr int kLineStep = 10;

// The weight keeps its sign; only the sorting ignores it.
struct Link {
    long neuron;  ///< the other end
    float w;
};

// Declared apart from its definition because GCC does not accept the attribute in this position on
// a definition. It lets the compiler check the arguments against the format.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // Longer text is cut to 159 characters.
    char text[160];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// Pointer subtraction gives the position, so `n` must point into this beast's own brain array; the
// third neuron gives 2.
long index_of(const Beast& b, const Neuron* n) {
    return static_cast<long>(n - b.brain.get());
}

/// The strongest (by size of weight) of `links`, at most kLinksShown, as " n7 0.800 ...".
std::string strongest(std::vector<Link> links) {
    // Sorting by absolute weight puts -0.9 ahead of 0.5 and 0.2. Equal weights keep the order in
    // which they were gathered. The parameter is a copy, so the caller's list is untouched.
    std::stable_sort(links.begin(), links.end(),
                     [](const Link& a, const Link& b) { return std::fabs(a.w) > std::fabs(b.w); });
    if (links.size() > kLinksShown) links.resize(kLinksShown);
    std::string out;
    for (const Link& l : links) out += format("  n%ld %.3f", l.neuron, static_cast<double>(l.w));
    return out.empty() ? "  none" : out;
}

// A neuron stores only its outgoing links, so the incoming ones are found by searching the links
// of every neuron in the brain for this one's address. `n` must therefore be the element of the
// brain itself, not a copy.
void add_links(std::vector<std::string>& lines, const Beast& b, const Neuron& n) {
    const long me = index_of(b, &n);
    std::vector<Link> in, out;
    for (std::int32_t i = 0; i < b.ncount; ++i) {
        const Neuron& from = b.brain[i];
        for (std::int32_t k = 0; k < from.nstims; ++k) {
            if (from.s[k].ptr == &n) in.push_back(Link{i, from.s[k].w});
        }
    }
    for (std::int32_t k = 0; k < n.nstims; ++k) {
        if (n.s[k].ptr != nullptr) out.push_back(Link{index_of(b, n.s[k].ptr), n.s[k].w});
    }
    lines.push_back(format("neuron %ld from:", me) + strongest(in));
    lines.push_back(format("neuron %ld to:", me) + strongest(out));
}

}  // namespace

int probe_under(const Beast& b, int mx, int my) {
    const int maxy = getmaxy();
    // On a screen 350 pixels high this accepts rows 314 to 346.
    if (my < maxy - 35 || my > maxy - 3) return -1;
    // Bar i stands at x = 3 i + 4; each probe owns the three columns around its bar.
    const int i = (mx - 3) / 3;
    // Columns 3 to 5 give probe 0 and 6 to 8 give probe 1. Division rounds toward zero, so columns
    // 1 and 2 would also give 0; the test on mx excludes them, and comes before the array is read.
    if (mx < 3 || i >= b.num_probes || b.probes[i] == nullptr) return -1;
    return i;
}

std::vector<std::string> inside_lines(const BoardO* followed, int index, int pointed) {
    std::vector<std::string> lines;
    if (followed == nullptr || index < 0) {
        lines.push_back("Click on a beast to look inside it.");
        return lines;
    }
    // The cast relies on `index` coming from beast_index for this same object, which gives -1 for
    // anything that is not a beast of the scene.
    const auto& b = *static_cast<const Beast*>(followed);
    lines.push_back(
        format("beast %d: probe neuron    input   charge fired    leak    seek sustain", index));
    int shown = 0, first = -1;
    for (int i = 0; i < b.num_probes; ++i) {
        const Neuron* n = b.probes[i];
        if (n == nullptr) continue;
        // Remembers the first probe that has a neuron, whose links are shown when none is pointed
        // at.
        if (first < 0) first = i;
        if (shown == kMaxProbeRows && i != pointed) continue;
        ++shown;
        lines.push_back(
            format("%c%13d %6ld %8.3f %8.3f %5d %7.3f %7.3f %7.3f", i == pointed ? '>' : ' ', i,
                   index_of(b, n), static_cast<double>(n->stimin), static_cast<double>(n->charge),
                   n->fired, static_cast<double>(n->stimin_leak),
                   static_cast<double>(n->stimin_seek), static_cast<double>(n->charge_sustain)));
    }
    if (first < 0) {
        lines.push_back("This beast has no probe neurons.");
        return lines;
    }
    // `pointed` must be -1 or a probe with a neuron, as probe_under returns, because it is
    // dereferenced here.
    add_links(lines, b, *b.probes[pointed >= 0 ? pointed : first]);
    return lines;
}

void draw_inside_panel(const std::vector<std::string>& lines) {
    // The caller's viewport is put back at the end, but the colour and fill style are left
    // changed.
    viewporttype saved;
    getviewsettings(&saved);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    const int top = 16;
    setfillstyle(SOLID_FILL, BLACK);
    // The height follows the number of lines: three lines fill rows 16 to 49, with text at 19, 29
    // and 39.
    bar(3, top, getmaxx() - 3, top + kLineStep * static_cast<int>(lines.size()) + 3);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        setcolor(i == 0 ? WHITE : YELLOW);
        outtextxy(6, top + 3 + kLineStep * static_cast<int>(i), lines[i].c_str());
    }
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
}

// Counts along the scene's list of beasts, so the index is a current position and can shift when
// the list changes. `bo` is only compared, never read; null or a plain object gives -1.
int beast_index(const Scenario& sc, const BoardO* bo) {
    int i = 0;
    for (const BoardO* o = sc.beasts; o != nullptr; o = o->next, ++i)
        if (o == bo) return i;
    return -1;
}
