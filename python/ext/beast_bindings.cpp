// vorlan.Beast, vorlan.Neurons and vorlan.Links: a beast of a scene or of a file, its fields,
// its design weights, and its brain as numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "arguments.h"
#include "bindings.h"
#include "model_access.h"
#include "nglyph/nglyph.h"
#include "platform/paths.h"

namespace pyvorlan {
namespace {

// Reads a beast file into a new Beast that the returned reference owns alone. The path is checked
// before the lock is taken, because path_arg may run a caller's __fspath__ method, and a plain
// std::mutex must not be locked again by the same thread.
BeastRef load_beast(py::handle path_obj) {
    const std::string path = path_arg(path_obj, "path");
    auto b = std::make_shared<Beast>();
    Lock lock(pyvorlan::model_mutex());
    // Declared after the lock, so it is also destroyed before the lock is released, on the
    // throwing paths too. The captured text then belongs to this call and not to another thread's
    // use of the model.
    StderrCapture capture;
    const int r = b->read_file(path.c_str(), 0);
    const std::string messages = capture.finish();
    // A file that does not open is told apart from one that opens but does not parse. In both
    // cases the half-filled beast dies with its shared_ptr and Python sees only the exception.
    if (r == FILE_CANNOT_OPEN)
        throw Error(with_messages(messages, "cannot open the beast file " + path));
    if (r != FILE_OK) throw Error(with_messages(messages, path + " is not a readable beast file"));
    pass_on(messages);
    // The empty scene pointer and the filled `own` mark a file's beast. compile_beast, save_beast
    // and neuron_array choose their behaviour by these two fields.
    return BeastRef{nullptr, b, b->identity};
}

/// Reverses a design list in place.
template <typename Glyph>
Glyph* reversed(Glyph* head) {
    // `out` is the head of the part already turned. A -> B -> C becomes C -> B -> A, an empty list
    // stays empty, and a second call restores the first order. No glyph is created or freed.
    Glyph* out = nullptr;
    while (head != nullptr) {
        // The successor must be fetched before head->next is overwritten, or the rest of the list
        // would be lost.
        auto* next = static_cast<Glyph*>(head->next);
        head->next = out;
        out = head;
        head = next;
    }
    return out;
}

// Writes the beast with both design lists turned round for the length of the write, then turns
// them back. The model lock is held throughout, so no other call that takes it meets the lists in
// the reversed order.
void save_beast(const BeastRef& r, py::handle path_obj) {
    const std::string path = path_arg(path_obj, "path");
    Lock lock(pyvorlan::model_mutex());
    // A beast file may be written over itself; a beast of a scene not over the scene's files.
    if (r.scene) refuse_overwriting_inputs(*r.scene, path);
    Beast& b = r.get();
    // The reader puts every glyph first, so the lists are written reversed to read back as
    // they stand (as vorlan-compile writes them).
    b.n_design = reversed(b.n_design);
    // The returned head must be stored back: the old head is now the last glyph, and a list still
    // entered there would seem to hold one glyph.
    b.c_design = reversed(b.c_design);
    StderrCapture capture;
    const int res = b.write_file(path.c_str(), 1);
    const std::string messages = capture.finish();
    // Turned back before the result is looked at, so a failed save that throws below still leaves
    // the design in its own order, and design_weights() keeps its meaning.
    b.n_design = reversed(b.n_design);
    b.c_design = reversed(b.c_design);
    if (res != FILE_OK)
        throw Error(with_messages(
            messages, "cannot save the beast to " + path + ": " + paths::last_save_error()));
    pass_on(messages);
}

/// Every range end of every net: (the net's `from` end, then its `to` ends) for each net of
/// the design from the head of its list.
std::vector<CRange*> design_ranges(Beast& b) {
    // The pointers lead into the design's own nets, so they serve for reading and for storing, and
    // hold only while the design is unchanged. Callers use them up under one lock. A net with one
    // `to` end and a net with two give 2 + 3 = 5 ranges.
    std::vector<CRange*> out;
    for (DGlyph* g = b.c_design; g != nullptr; g = g->next) {
        // The list is linked through the base type DGlyph, so the cast relies on c_design holding
        // only CGlyph objects.
        auto* c = static_cast<CGlyph*>(g);
        out.push_back(&c->from.range);
        for (CConn* t = c->to; t != nullptr; t = t->next) out.push_back(&t->range);
    }
    return out;
}

// Must equal the number of pointers listed in range_weight. The array length in design_weights and
// set_design_weights is the number of ranges times this, e.g. 5 ranges make 30 weights.
constexpr int weights_per_range = 6;

// Gives the address of weight `k`, which must be from 0 to 5. Reader and writer both go through
// this table, so its order is the order of the Python array. The range's learning and forgetting
// rates are not part of it.
float* range_weight(CRange& r, int k) {
    float* w[weights_per_range] = {&r.xsw, &r.xew, &r.ysw, &r.yew, &r.zsw, &r.zew};
    return w[k];
}

// Copies the weights out, so later changes to the array do not reach the design. Widening float to
// double is exact, and storing the same array back gives the same weights.
py::array_t<double> design_weights(const BeastRef& r) {
    Lock lock(pyvorlan::model_mutex());
    const std::vector<CRange*> ranges = design_ranges(r.get());
    py::array_t<double> a(static_cast<py::ssize_t>(ranges.size() * weights_per_range));
    double* out = a.mutable_data();
    for (CRange* range : ranges)
        for (int k = 0; k < weights_per_range; ++k) *out++ = *range_weight(*range, k);
    return a;
}

// Stores weights by the same walk as design_weights, so entry i means the same weight in both. For
// example, entry 8 is ysw of the second range: 8 = 1 * 6 + 2.
void set_design_weights(const BeastRef& r, py::handle values) {
    Lock lock(pyvorlan::model_mutex());
    const std::vector<CRange*> ranges = design_ranges(r.for_change());
    // The whole array is checked for length, type and finite 32-bit values before the first store,
    // so a refused array leaves the design as it was. It also makes the narrowing cast below stay
    // finite.
    const std::vector<double> v =
        array_arg(values, ranges.size() * weights_per_range, "design weights", false);
    std::size_t i = 0;
    for (CRange* range : ranges)
        for (int k = 0; k < weights_per_range; ++k)
            *range_weight(*range, k) = static_cast<float>(v[i++]);
}

// Rebuilds the brain from the design, which is how weights from set_design_weights take effect.
// Neuron arrays fetched earlier from a file's beast are copies, so they keep the old brain's
// values.
void compile_beast(const BeastRef& r) {
    if (!r.own)
        throw Error(
            "only a beast file (vorlan.Beast(path)) is compiled: a beast of a running "
            "scene keeps its brain");
    Lock lock(pyvorlan::model_mutex());
    StderrCapture capture;
    const int res = r.own->compile_design();
    const std::string messages = capture.finish();
    if (res != Beast::COMPILE_OK)
        throw Error(with_messages(messages, "the design does not compile"));
    pass_on(messages);
}

/// A float or double field of the beast.
template <typename T, typename Owner>
void beast_field(py::class_<BeastRef>& cls, const char* name, T Owner::*field, const char* doc) {
    // The owner type is a template parameter of its own because a pointer to an inherited member
    // has the base class's type, not Beast's. Both lambdas keep the `name` or field pointer by
    // value, so `name` must be a string that lives on, such as a literal.
    cls.def_property(
        name,
        [field](const BeastRef& r) {
            Lock lock(pyvorlan::model_mutex());
            return static_cast<double>(r.get().*field);
        },
        [field, name](const BeastRef& r, py::handle v) {
            // Converted and checked before the lock is taken, since the conversion may run Python
            // code. The field's type picks the check: 1e39 is refused for a float field, where it
            // would become infinite, but accepted for a double one.
            const T value = std::is_same_v<T, float> ? static_cast<T>(float_arg(v, name))
                                                     : static_cast<T>(number_arg(v, name));
            Lock lock(pyvorlan::model_mutex());
            r.for_change().*field = value;
        },
        doc);
}

// Turns the probe pointers into neuron indices by their distance from the start of the brain.
// Empty slots are left out, so the array may be shorter than num_probes: probes at neuron 4, none,
// and neuron 0 give [4, 0].
py::array_t<std::int32_t> probe_indices(const BeastRef& r) {
    Lock lock(pyvorlan::model_mutex());
    const Beast& b = r.get();
    std::vector<std::int32_t> idx;
    for (int i = 0; i < b.num_probes; ++i)
        if (b.probes[i] != nullptr)
            idx.push_back(static_cast<std::int32_t>(b.probes[i] - b.brain.get()));
    py::array_t<std::int32_t> a(static_cast<py::ssize_t>(idx.size()));
    std::copy(idx.begin(), idx.end(), a.mutable_data());
    return a;
}

// Neurons and links ------------------------------------------------------------------------

struct Neurons {
    // A copy of the reference, which shares the beast and holds no neuron data. Each property
    // looks the brain up again when it is asked.
    BeastRef beast;
};
struct Links {
    BeastRef beast;
};

/// Neuron field `field` over the brain: a read-only view into the live brain of a scene's
/// beast (kept valid by the scene), a copy for a beast file.
template <typename T>
py::array neuron_array(const BeastRef& r, T Neuron::*field) {
    Lock lock(pyvorlan::model_mutex());
    Beast& b = r.get();
    const auto n = static_cast<py::ssize_t>(b.ncount);
    // A file's beast is copied because it has no scene to keep a view alive and compile() may
    // rebuild its brain. An empty brain also goes this way, as the view below takes the address of
    // neuron 0.
    if (r.own || n == 0) {
        py::array_t<T> a(n);
        T* out = a.mutable_data();
        for (py::ssize_t i = 0; i < n; ++i) out[i] = b.brain[i].*field;
        return a;
    }
    // The capsule holds the scene, and the scene every beast that ever was in it.
    auto* keep = new std::shared_ptr<SceneCore>(r.scene);
    // The shared_ptr sits on the heap so that it lives as long as the capsule. numpy holds the
    // capsule as the array's base and drops it with the last view, which then releases this hold
    // on the scene.
    py::capsule owner(keep, [](void* p) { delete static_cast<std::shared_ptr<SceneCore>*>(p); });
    // The stride is the size of a whole Neuron, so entry i lies i neurons after the first one's
    // field and no data is copied. Passing the capsule as base is what stops pybind11 from making
    // a copy.
    py::array_t<T> a({n}, {static_cast<py::ssize_t>(sizeof(Neuron))}, &(b.brain[0].*field), owner);
    // Writing through the view would bypass the length, finiteness and 0-or-1 checks of
    // set_neuron_array, so numpy is told to refuse it.
    a.attr("setflags")(py::arg("write") = false);
    return a;
}

// Replaces one field in the whole brain. Checks come first and the storing loop last, so a refused
// array changes no neuron.
template <typename T>
void set_neuron_array(const BeastRef& r, T Neuron::*field, py::handle values, const char* name) {
    constexpr bool integral = std::is_integral_v<T>;
    Lock lock(pyvorlan::model_mutex());
    Beast& b = r.for_change();
    const std::vector<double> v =
        array_arg(values, static_cast<std::size_t>(b.ncount), name, integral);
    // Integer fields are flags here. Without this test a value such as 65536 would not fit an
    // int16 and the cast below would store something else. A bool array passes, as True arrives as
    // 1.0.
    if constexpr (integral) {
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0.0 && v[i] != 1.0)
                throw py::value_error(std::string(name) + ": entry " + std::to_string(i) +
                                      " is neither 0 nor 1");
    }
    for (std::int32_t i = 0; i < b.ncount; ++i) b.brain[i].*field = static_cast<T>(v[i]);
}

// Ties one Neuron field to a Python property: reading goes through neuron_array, assigning through
// set_neuron_array. The setter keeps the `name` pointer for its error messages, so `name` must
// outlive the class.
template <typename T>
void neuron_field(py::class_<Neurons>& cls, const char* name, T Neuron::*field, const char* doc) {
    cls.def_property(
        name, [field](const Neurons& n) { return neuron_array(n.beast, field); },
        [field, name](const Neurons& n, py::handle v) {
            set_neuron_array(n.beast, field, v, name);
        },
        doc);
}

// Takes no lock, as its callers already hold the model mutex, which cannot be taken twice. Neurons
// with 2, 0 and 3 links count as 5.
std::size_t link_count(const Beast& b) {
    std::size_t n = 0;
    for (std::int32_t i = 0; i < b.ncount; ++i) n += static_cast<std::size_t>(b.brain[i].nstims);
    return n;
}

/// One value of every link, in the brain's order (source neuron, then its links).
template <typename T, typename Get>
py::array_t<T> link_array(const BeastRef& r, Get get) {
    // `get` runs under this lock and must not take it again. It receives the beast, the source
    // neuron's index and the link.
    Lock lock(pyvorlan::model_mutex());
    const Beast& b = r.get();
    py::array_t<T> a(static_cast<py::ssize_t>(link_count(b)));
    // The array was sized from nstims while the loop below walks the links themselves, so the two
    // must agree. The walk is the same as in set_links, which makes entry k the same link when
    // read and when assigned.
    T* out = a.mutable_data();
    for (std::int32_t i = 0; i < b.ncount; ++i)
        for (const Stim& st : b.brain[i]) *out++ = get(b, i, st);
    return a;
}

// The values index the `names` table in set_links, so both must keep the same order.
enum class LinkValue { weight, learn_rate, forget_rate };

// Stores one value per link in two passes, the first only checking and the second only writing. A
// rate is judged and stored together with the link's other rate, because the forgetting factor
// depends on both.
void set_links(const BeastRef& r, py::handle values, LinkValue which) {
    static const char* const names[] = {"weight", "learn_rate", "forget_rate"};
    const char* name = names[static_cast<int>(which)];
    Lock lock(pyvorlan::model_mutex());
    Beast& b = r.for_change();
    const std::vector<double> v = array_arg(values, link_count(b), name, false);
    // Checked whole before anything changes: a refused array leaves the brain as it was.
    std::size_t k = 0;
    for (std::int32_t i = 0; i < b.ncount; ++i) {
        for (const Stim& st : b.brain[i]) {
            const auto x = static_cast<float>(v[k]);
            const float learn = which == LinkValue::learn_rate ? x : st.learn_rate;
            float forget = which == LinkValue::forget_rate ? x : st.forget_rate;
            // Zero would be a divisor in the factor below. With a learning rate of 1 it is taken
            // as 10000, which gives 1 - 1/10000 = 0.9999.
            if (forget == 0.0f) forget = 10000.0f;  // as a beast file's "connect" line
            // Two finite rates can still give a factor too large for a float: learning 0.5 with
            // forgetting 1e-40 gives about -5e39, which becomes infinite and is refused. Weights
            // do not enter the factor and skip the test.
            if (which != LinkValue::weight &&
                !std::isfinite(static_cast<float>(1.0 - double(learn) / double(forget))))
                throw py::value_error(std::string(name) + ": entry " + std::to_string(k) +
                                      " gives a forgetting factor that is not finite");
            // Counts every link, for weights as well, so that v[k] stays in step with the walk and
            // the message names the right entry.
            ++k;
        }
    }
    // The second pass starts again at the first link and must walk in the same order as the check
    // did.
    k = 0;
    for (std::int32_t i = 0; i < b.ncount; ++i) {
        Neuron& n = b.brain[i];
        for (Stim& st : n) {
            const auto x = static_cast<float>(v[k++]);
            // A weight stands alone, so the link's rates are left as they are.
            if (which == LinkValue::weight) {
                st.w = x;
                continue;
            }
            const float learn = which == LinkValue::learn_rate ? x : st.learn_rate;
            const float forget = which == LinkValue::forget_rate ? x : st.forget_rate;
            // Both rates go in together, one new and one as stored, with the same replacement of
            // zero that the check used. The values stored are therefore the ones that were
            // checked.
            st.set_rates(learn, forget == 0.0f ? 10000.0f : forget);
        }
        // Done after the neuron's last link, when all its learning rates are final. Forgetting
        // rates do not decide whether a neuron learns, so they need no such step.
        if (which == LinkValue::learn_rate) n.set_has_learn();
    }
    // Called once after the last store, for weights as well as rates, so that what the beast
    // derives from its links is brought up to date with the finished brain.
    b.links_changed();
}

// Begins with a space because it is appended to each neuron field's own sentence.
const char* const neuron_view_note =
    " For a beast of a scene the array is a read-only view into its live brain: it shows every "
    "change at once (after step(), after a setter) and stays valid after the beast dies (it "
    "then keeps the last state). For a beast file it is a copy. Assign a whole array (float, "
    "one entry per neuron, finite) to change the brain; that is checked before it is stored.";

}  // namespace

