// The vorlan._vorlan extension: scenes, beasts and brains of the model as Python objects and
// numpy arrays. It calls what vorlan-sim calls (the scene reader, the one step function, the
// run-state writer, the trace and the recorder) and adds no model code of its own.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "boardo/vector.h"
#include "model_access.h"
#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "scena/sim.h"
#include "tools/recorder.h"
#include "tools/sim_save.h"

namespace py = pybind11;
using pyvorlan::BeastRef;
using pyvorlan::Error;
using pyvorlan::SceneCore;
using pyvorlan::StderrCapture;

namespace {

using Lock = std::lock_guard<std::mutex>;

// Arguments -------------------------------------------------------------------------------

/// A path argument: a str or an os.PathLike naming one, not empty, without NUL characters.
std::string path_arg(py::handle v, const char* what) {
    py::object p;
    try {
        p = py::module_::import("os").attr("fspath")(v);
    } catch (py::error_already_set&) {
        throw py::value_error(std::string(what) + " must be a path (str or os.PathLike)");
    }
    if (!py::isinstance<py::str>(p))
        throw py::value_error(std::string(what) + " must be a path given as text, not bytes");
    std::string s = p.cast<std::string>();
    if (s.empty()) throw py::value_error(std::string(what) + " is empty");
    if (s.find('\0') != std::string::npos)
        throw py::value_error(std::string(what) + " holds a NUL character");
    return s;
}

/// A whole number (int or numpy integer; not a float, not a bool) from `low` to `high`.
long long int_arg(py::handle v, const char* what, long long low, long long high) {
    if (py::isinstance<py::bool_>(v) || PyIndex_Check(v.ptr()) == 0)
        throw py::value_error(std::string(what) + " must be a whole number");
    long long n = 0;
    try {
        n = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr())).cast<long long>();
    } catch (py::error_already_set&) {
        throw py::value_error(std::string(what) + " is out of range");
    } catch (py::cast_error&) {
        throw py::value_error(std::string(what) + " is out of range");
    }
    if (n < low || n > high)
        throw py::value_error(std::string(what) + " must be from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not " + std::to_string(n));
    return n;
}

/// A finite real number (int, float or a numpy scalar).
double number_arg(py::handle v, const char* what) {
    if (py::isinstance<py::str>(v) || py::isinstance<py::bytes>(v) || v.is_none())
        throw py::value_error(std::string(what) + " must be a number");
    double d = 0.0;
    try {
        d = py::float_(py::reinterpret_borrow<py::object>(v)).cast<double>();
    } catch (py::error_already_set&) {
        throw py::value_error(std::string(what) + " must be a number");
    }
    if (!std::isfinite(d)) throw py::value_error(std::string(what) + " must be finite");
    return d;
}

/// A finite number stored as a 32-bit float (it must stay finite there too).
float float_arg(py::handle v, const char* what) {
    const double d = number_arg(v, what);
    const auto f = static_cast<float>(d);
    if (!std::isfinite(f)) throw py::value_error(std::string(what) + " is beyond a 32-bit float");
    return f;
}

/// A one-dimensional numeric array of exactly `n` entries, as doubles. `integral` asks for
/// whole numbers (int or bool dtypes).
std::vector<double> array_arg(py::handle v, std::size_t n, const char* what, bool integral) {
    py::array a = py::array::ensure(v);
    if (!a) throw py::value_error(std::string(what) + " must be an array of numbers");
    const char kind = a.dtype().kind();
    const bool ok = integral ? (kind == 'i' || kind == 'u' || kind == 'b')
                             : (kind == 'f' || kind == 'i' || kind == 'u');
    if (!ok)
        throw py::value_error(std::string(what) + ": an array of dtype " +
                              py::str(a.dtype()).cast<std::string>() + " is not accepted (" +
                              (integral ? "whole numbers" : "real numbers") + " are)");
    if (a.ndim() != 1 || static_cast<std::size_t>(a.size()) != n)
        throw py::value_error(std::string(what) + " must be a one-dimensional array of " +
                              std::to_string(n) + " entries, not of shape " +
                              py::str(py::tuple(a.attr("shape"))).cast<std::string>());
    const auto d = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a);
    std::vector<double> out(d.data(), d.data() + n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(out[i]) || (!integral && !std::isfinite(static_cast<float>(out[i]))))
            throw py::value_error(std::string(what) + ": entry " + std::to_string(i) +
                                  " is not a finite 32-bit number");
    }
    return out;
}

