// Range text parser on arbitrary text: it answers 0 or -1 and never reads or writes out of
// bounds. A range it accepts writes a text that reads back; from then on the text is stable
// (the first write may round a value to six digits, e.g. a learning rate near -1 to -1).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nglyph/nglyph.h"

namespace {

bool all_finite(const CRange& r) {
    const float v[] = {r.xsw, r.xew, r.ysw, r.yew, r.zsw, r.zew, r.learn_rate, r.forget_rate};
    for (float f : v) {
        if (!std::isfinite(f)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // adds the terminator
    CRange r;
    const int result = r.str_to(text.c_str());
    if (result != 0 && result != -1) std::abort();
    if (result != 0) return 0;

    char first[CRANGE_STR_MAX];
    r.to_str(first);
    if (std::strlen(first) >= CRANGE_STR_MAX) std::abort();
    // The text form has no words for infinities or NaN, so only finite ranges read back.
    if (!all_finite(r)) return 0;
    char second[CRANGE_STR_MAX];
    char third[CRANGE_STR_MAX];
    CRange back;
    if (back.str_to(first) != 0) std::abort();
    back.to_str(second);
    if (back.str_to(second) != 0) std::abort();
    back.to_str(third);
    if (std::strcmp(second, third) != 0) std::abort();
    return 0;
}
