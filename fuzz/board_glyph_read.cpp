// Feeds arbitrary bytes to the drawing section reader, then writes what it kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "boardo/boardo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // fmemopen wants a writable buffer and at least one byte.
    std::vector<char> buf(data, data + size);
    buf.push_back('\0');
    FILE* fp = fmemopen(buf.data(), size ? size : 1, "r");
    if (!fp) return 0;
    BoardGlyph g;
    int r = g.read_file(fp);
    std::fclose(fp);
    if (r == 0 || g.num_points > 0) {
        // Whatever was kept must be consistent enough to use.
        char out[1 << 16];
        FILE* sink = fmemopen(out, sizeof out, "w");
        if (sink) {
            g.write_file(sink, 0);
            std::fclose(sink);
        }
        g.nsegs();
        g.clean_segs();
        float d, red, green, blue;
        Vector v{0.0f, 0.0f, 1.0f, 0.5f};
        g.solve(1.0f, 2.0f, 0.3, 9, v, d, red, green, blue);
    }
    return 0;
}
