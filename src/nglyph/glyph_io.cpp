#include "nglyph/glyph_io.h"

#include <cstdarg>

namespace glyph_io {

bool read_word(std::FILE* fp, char* buf) {
    // The width keeps fscanf inside the buffer; it must match WORD_MAX - 1.
    static_assert(WORD_MAX == 80);
    return std::fscanf(fp, "%79s", buf) == 1;
}

bool out(std::FILE* fp, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int r = std::vfprintf(fp, fmt, ap);
    va_end(ap);
    return r >= 0;
}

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
