// Non-finite numbers: the readers and the range syntax refuse infinities, NaN and numbers
// too large for their field, so a saved file always loads again; and a brain whose levels run
// away (a negative leak) stays finite, and so does the body it drives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "beast/beast.h"
#include "nglyph/nglyph.h"
#include "scena/scena.h"
#include "scena_test_util.h"

namespace {

struct NumberCase {
    const char* kind;  // "beast", "boardo", "glyph", "scene", "ngroup"
    std::string body;
};

int read_body(const NumberCase& c) {
    stest::Stream s(c.body);
    const std::string kind = c.kind;
    if (kind == "beast") return Beast().read_file(s.get(), 0);
    if (kind == "boardo") return BoardO().read_file(s.get());
    if (kind == "glyph") return BoardGlyph().read_file(s.get());
    if (kind == "scene") return Scenario().read_file(s.get());
    return NGlyph().read_file(s.get());
}

TEST(NonFiniteNumbers, AreRefusedByEveryReader) {
    const std::string bad_values[] = {"nan", "inf", "-inf", "1e400"};
    for (const std::string& v : bad_values) {
        const NumberCase cases[] = {
            {"beast", "num_neurons 2 neuron 0 num_stims 1 connect 1 " + v + " -1 0 endbeast"},
            {"beast", "num_neurons 1 neuron 0 stimin_leak " + v + " endbeast"},
            {"beast", "fat " + v + " endbeast"},
            {"beast", "num_neurons 1 num_optical 1 optical 0 " + v + " 1 0 endbeast"},
            {"boardo", "radi " + v + " endboardo"},
            {"boardo", "xy " + v + " 0 endboardo"},
            {"boardo", "heading " + v + " endboardo"},
            {"glyph", "np 1 xyc " + v + " 0 15 endglyph"},
            {"scene", "max " + v + " 10 endscenario"},
            {"scene", "optical_min_angle " + v + " endscenario"},
            {"ngroup", "s_leak " + v + " endNGlyph"},
            {"ngroup", "xywh 0 0 " + v + " 1 endNGlyph"},
        };
        for (const NumberCase& c : cases) EXPECT_EQ(read_body(c), 3) << c.kind << ": " << c.body;
    }
    // 1e39 is finite as a double but not as a float field.
    EXPECT_EQ(read_body({"glyph", "np 1 xyc 1e39 0 15 endglyph"}), 3);
    EXPECT_EQ(read_body({"boardo", "radi 1e39 endboardo"}), 3);
}

TEST(NonFiniteNumbers, RangeTooLargeForAFloatIsABadRange) {
    for (const char* text : {"[0](1e39)", "[0](1,1e39)", "[0]{1e39/1}", "[0]{1/1e39}"}) {
        CRange r;
        EXPECT_NE(r.str_to(text), 0) << text;
    }
    CRange ok;
    EXPECT_EQ(ok.str_to("[0](1e38)"), 0);
}

TEST(NonFiniteNumbers, RunawayBrainStaysFinite) {
    // A leak of -3 multiplies the input's distance from rest by four every cycle: past the
    // float range after about 64 cycles without the bound.
    Neuron n;
    n.stimin_leak = -3.0f;
    n.stimin = 1.0f;
    for (int t = 0; t < 500; ++t) {
        n.cycle();
        ASSERT_TRUE(std::isfinite(n.stimin)) << "cycle " << t;
        ASSERT_TRUE(std::isfinite(n.charge)) << "cycle " << t;
    }
    // Weights that learn past the range stop at its edge too.
    Neuron target;
    Stim st;
    st.ptr = &target;
    st.w = 3e38f;
    st.set_rates(3e38f, 1.0f);
    target.fired = 1;
    st.learn();
    EXPECT_TRUE(std::isfinite(st.w));
    st.forget();
    EXPECT_TRUE(std::isfinite(st.w));
}

}  // namespace
