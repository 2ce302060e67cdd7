// vorlan.Scene and vorlan.BoardObject: a scene loaded, stepped, saved and run as vorlan-sim
// does it, with the one step function, the run-state writer, the trace and the recorder.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "bindings.h"
#include "boardo/vector.h"
#include "kwfile/kwfile.h"
#include "model_access.h"
#include "platform/paths.h"
#include "scena/sim.h"
#include "tools/recorder.h"
#include "tools/sim_save.h"

namespace pyvorlan {
namespace {

/// vorlan.Scene: a handle on the scene, which beasts and arrays taken from it share.
struct Scene {
    // Shared with each BeastRef taken from the scene, so the model lives on until the last of
    // these handles is gone, even when the Python Scene itself has been dropped.
    std::shared_ptr<SceneCore> core;
};

// Checks the arguments, then builds and reads the scene under the model lock. A bad argument is
// refused before the shared random source is touched, and a failed read throws away the half-made
// scene, so Python gets either a complete Scene or an exception.
Scene load_scene(py::handle path_obj, py::handle threads_obj, py::handle random_obj) {
    const std::string path = path_arg(path_obj, "path");
    // 0 stands for "not given": the accepted range starts at 1, so the value cannot clash with a
    // real choice. It is turned into the number of usable cores further down.
    const int threads =
        threads_obj.is_none() ? 0 : static_cast<int>(int_arg(threads_obj, "threads", 1, 1024));
    // Kept optional instead of given a default at once, because 0 is a valid state and because a
    // choice by the caller must later win over a state saved in the file.
    std::optional<std::uint32_t> random;
    if (!random_obj.is_none())
        random = static_cast<std::uint32_t>(int_arg(random_obj, "random_state", 0, 4294967295LL));

    Lock lock(pyvorlan::model_mutex());
    // As vorlan-sim: making the scene draws the wind, so the random source is set first.
    set_random_state(random.value_or(random_start_state));
    // Declared after the lock, so that on a throw below the scene is destroyed first and the lock
    // let go afterwards. The constructor already draws from the random source, which is why the
    // state is set above it.
    Scene s{std::make_shared<SceneCore>()};
    SceneCore& c = *s.core;
    c.path = path;
    // Holds back what the reader prints, so that the text can go into the exception. `finish` is
    // called before either throw, which puts the standard error stream back on success and failure
    // alike.
    StderrCapture capture;
    const int r = c.sc->read_file(path.c_str());
    const std::string messages = capture.finish();
    if (r == FILE_CANNOT_OPEN)
        throw Error(with_messages(messages, "cannot open the scene file " + path));
    if (r != FILE_OK)
        throw Error(with_messages(messages, path + " is not a readable scenario file"));
    pass_on(messages);
    // The file's own switch is remembered here and turned off for running. save_scene puts it back
    // around the write, so a saved file keeps the setting it was loaded with.
    c.show_sight = c.sc->dispflags.show_sight;
    c.sc->dispflags.show_sight = 0;
    c.sc->set_threads(threads > 0 ? threads : usable_cores());
    // Without an argument the run's saved random state is taken up. With one, a file that holds a
    // saved state gets the caller's value set again, while for a plain file the source simply goes
    // on from the draws made since it was first set: with 7 given, the wind is drawn from 7 and
    // the ticks continue after that draw.
    if (!random)
        sim::resume_random(*c.sc);
    else if (c.sc->saved_run.random)
        set_random_state(*random);
    c.tick = sim::first_tick(*c.sc);
    c.sc->check_all_beasts_in_bounds();  // as a run starts
    // Taken last, so that draws made while loading are counted. The source is shared by the whole
    // process and another scene's call will replace its state; this copy is what the next call for
    // this scene starts from.
    c.random = random_state();
    return s;
}

/// Runs `n` ticks of the scene without the interpreter lock, a chunk at a time so that an
/// interrupt (Ctrl-C) is seen between chunks; the ticks done so far count.
void step_scene(Scene& s, py::handle n_obj) {
    const std::shared_ptr<SceneCore> core = s.core;
    // The upper bound keeps the tick counter within a long: at tick 100 the largest n accepted is
    // LONG_MAX - 100. An n of 0 passes and the loop below does nothing.
    const long long n = int_arg(n_obj, "n", 0, LONG_MAX - core->tick);
    constexpr long long chunk = 500;
    // For n = 1200 the chunks are 500, 500 and 200, with a check for signals after the first two.
    // After the last chunk there is none, so a finished run is not reported as interrupted.
    for (long long done = 0; done < n;) {
        const long long now = std::min(chunk, n - done);
        {
            // The interpreter lock is released before the model lock is waited for, and on leaving
            // the block the model lock goes first, as locals are destroyed in reverse order.
            // Swapping the two lines would make a thread wait for the interpreter while holding
            // the model, which can deadlock.
            py::gil_scoped_release release;
            Lock lock(pyvorlan::model_mutex());
            // Each chunk loads and stores this scene's random state, because another thread may
            // run a different scene between two chunks. State and tick are stored together, so an
            // interrupt leaves the scene consistent at a chunk's end.
            set_random_state(core->random);
            for (long long i = 0; i < now; ++i) sim::step(*core->sc, core->can);
            core->random = random_state();
            core->tick += static_cast<long>(now);
        }
        done += now;
        if (done < n && PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
}

/// A beast argument: a vorlan.Beast of the scene `core`.
BeastRef scene_beast_arg(const std::shared_ptr<SceneCore>& core, py::handle v, const char* what) {
    // Tested before the cast so that a wrong type raises ValueError, with the argument's name in
    // it, instead of pybind11's cast error.
    if (!py::isinstance<BeastRef>(v))
        throw py::value_error(std::string(what) + " must be a vorlan.Beast of this scene");
    const auto& r = v.cast<const BeastRef&>();
    // Compares the owning scene itself, so a beast of another load of the same file is refused. A
    // beast read from a beast file has a null scene and is refused here too.
    if (r.scene != core) throw py::value_error(std::string(what) + " is not a beast of this scene");
    return r;
}

/// What `watch` collects of the watched beast after each tick, as its fields read.
struct WatchRows {
    // Allocates every array at full length, which needs the interpreter lock. The loop can then
    // fill them through plain pointers while that lock is released.
    explicit WatchRows(long long n, std::size_t others)
        : x(n),
          y(n),
          fat(n),
          dammage(n),
          jaw_fatigue(n),
          alive(n),
          others_dammage({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(others)}) {}
    py::array_t<double> x, y, fat, dammage, jaw_fatigue;
    py::array_t<bool> alive;
    // One row for each tick and one column for each other beast, stored row after row. Without
    // others it has the shape (n, 0).
    py::array_t<double> others_dammage;
};

/// Runs `n` ticks as step does and collects, after each, the watched beast's position, fat,
/// health, jaw fatigue and whether it lives, and the health of each of `others_obj`.
py::dict watch_scene(Scene& s, py::handle n_obj, py::handle beast_obj, py::handle others_obj) {
    const std::shared_ptr<SceneCore> core = s.core;
    const long long n = int_arg(n_obj, "n", 0, LONG_MAX - core->tick);
    const BeastRef watched = scene_beast_arg(core, beast_obj, "beast");
    std::vector<BeastRef> other_refs;
    if (!others_obj.is_none()) {
        py::iterator items;
        try {
            // Only a failure to start iterating is reworded as a ValueError. An exception raised
            // by the iterable while its items are fetched reaches the caller as it is.
            items = py::iter(others_obj);
        } catch (py::error_already_set&) {
            throw py::value_error("others must be a list of vorlan.Beast of this scene");
        }
        for (py::handle item : items) other_refs.push_back(scene_beast_arg(core, item, "others"));
    }
    WatchRows rows(n, other_refs.size());
    // Raw pointers are taken while the interpreter lock is held, since the loop must not touch
    // Python objects. `rows` owns the memory and outlives them.
    double* x = rows.x.mutable_data();
    double* y = rows.y.mutable_data();
    double* fat = rows.fat.mutable_data();
    double* dammage = rows.dammage.mutable_data();
    double* jaw = rows.jaw_fatigue.mutable_data();
    bool* alive = rows.alive.mutable_data();
    double* health = rows.others_dammage.mutable_data();
    const Beast* watched_beast = nullptr;
    std::vector<const Beast*> others;
    bool in_scene = false;
    std::size_t removed_seen = 0;
    {
        Lock lock(pyvorlan::model_mutex());
        // The references are looked up once instead of at each tick. The pointers stay good
        // afterwards because a beast that leaves is moved to the scene's `removed` list and not
        // destroyed.
        watched_beast = &watched.get();
        for (const BeastRef& r : other_refs) others.push_back(&r.get());
        // Covers a beast that had left before this call; the scan in the loop sees only later
        // departures, as `removed_seen` starts at the present length. Once false, the flag does
        // not become true again.
        in_scene = watched.in_scene();
        removed_seen = core->removed.size();
    }
    const Beast& b = *watched_beast;
    constexpr long long chunk = 500;
    for (long long done = 0; done < n;) {
        const long long now = std::min(chunk, n - done);
        {
            py::gil_scoped_release release;
            Lock lock(pyvorlan::model_mutex());
            set_random_state(core->random);
            // `i` counts over the whole call and not within the chunk, so it is directly the row
            // to fill: the second chunk writes rows 500 onwards.
            for (long long i = done; i < done + now; ++i) {
                sim::step(*core->sc, core->can);
                // A beast leaves the scene only through its list of removed objects, which
                // keeps it (and so every pointer to it) for the scene's life.
                for (; removed_seen < core->removed.size(); ++removed_seen)
                    if (core->removed[removed_seen].get() == &b) in_scene = false;
                x[i] = b.x;
                y[i] = b.y;
                fat[i] = b.fat;
                dammage[i] = b.dammage;
                jaw[i] = b.jaw_fatigue;
                // Both conditions count: a beast still in the list with no health left reads as
                // not alive, and so does one that has left, whatever its last health was.
                alive[i] = in_scene && b.dammage > 0.0f;
                for (std::size_t k = 0; k < others.size(); ++k)
                    health[i * others.size() + k] = others[k]->dammage;
            }
            core->random = random_state();
            core->tick += static_cast<long>(now);
        }
        done += now;
        // On an interrupt the collected rows are lost with the exception, but the ticks done stay
        // in the scene. A repeated call goes on from there and does not start over.
        if (done < n && PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    py::dict out;
    out["x"] = rows.x;
    out["y"] = rows.y;
    out["fat"] = rows.fat;
    out["dammage"] = rows.dammage;
    out["jaw_fatigue"] = rows.jaw_fatigue;
    out["alive"] = rows.alive;
    out["others_dammage"] = rows.others_dammage;
    return out;
}

// Writes the scene with its own random state and sight switch put in place for the moment. Tick
// and stored random state are left as they were, so saving in the middle of a run does not change
// how the run goes on.
void save_scene(const Scene& s, py::handle path_obj) {
    const std::string path = path_arg(path_obj, "path");
    SceneCore& c = *s.core;
    Lock lock(pyvorlan::model_mutex());
    // Comes before anything is written or changed, so a refused path leaves both the scene and the
    // file alone. A path that names no existing file passes.
    refuse_overwriting_inputs(c, path);
    // The run-state lines hold the random source: it is this scene's for the moment.
    set_random_state(c.random);
    const int running_sight = c.sc->dispflags.show_sight;
    c.sc->dispflags.show_sight = c.show_sight;
    StderrCapture capture;
    const int r = c.sc->write_run_file(path.c_str(), c.tick);
    const std::string messages = capture.finish();
    // Put back before the result is looked at, so that a failed save also leaves the switch as it
    // was for running.
    c.sc->dispflags.show_sight = running_sight;
    if (r != FILE_OK)
        throw Error(with_messages(
            messages, "cannot save the scene to " + path + ": " + paths::last_save_error()));
    pass_on(messages);
}

// Builds new handles at each call. They hold the beast's identity and not its address, and
// BeastRef looks the beast up on each use, so a handle stays usable after its beast has left the
// scene.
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

// Walks only the `boardos` list; beasts are in a list of their own. Plain values are copied out,
// so the results need neither the lock nor the scene later.
py::list scene_objects(const Scene& s) {
    Lock lock(pyvorlan::model_mutex());
    py::list out;
    for (const BoardO* o = s.core->sc->boardos; o != nullptr; o = o->next)
        out.append(
            BoardObject{o->x, o->y, o->radi, o->heading, o->default_color, o->can_collide != 0});
    return out;
}

// One element of the numpy array. Its fields must match the PYBIND11_NUMPY_DTYPE line in
// bind_scene, which tells numpy their names and offsets.
struct ParticleRow {
    float x, y, value;
};

// Copies a particle list into a new array in list order. The caller must hold the model lock, as a
// tick may change the list meanwhile. The list has no stored length here, so the rows are gathered
// first and the array is then made to size; an empty list gives an array of length 0.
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
    // The stream keeps the addresses of `buf_` and `size_` and updates them as it is flushed or
    // closed. That is also why the object cannot be copied.
    MemStream() : fp_(open_memstream(&buf_, &size_)) {
        if (fp_ == nullptr) throw std::bad_alloc();
    }
    ~MemStream() {
        // Closed before the buffer is freed: closing flushes what is left and may still move the
        // buffer.
        if (fp_ != nullptr) std::fclose(fp_);
        std::free(buf_);
    }
    MemStream(const MemStream&) = delete;
    MemStream& operator=(const MemStream&) = delete;
    FILE* get() const { return fp_; }
    std::string text() {
        // Pointer and size are only up to date after a flush; without it the end of the text could
        // be missing.
        std::fflush(fp_);
        return std::string(buf_, size_);
    }

  private:
    // `buf_` and `size_` must stay above `fp_`. Members are initialised in this order, and with
    // `fp_` first the two initialisers here would overwrite what open_memstream had just stored.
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
        // A single text is wrapped in a tuple, because iterating over it would give its
        // characters: '0:10-19' would arrive as seven choices instead of one.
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
            // All choices are parsed before the first tick, so a mistake in the last one still
            // leaves the scene where it was.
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
        // A choice that does not fit this scene is refused before any tick runs. The throw leaves
        // the block, which takes the interpreter lock back before pybind11 turns the Error into a
        // Python exception.
        if (!sels.empty() && !recorder.bind(sels, *core->sc, error)) throw Error(error);
        set_random_state(core->random);
        // Read under the lock, which is then held for the whole run, so no other thread's ticks
        // can fall between two rows.
        const long first = core->tick;
        ok = sim::write_trace_header(trace.get()) &&
             sim::write_trace_rows(trace.get(), first, *core->sc);
        if (!sels.empty())
            ok = ok && recorder.write_header(record.get()) &&
                 recorder.write_rows(record.get(), first, *core->sc);
        const long last = first + static_cast<long>(ticks);
        // Starts one past `first`, whose rows are already written, so that no tick appears twice.
        for (long t = first + 1; t <= last; ++t) {
            sim::step(*core->sc, core->can);
            // Rows fall on multiples of the tick number itself, not on a count from the start:
            // from tick 7, with 10 ticks and every = 5, they are at 7, 10 and 15, and the run ends
            // at 17 without a row.
            if (t % every != 0) continue;
            // After a failed write nothing more is written, but the ticks run on to the end, so
            // that the tick and random state stored below still belong together.
            ok = ok && sim::write_trace_rows(trace.get(), t, *core->sc);
            if (!sels.empty()) ok = ok && recorder.write_rows(record.get(), t, *core->sc);
        }
        core->tick = last;
        core->random = random_state();
    }
    // The streams write to memory only, so a failed write is reported as lack of memory. The ticks
    // have been run and counted by then.
    if (!ok) throw std::bad_alloc();
    // An empty list of choices gives None for the record, just as no argument does.
    return py::make_tuple(
        trace.text(), sels.empty() ? py::object(py::none()) : py::object(py::str(record.text())));
}

}  // namespace

void bind_scene(py::module_& m) {
    // Must run before the first array of ParticleRow is made, since pybind11 looks up the
    // registered layout then; that is why it stands ahead of the properties that return one.
    PYBIND11_NUMPY_DTYPE(ParticleRow, x, y, value);
    // Given no constructor, so Python code can receive these objects from `scene.objects` but
    // cannot make them.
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
        .def("watch", &watch_scene, py::arg("n"), py::arg("beast"), py::arg("others") = py::none(),
             "watch(n, beast, others=None) -> dict of numpy arrays\n\n"
             "Runs n ticks (n >= 0) exactly as step(n) does, with the interpreter lock released, "
             "and collects after each tick what the fields of `beast` (a vorlan.Beast of this "
             "scene) read then: 'x', 'y', 'fat', 'dammage', 'jaw_fatigue' (float64 arrays of n "
             "entries, the float32 fields as Python reads them), 'alive' (bool, as beast.alive) "
             "and 'others_dammage', an n by len(others) array of the health of each beast of "
             "`others` (vorlan.Beast objects of this scene). A beast that has left the scene "
             "reads as it was when it left. Raises ValueError for a bad argument; Ctrl-C stops "
             "it between chunks of ticks (the ticks done count).")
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
                // Converted before the lock is taken, so a bad value raises without reaching the
                // model.
                const double dir = number_arg(v, "wind");
                Lock lock(pyvorlan::model_mutex());
                s.core->sc->set_wind(dir);
            },
            "Wind direction in radians; setting it turns the wind (finite numbers only).")
        .def_property(
            "random_state", [](const Scene& s) { return s.core->random; },
            [](const Scene& s, py::handle v) {
                // Changes only the scene's stored copy. It takes effect when the next step, watch,
                // run or save loads it into the shared source.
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
}

}  // namespace pyvorlan