/// Device and inode of an existing file named as the program names files.
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& name) {
    const std::optional<std::string> host = paths::resolve_existing(name);
    struct stat st;
    if (!host || stat(host->c_str(), &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

/// What the model wrote to the error stream, trimmed, before `what`.
std::string with_messages(const std::string& messages, const std::string& what) {
    std::string m;
    for (const char ch : messages)
        if (ch != '\a') m += ch;  // the bell the console messages ring
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m.empty() ? what : m + "\n" + what;
}

/// Passes on what a call that succeeded wrote to the error stream (warnings).
void pass_on(const std::string& messages) {
    if (!messages.empty()) std::fputs(messages.c_str(), stderr);
}

// Scenes -----------------------------------------------------------------------------------

struct Scene {
    std::shared_ptr<SceneCore> core;
};

Scene load_scene(py::handle path_obj, py::handle threads_obj, py::handle random_obj) {
    const std::string path = path_arg(path_obj, "path");
    const int threads =
        threads_obj.is_none() ? 0 : static_cast<int>(int_arg(threads_obj, "threads", 1, 1024));
    std::optional<std::uint32_t> random;
    if (!random_obj.is_none())
        random = static_cast<std::uint32_t>(int_arg(random_obj, "random_state", 0, 4294967295LL));

    Lock lock(pyvorlan::model_mutex());
    // As vorlan-sim: making the scene draws the wind, so the random source is set first.
    set_random_state(random.value_or(random_start_state));
    Scene s{std::make_shared<SceneCore>()};
    SceneCore& c = *s.core;
    c.path = path;
    StderrCapture capture;
    const int r = c.sc->read_file(path.c_str());
    const std::string messages = capture.finish();
    if (r == FILE_CANNOT_OPEN)
        throw Error(with_messages(messages, "cannot open the scene file " + path));
    if (r != FILE_OK)
        throw Error(with_messages(messages, path + " is not a readable scenario file"));
    pass_on(messages);
    c.show_sight = c.sc->dispflags.show_sight;
    c.sc->dispflags.show_sight = 0;
    c.sc->set_threads(threads > 0 ? threads : usable_cores());
    if (!random)
        sim::resume_random(*c.sc);
    else if (c.sc->saved_run.random)
        set_random_state(*random);
    c.tick = sim::first_tick(*c.sc);
    c.sc->check_all_beasts_in_bounds();  // as a run starts
    c.random = random_state();
    return s;
}

/// Runs `n` ticks of the scene without the interpreter lock, a chunk at a time so that an
/// interrupt (Ctrl-C) is seen between chunks; the ticks done so far count.
void step_scene(Scene& s, py::handle n_obj) {
    const std::shared_ptr<SceneCore> core = s.core;
    const long long n = int_arg(n_obj, "n", 0, LONG_MAX - core->tick);
    constexpr long long chunk = 500;
    for (long long done = 0; done < n;) {
        const long long now = std::min(chunk, n - done);
        {
            py::gil_scoped_release release;
            Lock lock(pyvorlan::model_mutex());
            set_random_state(core->random);
            for (long long i = 0; i < now; ++i) sim::step(*core->sc, core->can);
            core->random = random_state();
            core->tick += static_cast<long>(now);
        }
        done += now;
        if (done < n && PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
}

void save_scene(const Scene& s, py::handle path_obj) {
    const std::string path = path_arg(path_obj, "path");
    SceneCore& c = *s.core;
    Lock lock(pyvorlan::model_mutex());
    const auto target = file_identity(path);
    if (target && target == file_identity(c.path))
        throw Error("saving to " + path + " would overwrite the scene file it was read from");
    // The run-state lines hold the random source: it is this scene's for the moment.
    set_random_state(c.random);
    const int running_sight = c.sc->dispflags.show_sight;
    c.sc->dispflags.show_sight = c.show_sight;
    StderrCapture capture;
    const int r = c.sc->write_run_file(path.c_str(), c.tick);
    const std::string messages = capture.finish();
    c.sc->dispflags.show_sight = running_sight;
    if (r != FILE_OK)
        throw Error(with_messages(
            messages, "cannot save the scene to " + path + ": " + paths::last_save_error()));
    pass_on(messages);
}

py::list scene_beasts(const Scene& s) {
    Lock lock(pyvorlan::model_mutex());
    py::list out;
    for (Beast* b = s.core->sc->beasts; b != nullptr; b = next_beast(b))
        out.append(BeastRef{s.core, nullptr, b->identity});
    return out;
}

/// A board object as it stands (a copy).
struct BoardObject {
    float x, y, radi;
    double heading;
    int color;
    bool can_collide;
};

py::list scene_objects(const Scene& s) {
    Lock lock(pyvorlan::model_mutex());
    py::list out;
    for (const BoardO* o = s.core->sc->boardos; o != nullptr; o = o->next)
        out.append(
            BoardObject{o->x, o->y, o->radi, o->heading, o->default_color, o->can_collide != 0});
    return out;
}

struct ParticleRow {
    float x, y, value;
};

py::array particles(const LinkFloat* head) {
    std::vector<ParticleRow> rows;
    for (const LinkFloat* p = head; p != nullptr; p = p->next) rows.push_back({p->x, p->y, p->v});
    py::array_t<ParticleRow> a(static_cast<py::ssize_t>(rows.size()));
    auto* out = static_cast<ParticleRow*>(a.mutable_data());
    for (std::size_t i = 0; i < rows.size(); ++i) out[i] = rows[i];
    return a;
}

/// A stream that collects what is written into a string.
class MemStream {
  public:
    MemStream() : fp_(open_memstream(&buf_, &size_)) {
        if (fp_ == nullptr) throw std::bad_alloc();
    }
    ~MemStream() {
        if (fp_ != nullptr) std::fclose(fp_);
        std::free(buf_);
    }
    MemStream(const MemStream&) = delete;
    MemStream& operator=(const MemStream&) = delete;
    FILE* get() const { return fp_; }
    std::string text() {
        std::fflush(fp_);
        return std::string(buf_, size_);
    }

  private:
    char* buf_ = nullptr;
    std::size_t size_ = 0;
    FILE* fp_ = nullptr;
};

/// Runs `ticks` ticks and returns the trace CSV and, with selections, the recorder's CSV,
/// exactly as vorlan-sim writes them (rows at the current tick and every `every` ticks).
py::tuple run_csv(Scene& s, py::handle ticks_obj, py::handle every_obj, py::handle record_obj) {
    const std::shared_ptr<SceneCore> core = s.core;
    const long long ticks = int_arg(ticks_obj, "ticks", 0, LONG_MAX - core->tick);
    const long every = static_cast<long>(int_arg(every_obj, "every", 1, LONG_MAX));
    std::vector<sim::RecordSel> sels;
    if (!record_obj.is_none()) {
        const py::object choices = py::isinstance<py::str>(record_obj)
                                       ? py::object(py::make_tuple(record_obj))
                                       : py::reinterpret_borrow<py::object>(record_obj);
        py::iterator items;
        try {
            items = py::iter(choices);
        } catch (py::error_already_set&) {
            throw py::value_error("record: a text such as '0:10-19' or a list of them");
        }
        for (py::handle item : items) {
            if (!py::isinstance<py::str>(item))
                throw py::value_error("record: each choice is a text such as '0:10-19'");
            sim::RecordSel sel;
            std::string error;
            if (!sim::parse_record_sel(item.cast<std::string>(), sel, error))
                throw py::value_error(error);
            sels.push_back(sel);
        }
    }
    MemStream trace, record;
    bool ok = true;
    {
        py::gil_scoped_release release;
        Lock lock(pyvorlan::model_mutex());
        sim::Recorder recorder;
        std::string error;
        if (!sels.empty() && !recorder.bind(sels, *core->sc, error)) throw Error(error);
        set_random_state(core->random);
        const long first = core->tick;
        ok = sim::write_trace_header(trace.get()) &&
             sim::write_trace_rows(trace.get(), first, *core->sc);
        if (!sels.empty())
            ok = ok && recorder.write_header(record.get()) &&
                 recorder.write_rows(record.get(), first, *core->sc);
        const long last = first + static_cast<long>(ticks);
        for (long t = first + 1; t <= last; ++t) {
            sim::step(*core->sc, core->can);
            if (t % every != 0) continue;
            ok = ok && sim::write_trace_rows(trace.get(), t, *core->sc);
            if (!sels.empty()) ok = ok && recorder.write_rows(record.get(), t, *core->sc);
        }
        core->tick = last;
        core->random = random_state();
    }
    if (!ok) throw std::bad_alloc();
    return py::make_tuple(
        trace.text(), sels.empty() ? py::object(py::none()) : py::object(py::str(record.text())));
}

// Beasts -----------------------------------------------------------------------------------

BeastRef load_beast(py::handle path_obj) {
    const std::string path = path_arg(path_obj, "path");
    auto b = std::make_shared<Beast>();
    Lock lock(pyvorlan::model_mutex());
    StderrCapture capture;
    const int r = b->read_file(path.c_str(), 0);
    const std::string messages = capture.finish();
    if (r == FILE_CANNOT_OPEN)
        throw Error(with_messages(messages, "cannot open the beast file " + path));
    if (r != FILE_OK) throw Error(with_messages(messages, path + " is not a readable beast file"));
    pass_on(messages);
    return BeastRef{nullptr, b, b->identity};
}

/// Reverses a design list in place.
template <typename Glyph>
Glyph* reversed(Glyph* head) {
    Glyph* out = nullptr;
    while (head != nullptr) {
        auto* next = static_cast<Glyph*>(head->next);
        head->next = out;
        out = head;
        head = next;
    }
    return out;
}

void save_beast(const BeastRef& r, py::handle path_obj) {
    const std::string path = path_arg(path_obj, "path");
    Lock lock(pyvorlan::model_mutex());
    Beast& b = r.get();
    // The reader puts every glyph first, so the lists are written reversed to read back as
    // they stand (as vorlan-compile writes them).
    b.n_design = reversed(b.n_design);
    b.c_design = reversed(b.c_design);
    StderrCapture capture;
    const int res = b.write_file(path.c_str(), 1);
    const std::string messages = capture.finish();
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
    std::vector<CRange*> out;
    for (DGlyph* g = b.c_design; g != nullptr; g = g->next) {
        auto* c = static_cast<CGlyph*>(g);
        out.push_back(&c->from.range);
        for (CConn* t = c->to; t != nullptr; t = t->next) out.push_back(&t->range);
    }
    return out;
}

constexpr int weights_per_range = 6;

float* range_weight(CRange& r, int k) {
    float* w[weights_per_range] = {&r.xsw, &r.xew, &r.ysw, &r.yew, &r.zsw, &r.zew};
    return w[k];
}

py::array_t<double> design_weights(const BeastRef& r) {
    Lock lock(pyvorlan::model_mutex());
    const std::vector<CRange*> ranges = design_ranges(r.get());
    py::array_t<double> a(static_cast<py::ssize_t>(ranges.size() * weights_per_range));
    double* out = a.mutable_data();
    for (CRange* range : ranges)
        for (int k = 0; k < weights_per_range; ++k) *out++ = *range_weight(*range, k);
    return a;
}

void set_design_weights(const BeastRef& r, py::handle values) {
    Lock lock(pyvorlan::model_mutex());
    const std::vector<CRange*> ranges = design_ranges(r.for_change());
    const std::vector<double> v =
        array_arg(values, ranges.size() * weights_per_range, "design weights", false);
    std::size_t i = 0;
    for (CRange* range : ranges)
        for (int k = 0; k < weights_per_range; ++k)
            *range_weight(*range, k) = static_cast<float>(v[i++]);
}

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
    cls.def_property(
        name,
        [field](const BeastRef& r) {
            Lock lock(pyvorlan::model_mutex());
            return static_cast<double>(r.get().*field);
        },
        [field, name](const BeastRef& r, py::handle v) {
            const T value = std::is_same_v<T, float> ? static_cast<T>(float_arg(v, name))
                                                     : static_cast<T>(number_arg(v, name));
            Lock lock(pyvorlan::model_mutex());
            r.for_change().*field = value;
        },
        doc);
}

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
    if (r.own || n == 0) {
        py::array_t<T> a(n);
        T* out = a.mutable_data();
        for (py::ssize_t i = 0; i < n; ++i) out[i] = b.brain[i].*field;
        return a;
    }
    // The capsule holds the scene, and the scene every beast that ever was in it.
    auto* keep = new std::shared_ptr<SceneCore>(r.scene);
    py::capsule owner(keep, [](void* p) { delete static_cast<std::shared_ptr<SceneCore>*>(p); });
    py::array_t<T> a({n}, {static_cast<py::ssize_t>(sizeof(Neuron))}, &(b.brain[0].*field), owner);
    a.attr("setflags")(py::arg("write") = false);
    return a;
}

template <typename T>
void set_neuron_array(const BeastRef& r, T Neuron::*field, py::handle values, const char* name) {
    constexpr bool integral = std::is_integral_v<T>;
    Lock lock(pyvorlan::model_mutex());
    Beast& b = r.for_change();
    const std::vector<double> v =
        array_arg(values, static_cast<std::size_t>(b.ncount), name, integral);
    if constexpr (integral) {
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0.0 && v[i] != 1.0)
                throw py::value_error(std::string(name) + ": entry " + std::to_string(i) +
                                      " is neither 0 nor 1");
    }
    for (std::int32_t i = 0; i < b.ncount; ++i) b.brain[i].*field = static_cast<T>(v[i]);
}

template <typename T>
void neuron_field(py::class_<Neurons>& cls, const char* name, T Neuron::*field, const char* doc) {
    cls.def_property(
        name, [field](const Neurons& n) { return neuron_array(n.beast, field); },
        [field, name](const Neurons& n, py::handle v) {
            set_neuron_array(n.beast, field, v, name);
        },
        doc);
}

std::size_t link_count(const Beast& b) {
    std::size_t n = 0;
    for (std::int32_t i = 0; i < b.ncount; ++i) n += static_cast<std::size_t>(b.brain[i].nstims);
    return n;
}

/// One value of every link, in the brain's order (source neuron, then its links).
template <typename T, typename Get>
py::array_t<T> link_array(const BeastRef& r, Get get) {
    Lock lock(pyvorlan::model_mutex());
    const Beast& b = r.get();
    py::array_t<T> a(static_cast<py::ssize_t>(link_count(b)));
    T* out = a.mutable_data();
    for (std::int32_t i = 0; i < b.ncount; ++i)
        for (const Stim& st : b.brain[i]) *out++ = get(b, i, st);
    return a;
}

enum class LinkValue { weight, learn_rate, forget_rate };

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
            if (forget == 0.0f) forget = 10000.0f;  // as a beast file's "connect" line
            if (which != LinkValue::weight &&
                !std::isfinite(static_cast<float>(1.0 - double(learn) / double(forget))))
                throw py::value_error(std::string(name) + ": entry " + std::to_string(k) +
                                      " gives a forgetting factor that is not finite");
            ++k;
        }
    }
    k = 0;
    for (std::int32_t i = 0; i < b.ncount; ++i) {
        Neuron& n = b.brain[i];
        for (Stim& st : n) {
            const auto x = static_cast<float>(v[k++]);
            if (which == LinkValue::weight) {
                st.w = x;
                continue;
            }
            const float learn = which == LinkValue::learn_rate ? x : st.learn_rate;
            const float forget = which == LinkValue::forget_rate ? x : st.forget_rate;
            st.set_rates(learn, forget == 0.0f ? 10000.0f : forget);
        }
        if (which == LinkValue::learn_rate) n.set_has_learn();
    }
    b.links_changed();
}

