// Design-glyph section readers on arbitrary input. The first byte picks the reader, the rest
// is the stream. No input may crash, hang or touch memory out of bounds; a section that
// reads must write a text that reads back too. Once written and read, the text is stable
// over two further cycles: lists reverse on every load, and a connection's box is computed
// from its segments when they are read, whatever box the first input stated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "nglyph/nglyph.h"

namespace {

/// One kind of section: read and write through the same object type.
struct Section {
    virtual ~Section() = default;
    virtual int read(std::FILE* fp) = 0;
    virtual int write(std::FILE* fp) = 0;
};

template <class T>
struct SectionOf : Section {
    T obj;
    int read(std::FILE* fp) override { return obj.read_file(fp); }
    int write(std::FILE* fp) override { return obj.write_file(fp); }
};

std::unique_ptr<Section> make_section(std::uint8_t kind) {
    switch (kind % 6) {
        case 0:
            return std::make_unique<SectionOf<DGlyph>>();
        case 1:
            return std::make_unique<SectionOf<NVec>>();
        case 2:
            return std::make_unique<SectionOf<CConn>>();
        case 3:
            return std::make_unique<SectionOf<CRange>>();
        case 4:
            return std::make_unique<SectionOf<NGlyph>>();
        default:
            return std::make_unique<SectionOf<CGlyph>>();
    }
}

int read_from(Section& s, const char* bytes, std::size_t size) {
    if (size == 0) bytes = " ";  // fmemopen wants a buffer; a blank reads as nothing
    std::FILE* fp = fmemopen(const_cast<char*>(bytes), size == 0 ? 1 : size, "r");
    if (!fp) std::abort();
    const int r = s.read(fp);
    std::fclose(fp);
    return r;
}

std::string write_of(Section& s) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* fp = open_memstream(&buf, &len);
    if (!fp) std::abort();
    if (s.write(fp) != 0) std::abort();
    std::fclose(fp);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

/// Reads `text` into a fresh section of `kind` (which must succeed) and writes it again.
std::string cycle(std::uint8_t kind, const std::string& text) {
    auto s = make_section(kind);
    if (read_from(*s, text.data(), text.size()) != 0) std::abort();
    return write_of(*s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    DGlyph::unique = 1;
    const std::uint8_t kind = data[0];
    auto s = make_section(kind);
    const int result = read_from(*s, reinterpret_cast<const char*>(data + 1), size - 1);
    if (result != 0 && result != 3) std::abort();
    if (result != 0) {
        // A failed object must still be safe to write and to destroy.
        write_of(*s);
        return 0;
    }
    const std::string first = write_of(*s);
    const std::string second = cycle(kind, first);
    const std::string third = cycle(kind, second);
    const std::string fourth = cycle(kind, third);
    if (fourth != second) std::abort();
    return 0;
}
