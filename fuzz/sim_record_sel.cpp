// vorlan-sim's --record and --frame-view texts: the first line of the input is a neuron
// selection, the second a view. A selection the parser takes is bound to a shipped scene and
// its rows written, so a selection that passes the checks but reaches outside a brain shows
// as an out-of-bounds access. No input may crash or hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "boardo/vector.h"
#include "scena/scena.h"
#include "tools/frames.h"
#include "tools/recorder.h"

namespace {

std::unique_ptr<Scenario> scene;
std::FILE* sink = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_random_state(random_start_state);
    scene = std::make_unique<Scenario>();
    if (scene->read_file(VORLAN_DIST_DIR "/ECOLOGY.SCN") != 0) std::abort();
    sink = std::fopen("/dev/null", "w");
    if (!sink) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t line = input.find('\n');
    const std::string sel_text = input.substr(0, line);
    const std::string view_text = line == std::string::npos ? "" : input.substr(line + 1);

    std::string error;
    sim::RecordSel sel;
    if (sim::parse_record_sel(sel_text, sel, error)) {
        sim::Recorder recorder;
        if (recorder.bind({sel}, *scene, error) && !recorder.write_rows(sink, 0, *scene))
            std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    sim::FrameView view;
    error.clear();
    if (sim::parse_frame_view(view_text, view, error)) {
        if (!(view.scale > 0.0f)) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
