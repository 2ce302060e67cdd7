/*
 * Reads numbers from section text and stores them only after a range or finiteness check, so a
 * refused value leaves its target unchanged.
 */
#include "nglyph/glyph_io.h"

#include <cmath>

namespace glyph_io {

bool read_short(std::FILE* fp, short* v, const char* who) {
    long l = 0;
    if (std::fscanf(fp, "%ld", &l) != 1) return false;
    // Reading through a long lets 40000 be reported instead of wrapping inside the short.
    if (l < -32768 || l > 32767) {
        std::fprintf(stderr, "%s: value out of range [%ld]\n", who, l);
        return false;
    }
    *v = static_cast<short>(l);
    return true;
}

bool read_finite(std::FILE* fp, float& v) {
    float read = 0.0f;
    if (std::fscanf(fp, "%g", &read) != 1 || !std::isfinite(read)) return false;
    v = read;
    return true;
}

bool read_finite_pair(std::FILE* fp, float& a, float& b) {
    float first = a, second = b;
    if (!read_finite(fp, first) || !read_finite(fp, second)) return false;
    a = first;
    b = second;
    return true;
}

}  // namespace glyph_io
