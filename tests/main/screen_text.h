// Reading text back off the screen: each 8 x 8 cell of a line is taken as the character whose
// ink it shows exactly, so a line written twice over itself with different text reads as
// unreadable cells rather than as either text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menu_support.h"
#include "platform/graphics.h"

namespace screentext {

/// The ink of one cell: bit 8 * row + column set where the pixel has the text colour.
using Cell = std::uint64_t;

inline Cell cell_at(const menutest::Frame& f, int x, int y, int color) {
    Cell c = 0;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
            if (menutest::pixel(f, x + k, y + r) == color) c |= Cell{1} << (8 * r + k);
    return c;
}

/// The ink of every printable character, drawn on page 1 (which is put back afterwards).
inline const std::array<Cell, 128>& font_cells() {
    static const std::array<Cell, 128> cells = [] {
        std::array<Cell, 128> out{};
        const gfx::SnapshotPtr saved = gfx::take_snapshot();
        setactivepage(1);
        setviewport(0, 0, getmaxx(), getmaxy(), 1);
        for (int ch = 32; ch < 127; ++ch) {
            setfillstyle(SOLID_FILL, BLACK);
            bar(0, 0, 7, 7);
            setcolor(WHITE);
            const char text[2] = {static_cast<char>(ch), '\0'};
            outtextxy(0, 0, text);
            out[ch] = cell_at(menutest::copy_page(1), 0, 0, WHITE);
        }
        gfx::restore_snapshot(*saved);
        return out;
    }();
    return cells;
}

/// The line of `cells` characters at (x, y) in `color`: '?' for a cell that is no character.
/// Trailing blanks are cut.
inline std::string read_line(const menutest::Frame& f, int x, int y, int cells, int color) {
    const std::array<Cell, 128>& font = font_cells();
    std::string out;
    for (int i = 0; i < cells; ++i) {
        const Cell c = cell_at(f, x + 8 * i, y, color);
        char seen = '?';
        for (int ch = 32; ch < 127; ++ch) {
            if (font[ch] != c) continue;
            seen = static_cast<char>(ch);
            break;
        }
        out += seen;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace screentext
