// The fixed 8 x 8 screen font.
#pragma once

#include <cstdint>

namespace gfx::font {

/// Width and height of every glyph cell in pixels.
inline constexpr int CELL = 8;

/// The eight row bitmaps of `code` (bit 7 is the leftmost pixel), or nullptr when the font has
/// no glyph for that byte.
const std::uint8_t* glyph_rows(unsigned char code);

}  // namespace gfx::font