const char* const neuron_view_note =
    " For a beast of a scene the array is a read-only view into its live brain: it shows every "
    "change at once (after step(), after a setter) and stays valid after the beast dies (it "
    "then keeps the last state). For a beast file it is a copy. Assign a whole array (float, "
    "one entry per neuron, finite) to change the brain; that is checked before it is stored.";

}  // namespace

PYBIND11_MODULE(_vorlan, m) {
    m.doc() = "Vorlan's model as Python objects: the extension under the vorlan package.";
    py::register_exception<Error>(m, "Error");
    PYBIND11_NUMPY_DTYPE(ParticleRow, x, y, value);
    m.def(
        "palette",
        [] {
            py::list out;
            for (int i = 0; i < 16; ++i) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(gfx::palette_rgb(i)));
                out.append(py::str(hex));
            }
            return out;
        },
        "palette() -> list of 16 colours '#RRGGBB': the program's colours by palette index.");

    py::class_<BoardObject>(m, "BoardObject",
                            "A board object of a scene as it stood when scene.objects was read "
                            "(a copy).")
        .def_readonly("x", &BoardObject::x, "Position, world units.")
        .def_readonly("y", &BoardObject::y, "Position, world units.")
        .def_readonly("radi", &BoardObject::radi, "Radius of its body, world units.")
        .def_readonly("heading", &BoardObject::heading, "Heading, radians.")
        .def_readonly("color", &BoardObject::color, "Default colour, a palette index 0-15.")
        .def_readonly("can_collide", &BoardObject::can_collide, "True when bodies bump into it.")
        .def("__repr__", [](const BoardObject& o) {
            return "<vorlan.BoardObject at (" + std::to_string(o.x) + ", " + std::to_string(o.y) +
                   ") colour " + std::to_string(o.color) + ">";
        });

    py::class_<Scene>(m, "Scene",
                      "A scenario file loaded as vorlan-sim loads it, stepped with the program's "
                      "own tick.")
        .def(py::init(&load_scene), py::arg("path"), py::arg("threads") = py::none(),
             py::arg("random_state") = py::none(),
             "Scene(path, threads=None, random_state=None)\n\n"
             "Reads the scenario file `path` as vorlan-sim does: files it names are found as the "
             "program finds them (relative names from the current directory), a scene saved by a "
             "run goes on from its tick and random state. `threads` as vorlan-sim's --threads "
             "(1 to 1024; default the processors the process may use); `random_state` as "
             "--random-state (0 to 4294967295; default the program's start, 1). Raises "
             "vorlan.Error with the reader's message for a missing or bad file, ValueError for "
             "a bad argument.")
        .def("step", &step_scene, py::arg("n") = 1,
             "step(n=1)\n\nRuns n ticks (n >= 0) exactly as the run loop and vorlan-sim do, with "
             "the interpreter lock released. Ctrl-C stops it between chunks of ticks; the ticks "
             "done count.")
        .def_property_readonly(
            "tick", [](const Scene& s) { return s.core->tick; },
            "Ticks run: counted on from the tick a saved run was saved at.")
        .def("save", &save_scene, py::arg("path"),
             "save(path)\n\nWrites the scene as it stands, as vorlan-sim's --save-at writes it "
             "(every beast's brain state, the particles, the wind, the random state and the tick "
             "in run_ lines): vorlan-sim and vorlan.Scene go on from that file exactly as this "
             "scene goes on. The file appears only when complete. Raises vorlan.Error when it "
             "cannot be written or would overwrite the scene file.")
        .def_property_readonly("beasts", &scene_beasts,
                               "The beasts in the scene's beast list order (the index of traces "
                               "and records), as vorlan.Beast objects bound to this scene.")
        .def_property_readonly("objects", &scene_objects,
                               "The board objects (copies), in the list's order.")
        .def_property_readonly(
            "smell_particles",
            [](const Scene& s) {
                Lock lock(pyvorlan::model_mutex());
                return particles(s.core->sc->smells);
            },
            "Smell particles as a numpy structured array (x, y, value: float32), newest first "
            "(a copy).")
        .def_property_readonly(
            "fat_particles",
            [](const Scene& s) {
                Lock lock(pyvorlan::model_mutex());
                return particles(s.core->sc->fat);
            },
            "Fat (food) particles as a numpy structured array (x, y, value: float32), newest "
            "first (a copy).")
        .def_property(
            "wind",
            [](const Scene& s) {
                Lock lock(pyvorlan::model_mutex());
                return s.core->sc->wind_dir;
            },
            [](const Scene& s, py::handle v) {
                const double dir = number_arg(v, "wind");
                Lock lock(pyvorlan::model_mutex());
                s.core->sc->set_wind(dir);
            },
            "Wind direction in radians; setting it turns the wind (finite numbers only).")
        .def_property(
            "random_state", [](const Scene& s) { return s.core->random; },
            [](const Scene& s, py::handle v) {
                s.core->random =
                    static_cast<std::uint32_t>(int_arg(v, "random_state", 0, 4294967295LL));
            },
            "State of this scene's random source (0 to 4294967295); each scene keeps its own "
            "between calls.")
        .def_property_readonly(
            "path", [](const Scene& s) { return s.core->path; }, "The scene file as given.")
        .def_property_readonly(
            "board",
            [](const Scene& s) {
                Lock lock(pyvorlan::model_mutex());
                return py::make_tuple(s.core->sc->xmax, s.core->sc->ymax);
            },
            "The board's size (xmax, ymax): it spans 0 to xmax by 0 to ymax, y downwards.")
        .def_property_readonly(
            "back_color",
            [](const Scene& s) {
                Lock lock(pyvorlan::model_mutex());
                return s.core->sc->back_color;
            },
            "The board's background colour, a palette index 0-15.")
        .def("_run_csv", &run_csv, py::arg("ticks"), py::arg("every") = 1,
             py::arg("record") = py::none(),
             "_run_csv(ticks, every=1, record=None) -> (trace_csv, record_csv or None)\n\n"
             "Runs `ticks` ticks and returns vorlan-sim's trace and, for recorder choices such as "
             "'0:10-19' or '0:probes', its record, as the CSV text vorlan-sim writes (rows at "
             "the current tick and at every `every`-th tick). vorlan.run parses them.")
        .def("__repr__", [](const Scene& s) {
            return "<vorlan.Scene " + s.core->path + " at tick " + std::to_string(s.core->tick) +
                   ">";
        });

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
            return "<vorlan.Beast " + std::to_string(b.ncount) + " neurons at (" +
                   std::to_string(b.x) + ", " + std::to_string(b.y) + ")>";
        });
    beast_field(beast, "x", &Beast::x, "Position, world units (float32; finite to set).");
    beast_field(beast, "y", &Beast::y, "Position, world units (float32; finite to set).");
    beast_field(beast, "heading", &Beast::heading, "Heading, radians (finite to set).");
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
    const std::string note = neuron_view_note;
    neuron_field(neurons, "stimin", &Neuron::stimin,
                 ("Input level (float32) after the tick's cycle relaxed it." + note).c_str());
    neuron_field(neurons, "charge", &Neuron::charge,
                 ("Charge, the firing variable (float32)." + note).c_str());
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
            return link_count(l.beast.get());
        },
        "The number of links.");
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
