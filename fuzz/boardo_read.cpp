// Feeds arbitrary bytes to the board-object section reader, then exercises what it read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "boardo/boardo.h"

// Opens the input as an in-memory stream for one BoardO. Only when the read returns 0 is that
// object written out, measured against a second one in both directions and passed to solve.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> buf(data, data + size);
    // Gives an empty input something to open: size 0 becomes a stream of this single NUL. For
    // other sizes the byte stays outside the stream.
    buf.push_back('\0');
    FILE* fp = fmemopen(buf.data(), size ? size : 1, "r");
    if (!fp) return 0;
    BoardO bo;
    int r = bo.read_file(fp);
    std::fclose(fp);
    if (r == 0) {
        char out[1 << 16];
        FILE* sink = fmemopen(out, sizeof out, "w");
        if (sink) {
            bo.write_file(sink, 1);
            std::fclose(sink);
        }
        BoardO other;
        other.x = 1.0f;
        other.y = 2.0f;
        bo.edge_gap(&other);
        other.edge_gap(&bo);
        bo.angle_to(&other, 0.0f);
        float d, red, green, blue;
        Vector v{0.0f, 0.0f, 1.0f, 0.0f};
        bo.solve(v, &d, &red, &green, &blue);
    }
    return 0;
}
