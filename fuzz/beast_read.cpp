// Beast body reader on arbitrary input, then the design compiler on whatever design it read.
// No input may crash, hang or touch memory out of bounds. A body that reads must write a text
// that reads back too. From the second writing on, the beast's own part of the text (board
// object, brain and organs, up to the design sections) is stable over two more cycles: the
// first writing rounds numbers to their written form and names neuron 0 for links without a
// target. The design sections are the glyph classes' own text, checked by their own target; a
// damaged group section is kept as far as it was read and need not read back the same way.
//
// The reader and the compiler report problems on the error stream, many per input: run with
// -close_fd_mask=2 to keep the fuzzer's own output readable. Their pauses run on the headless
// backend's virtual clock.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "beast/beast.h"
#include "platform/graphics.h"
#include "platform/headless.h"

namespace {

int read_from(Beast& b, const char* bytes, std::size_t size) {
    if (size == 0) bytes = " ";  // fmemopen wants a buffer; a blank reads as nothing
    std::FILE* fp = fmemopen(const_cast<char*>(bytes), size == 0 ? 1 : size, "r");
    if (!fp) std::abort();
    const int r = b.read_file(fp, 0);
    std::fclose(fp);
    return r;
}

std::string write_of(Beast& b) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* fp = open_memstream(&buf, &len);
    if (!fp) std::abort();
    if (b.write_file(fp, 1) != 0) std::abort();
    std::fclose(fp);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

/// The text before the design sections.
std::string own_part(const std::string& text) {
    return text.substr(0, text.find("\nn_design\n"));
}

/// Reads `text` into a fresh beast (which must succeed) and writes it again.
std::string cycle(const std::string& text) {
    Beast b;
    if (read_from(b, text.data(), text.size()) != 0) std::abort();
    return write_of(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::set_backend(std::make_unique<host::HeadlessBackend>());
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DGlyph::unique = 1;
    Beast b;
    const int result = read_from(b, reinterpret_cast<const char*>(data), size);
    if (result != 0 && result != 3) std::abort();
    if (result == 0) {
        const std::string second = cycle(write_of(b));
        const std::string third = cycle(second);
        const std::string fourth = cycle(third);
        if (own_part(fourth) != own_part(second)) std::abort();
    }
    // Whatever was read (a failed read may leave a partial design), the compiler must cope.
    const int compiled = b.compile_design();
    if (compiled != 0 && compiled != 1) std::abort();
    if (compiled == 0) {
        for (std::int32_t i = 0; i < b.ncount; ++i) {
            for (const Stim& s : b.brain[i]) {
                if (s.ptr < b.brain.get() || s.ptr >= b.brain.get() + b.ncount) std::abort();
            }
        }
        write_of(b);
    }
    return 0;
}