// Registers the three Python classes. Helpers such as design_weights lock the model themselves and
// are bound directly, while lambdas that read the beast take the lock in their own body.
// `identity` is stored in the reference itself and needs none.
void bind_beast(py::module_& m) {
    py::class_<BeastRef> beast(m, "Beast",
                               "A beast: one of a scene (scene.beasts) or a beast file "
                               "(vorlan.Beast(path)) with its design.");
    beast
        .def(py::init(&load_beast), py::arg("path"),
             "Beast(path)\n\nReads a beast file with its brain and design. Raises vorlan.Error "
             "with the reader's message for a missing or bad file.")
        .def_property_readonly(
            "alive",
            [](const BeastRef& r) {
                Lock lock(pyvorlan::model_mutex());
                // Both conditions count: a beast that has left the scene is not alive whatever its
                // health says.
                return r.in_scene() && r.get().dammage > 0.0f;
            },
            "True while the beast lives (its health, dammage, above 0) and is in its scene.")
        .def_property_readonly(
            "in_scene",
            [](const BeastRef& r) {
                Lock lock(pyvorlan::model_mutex());
                return r.in_scene();
            },
            "False once a dead beast has left its scene (it can then be read, not changed).")
        .def_property_readonly(
            "identity", [](const BeastRef& r) { return r.identity; },
            "A number no other object of this process gets.")
        .def_property_readonly(
            "neuron_count",
            [](const BeastRef& r) {
                Lock lock(pyvorlan::model_mutex());
                return r.get().ncount;
            },
            "Number of neurons in the brain.")
        .def_property_readonly(
            "neurons", [](const BeastRef& r) { return Neurons{r}; },
            "The brain's neurons as numpy arrays over the neuron index (see vorlan.Neurons).")
        .def_property_readonly(
            "links", [](const BeastRef& r) { return Links{r}; },
            "The brain's links as numpy arrays over the link index (see vorlan.Links).")
        .def_property_readonly("probes", &probe_indices,
                               "Indices of the probe neurons (int32 array, a copy).")
        .def("save", &save_beast, py::arg("path"),
             "save(path)\n\nWrites the beast file (body drawing embedded, brain and design) so "
             "that it reads back with its design in the same order. The file appears only when "
             "complete. Raises vorlan.Error when it cannot be written.")
        .def("design_weights", &design_weights,
             "design_weights() -> numpy float64 array\n\nThe weights of every range end of every "
             "net of the design: for each net from the head of the design list, its from end "
             "then its to ends, six values each (x start, x end, y start, y end, z start, z "
             "end).")
        .def("set_design_weights", &set_design_weights, py::arg("weights"),
             "set_design_weights(weights)\n\nStores weights in the order design_weights() gives "
             "them (a one-dimensional array of exactly that length, finite 32-bit numbers). The "
             "brain changes only when the design is compiled (compile()).")
        .def("compile", &compile_beast,
             "compile()\n\nCompiles the design into the brain with the program's compiler (a "
             "beast file only). Raises vorlan.Error with the compiler's messages when it fails.")
        .def("__repr__", [](const BeastRef& r) {
            Lock lock(pyvorlan::model_mutex());
            const Beast& b = r.get();
            // std::to_string writes six decimals, so a beast at x 1.5 shows as 1.500000.
            return "<vorlan.Beast " + std::to_string(b.ncount) + " neurons at (" +
                   std::to_string(b.x) + ", " + std::to_string(b.y) + ")>";
        });
    // The template takes each field's type from the member pointer, which decides whether the
    // setter checks for a float or a double.
    beast_field(beast, "x", &Beast::x, "Position, world units (float32; finite to set).");
    beast_field(beast, "y", &Beast::y, "Position, world units (float32; finite to set).");
    beast_field(beast, "heading", &Beast::heading, "Heading, radians (finite to set).");
    // The setter asks only for a finite number. The range in the text describes the model's values
    // and is not applied to what is assigned.
    beast_field(beast, "fat", &Beast::fat, "Energy store, 0 starved to 1 full (float32).");
    beast_field(beast, "dammage", &Beast::dammage,
                "Health: 1 intact, dead at 0 or below (float32).");
    beast_field(beast, "jaw_fatigue", &Beast::jaw_fatigue, "Jaw fatigue (float32).");

    py::class_<Neurons> neurons(m, "Neurons",
                                "A brain's neurons: one numpy array per field over the neuron "
                                "index.");
    neurons.def(
        "__len__",
        [](const Neurons& n) {
            Lock lock(pyvorlan::model_mutex());
            return n.beast.get().ncount;
        },
        "The number of neurons.");
    // A std::string, because two C strings cannot be joined with +. The joined texts below are
    // temporaries, which is enough since pybind11 copies the documentation while the property is
    // defined.
    const std::string note = neuron_view_note;
    neuron_field(neurons, "stimin", &Neuron::stimin,
                 ("Input level (float32) after the tick's cycle relaxed it." + note).c_str());
    neuron_field(neurons, "charge", &Neuron::charge,
                 ("Charge, the firing variable (float32)." + note).c_str());
    // An int16 field, so T is integral: assigning takes int or bool arrays of 0 and 1 and refuses
    // float arrays.
    neuron_field(
        neurons, "fired", &Neuron::fired,
        ("1 when the neuron fired in the last cycle (int16; set with 0 or 1)." + note).c_str());
    neuron_field(neurons, "stimin_leak", &Neuron::stimin_leak,
                 ("Fraction of the gap to stimin_seek closed per cycle (float32)." + note).c_str());
    neuron_field(neurons, "stimin_seek", &Neuron::stimin_seek,
                 ("Resting level of the input (float32)." + note).c_str());
    neuron_field(neurons, "charge_sustain", &Neuron::charge_sustain,
                 ("Factor applied to the charge every cycle (float32)." + note).c_str());
    neuron_field(neurons, "input", &Neuron::input,
                 ("What the neuron received in the last tick (spikes and senses) before it "
                  "integrated (float32)." +
                  note)
                     .c_str());

    py::class_<Links> links(m, "Links",
                            "A brain's links (stims) in the brain's order: source neuron, then "
                            "its links. Every array is a copy (each neuron keeps its links in a "
                            "block of its own); assigning a whole array stores it into the brain "
                            "and its passes at once.");
    links.def(
        "__len__",
        [](const Links& l) {
            Lock lock(pyvorlan::model_mutex());
            // link_count does not lock, so the lock is taken here around both the lookup of the
            // beast and the count.
            return link_count(l.beast.get());
        },
        "The number of links.");
    // Source and target have no setters: Python can change a link's weight and rates but not which
    // neurons it joins.
    links.def_property_readonly(
        "source",
        [](const Links& l) {
            return link_array<std::int32_t>(
                l.beast, [](const Beast&, std::int32_t i, const Stim&) { return i; });
        },
        "Source neuron index of each link (int32, a copy).");
    links.def_property_readonly(
        "target",
        [](const Links& l) {
            return link_array<std::int32_t>(l.beast, [](const Beast& b, std::int32_t,
                                                        const Stim& st) {
                // A missing target is tested first, as the distance from a null pointer to the
                // brain is no index. A link to the first neuron gives 0, so -1 cannot be mistaken
                // for a neuron.
                return st.ptr == nullptr ? -1 : static_cast<std::int32_t>(st.ptr - b.brain.get());
            });
        },
        "Target neuron index of each link, -1 for a link without target (int32, a copy).");
    links.def_property(
        "weight",
        [](const Links& l) {
            return link_array<float>(
                l.beast, [](const Beast&, std::int32_t, const Stim& st) { return st.w; });
        },
        [](const Links& l, py::handle v) { set_links(l.beast, v, LinkValue::weight); },
        "Weight of each link (float32, a copy). Assign an array of one finite number per link "
        "to set them, as a beast file's connect lines would.");
    links.def_property(
        "learn_rate",
        [](const Links& l) {
            return link_array<float>(
                l.beast, [](const Beast&, std::int32_t, const Stim& st) { return st.learn_rate; });
        },
        [](const Links& l, py::handle v) { set_links(l.beast, v, LinkValue::learn_rate); },
        "Learning rate of each link, -1 for a fixed link (float32, a copy). Assigning sets the "
        "rates (and which neurons learn) as a beast file's connect lines would.");
    links.def_property(
        "forget_rate",
        [](const Links& l) {
            return link_array<float>(
                l.beast, [](const Beast&, std::int32_t, const Stim& st) { return st.forget_rate; });
        },
        [](const Links& l, py::handle v) { set_links(l.beast, v, LinkValue::forget_rate); },
        "Forgetting rate of each link (float32, a copy; 0 is taken as 10000, as in a file).");
}

}  // namespace pyvorlan
