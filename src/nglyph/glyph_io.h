// Small helpers shared by the design-glyph section readers and writers.
#pragma once

#include <cstdio>

namespace glyph_io {

/// Room for one keyword: longer words are cut (kw::read_word), and then reported as a bad
/// command, which is what any overlong word is.
inline constexpr int WORD_MAX = 80;

/// Reads "%ld" into a 16-bit field. False on a short read, or (after printing
/// "`who`: value out of range [%ld]" on the error stream) on a value that does not fit.
bool read_short(std::FILE* fp, short* v, const char* who);

}  // namespace glyph_io
