/*
 * Parses into a long and checks the range before narrowing, so `*v` is written only when true is
 * returned.
 */
#include "nglyph/glyph_io.h"

namespace glyph_io {

bool read_short(std::FILE* fp, short* v, const char* who) {
    long l = 0;
    if (std::fscanf(fp, "%ld", &l) != 1) return false;
    if (l < -32768 || l > 32767) {
        std::fprintf(stderr, "%s: value out of range [%ld]\n", who, l);
        return false;
    }
    *v = static_cast<short>(l);
    return true;
}

}  // namespace glyph_io
