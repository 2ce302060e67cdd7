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

/// Reads one "%g" into `v` when it is a finite number; on anything else `v` keeps its value
/// and the result is false. A section that fails is kept as far as it was read, and must not
/// hold a number that its writer would put out as "inf" or "nan", which no reader takes back.
bool read_finite(std::FILE* fp, float& v);

/// Reads two finite numbers into `a` and `b`; neither changes unless both are good.
bool read_finite_pair(std::FILE* fp, float& a, float& b);

}  // namespace glyph_io
