// Beast: construction, release and the brain queries.
#include "beast/beast.h"

#include <functional>

Beast::Beast() {
    dammage = 1.0f;
}

Beast::~Beast() {
    deallocate(0);
}

void Beast::deallocate_neurons() {
    // The bindings go first: none may outlive the brain they point into.
    optical.reset();
    num_optical = 0;
    bumper.reset();
    num_bumper = 0;
    probes.reset();
    num_probes = 0;
    jaws = nullptr;
    jaws_tired = nullptr;
    taste = nullptr;
    left_motor = nullptr;
    right_motor = nullptr;
    pain = nullptr;
    hunger = nullptr;
    left_wind = nullptr;
    right_wind = nullptr;
    fat = 1.0f;
    nose.reset();
    nose_targets.reset();
    num_nose = 0;
    smell.reset();
    smell_targets.reset();
    num_smell = 0;
    left_ears.reset();
    left_ear_targets.reset();
    num_left_ears = 0;
    right_ears.reset();
    right_ear_targets.reset();
    num_right_ears = 0;
    voice.reset();
    voice_targets.reset();
    num_voice = 0;
    links_changed();
    brain.reset();
    ncount = 0;
}

void Beast::deallocate_design() {
    while (n_design) {
        NGlyph* following = static_cast<NGlyph*>(n_design->next);
        delete n_design;
        n_design = following;
    }
    while (c_design) {
        CGlyph* following = static_cast<CGlyph*>(c_design->next);
        delete c_design;
        c_design = following;
    }
    probe_nglyph = nullptr;
}

void Beast::deallocate(int deep) {
    deallocate_neurons();
    deallocate_design();
    bumper_length = 0.1f;
    if (deep) BoardO::deallocate(1);
}

void Beast::drop_neuron_refs() {
    for (int i = 0; i < num_optical; ++i) optical[i].np = nullptr;
    auto clear = [](std::unique_ptr<Neuron*[]>& refs, int n) {
        for (int i = 0; i < n && refs; ++i) refs[i] = nullptr;
    };
    clear(bumper, num_bumper);
    clear(probes, num_probes);
    clear(nose, num_nose);
    clear(smell, num_smell);
    clear(left_ears, num_left_ears);
    clear(right_ears, num_right_ears);
    clear(voice, num_voice);
    jaws = jaws_tired = taste = nullptr;
    left_motor = right_motor = nullptr;
    pain = hunger = nullptr;
    left_wind = right_wind = nullptr;
}

int Beast::class_type() {
    return 1;
}

int Beast::has_design() const {
    return n_design != nullptr || c_design != nullptr;
}

int Beast::needs_compile() const {
    return has_design() && ncount == 0;
}

std::int32_t Beast::nindex(const Neuron* np) const {
    if (np == nullptr) {
        std::fputs("\aBeast::nindex: Passed NULL neuron pointer\n", stderr);
        return 0;
    }
    // The position in the array is the index a linear search would find; std::less gives a
    // total order even for a pointer into some other array.
    const Neuron* first = brain.get();
    std::less<const Neuron*> before;
    if (first != nullptr && !before(np, first) && before(np, first + ncount)) {
        return static_cast<std::int32_t>(np - first);
    }
    std::fputs("\aBeast::nindex: Didn't find neuron?\n", stderr);
    return 0;
}

void Beast::reset_all_neurons() {
    for (std::int32_t i = 0; i < ncount; ++i) brain[i].reset_levels();
    links_changed();  // the learned weights are 0 again
}

NGlyph* Beast::find_nglyph(long id) {
    for (DGlyph* g = n_design; g; g = g->next) {
        if (g->serial == id) return static_cast<NGlyph*>(g);
    }
    return nullptr;
}
