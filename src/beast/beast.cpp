// Beast: construction, release and the brain queries.
#include "beast/beast.h"

#include <cstring>
#include <functional>
#include <utility>

#include "beast/organs.h"

// Sets up and tears down a beast, swaps or copies its state, and answers small queries about its
// brain and design. The organ bindings are plain pointers into the `brain` array, so releasing,
// swapping and dropping them follow that array's lifetime. The scalar and target organs are
// reached through tables of member pointers, which lets one loop serve each kind. Teardown runs
// through `deallocate`, which empties the brain first and then the design.
Beast::Beast() {
    dammage = 1.0f;
}

Beast::~Beast() {
    deallocate(0);
}

// Can be called again on an emptied beast: the pointers are null and the counts 0 by then. The
// energy store is refilled, but `jaw_fatigue` keeps its value.
void Beast::deallocate_neurons() {
    // The bindings go first: none may outlive the brain they point into.
    optical.reset();
    num_optical = 0;
    bumper.reset();
    num_bumper = 0;
    probes.reset();
    num_probes = 0;
    for (const ScalarOrgan& organ : scalar_organs) this->*organ.ref = nullptr;
    fat = 1.0f;
    for (const TargetOrgan& organ : target_organs) {
        (this->*organ.refs).reset();
        (this->*organ.targets).reset();
        this->*organ.num = 0;
    }
    // `links()` checks its copy by the array's address and count alone, and a later brain could
    // match both, so the copy is dropped explicitly.
    links_changed();
    brain.reset();
    ncount = 0;
}

void Beast::deallocate_design() {
    while (n_design) {
        // `next` has to be read before the delete, since it lives inside the glyph being
        // destroyed.
        NGlyph* following = static_cast<NGlyph*>(n_design->next);
        delete n_design;
        n_design = following;
    }
    while (c_design) {
        CGlyph* following = static_cast<CGlyph*>(c_design->next);
        delete c_design;
        c_design = following;
    }
    // This pointer owns nothing and may refer to a group just deleted.
    probe_nglyph = nullptr;
}

void Beast::deallocate(int deep) {
    deallocate_neurons();
    deallocate_design();
    // An emptied beast gets 0.1, whereas a newly constructed one starts at 0.5.
    bumper_length = 0.1f;
    if (deep) BoardO::deallocate(1);
}

void Beast::drop_neuron_refs() {
    for (int i = 0; i < num_optical; ++i) optical[i].np = nullptr;
    auto clear = [](std::unique_ptr<Neuron*[]>& refs, int n) {
        // Testing `refs` tolerates a count whose array is absent.
        for (int i = 0; i < n && refs; ++i) refs[i] = nullptr;
    };
    clear(bumper, num_bumper);
    clear(probes, num_probes);
    for (const TargetOrgan& organ : target_organs) clear(this->*organ.refs, this->*organ.num);
    for (const ScalarOrgan& organ : scalar_organs) this->*organ.ref = nullptr;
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
    // The range is half open: with `ncount` 10, `first + 9` gives 9 and `first + 10` is rejected.
    // A result of 0 may mean the first neuron or a failure.
    if (first != nullptr && !before(np, first) && before(np, first + ncount)) {
        return static_cast<std::int32_t>(np - first);
    }
    std::fputs("\aBeast::nindex: Didn't find neuron?\n", stderr);
    return 0;
}

void Beast::prefetch_object() const {
    __builtin_prefetch(&next);
    __builtin_prefetch(&dammage);
    __builtin_prefetch(&brain);
    __builtin_prefetch(&ncount);
    // The links' bookkeeping spans a few lines.
    const char* p = reinterpret_cast<const char*>(&links_);
    // One request per 64 bytes: a size of 200 would touch offsets 0, 64, 128 and 192.
    for (std::size_t k = 0; k < sizeof links_; k += 64) __builtin_prefetch(p + k);
}

void Beast::prefetch_brain(BrainLinks::Pass pass) const {
    // The negated test also turns away a NaN; `fire` and `learn` skip such beasts too.
    if (!(dammage > 0.0f)) return;
    if (brain) prefetch_neurons(brain.get(), ncount);
    links_.prefetch(pass);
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

void Beast::swap_contents(Beast& other) noexcept {
    using std::swap;
    // The body as a board object.
    swap(from_file, other.from_file);
    swap(x, other.x);
    swap(y, other.y);
    swap(radi, other.radi);
    swap(can_collide, other.can_collide);
    swap(hide_it, other.hide_it);
    swap(dammage, other.dammage);
    swap(armor, other.armor);
    swap(heading, other.heading);
    swap(default_color, other.default_color);
    glyph.swap(other.glyph);
    swap(display_class, other.display_class);
    // The brain, and the organs' bindings into it, which move with it.
    swap(brain, other.brain);
    swap(ncount, other.ncount);
    swap(num_optical, other.num_optical);
    swap(optical, other.optical);
    swap(num_bumper, other.num_bumper);
    swap(bumper_angle, other.bumper_angle);
    swap(bumper_length, other.bumper_length);
    swap(bumper, other.bumper);
    swap(probes, other.probes);
    swap(num_probes, other.num_probes);
    swap(jaw_fatigue, other.jaw_fatigue);
    swap(fat, other.fat);
    for (const ScalarOrgan& organ : scalar_organs) swap(this->*organ.ref, other.*organ.ref);
    for (const TargetOrgan& organ : target_organs) {
        // Count, references and targets must change hands together, because loops over the arrays
        // trust the count.
        swap(this->*organ.num, other.*organ.num);
        swap(this->*organ.refs, other.*organ.refs);
        swap(this->*organ.targets, other.*organ.targets);
    }
    // The design.
    swap(n_design, other.n_design);
    swap(c_design, other.c_design);
    swap(probe_nglyph, other.probe_nglyph);
    swap(near_, other.near_);
}

void Beast::start_like(const Beast& other) {
    // `sizeof` covers the whole name only while `from_file` is an array member.
    std::memcpy(from_file, other.from_file, sizeof from_file);
    x = other.x;
    y = other.y;
    radi = other.radi;
    can_collide = other.can_collide;
    hide_it = other.hide_it;
    dammage = other.dammage;
    armor = other.armor;
    heading = other.heading;
    default_color = other.default_color;
    display_class = other.display_class;
    // `bumper_length` and `fat` are left out because `deallocate` resets both.
    bumper_angle = other.bumper_angle;
    jaw_fatigue = other.jaw_fatigue;
}
