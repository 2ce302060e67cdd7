// Scenario: construction, contents, nearest-object searches and the scenario file.
#include <algorithm>
#include <cstring>
#include <memory>
#include <numbers>
#include <type_traits>

#include "boardo/vector.h"
#include "kwfile/kwfile.h"
#include "platform/paths.h"
#include "scena/run_state.h"
#include "scena/scena.h"

namespace {

using kw::is_word;

/// Destroys a list of objects linked through `next`.
template <class T>
void destroy_list(T*& head) {
    while (head != nullptr) {
        // The link is read before its node is deleted, and the loop leaves `head` null, so
        // destroying an empty list does nothing.
        T* next = static_cast<T*>(head->next);
        delete head;
        head = next;
    }
}

/// Unlinks `bo` from the list at `head`; true when it was there.
template <class T>
bool unlink(T*& head, BoardO* bo) {
    // `link` is the address of the pointer that leads to the current object: the head first, then
    // each `next`. Redirecting that pointer removes the first object and a later one in the same
    // way.
    for (BoardO** link = reinterpret_cast<BoardO**>(&head); *link != nullptr;
         link = &(*link)->next) {
        if (*link != bo) continue;
        *link = bo->next;
        // The detached object must not lead back into a list it no longer belongs to.
        bo->next = nullptr;
        return true;
    }
    return false;
}

/// Scales an object's drawing by 1 / radi for writing and back afterwards, however the
/// write ends. With `keep_exact` the object wears a scaled copy while it is written and gets
/// its own drawing back untouched (scaling there and back may move a point by a rounding,
/// which a running scene must not feel).
class UnitScale {
  public:
    // A radius of 0 would turn every point into NaN in memory: such a drawing is written as
    // it stands.
    UnitScale(BoardO& bo, bool keep_exact) : bo_(bo), active_(bo.radi != 0.0f), exact_(keep_exact) {
        if (!active_) return;
        if (exact_) {
            BoardGlyph unit(bo_.glyph);
            unit.scale(1.0f / bo_.radi);
            bo_.glyph.swap(unit);
            kept_.swap(unit);
        } else {
            bo_.glyph.scale(1.0f / bo_.radi);
        }
    }
    ~UnitScale() {
        if (!active_) return;
        if (exact_) {
            bo_.glyph.swap(kept_);
        } else {
            bo_.glyph.scale(bo_.radi);
        }
    }
    UnitScale(const UnitScale&) = delete;
    UnitScale& operator=(const UnitScale&) = delete;

  private:
    BoardO& bo_;
    bool active_;
    bool exact_;
    BoardGlyph kept_;  ///< the object's own drawing while it wears the copy
};

/// The objects of a list, from its head or, with `reversed`, from its tail: a reader puts
/// each object it reads at the head, so writing from the tail reads back in today's order.
template <class T>
std::vector<T*> list_order(T* head, bool reversed) {
    std::vector<T*> objects;
    for (T* o = head; o != nullptr; o = static_cast<T*>(o->next)) objects.push_back(o);
    if (reversed) std::reverse(objects.begin(), objects.end());
    return objects;
}

}  // namespace

Scenario::Scenario() {
    wind_dir = random(100) * TWO_PI / 100.0;
    // The force flag bypasses the random gate in do_wind, so wind_cos, wind_sin and the smell
    // drift are certain to be derived from the new direction instead of keeping their defaults for
    // direction 0.
    do_wind(1);
}

Scenario::~Scenario() {
    deallocate(0);
}

// The argument is not read, so 0 and 1 do the same. The particle resets go through clear_lf, which
// keeps heads, counts and stores in step and invalidates the smell grid.
void Scenario::deallocate(int) {
    destroy_list(boardos);
    destroy_list(beasts);
    reset_smells();
    reset_fats();
}

void Scenario::remove(BoardO* bo) {
    if (bo == nullptr) return;
    if (!unlink(boardos, bo) && !unlink(beasts, bo)) return;
    if (keep_removed != nullptr)
        keep_removed->emplace_back(bo);
    else
        delete bo;
}

BoardO* Scenario::nearest_boardo(float x, float y) {
    float best = 50000.0f;
    // Starting from the head gives far-off objects a fallback and makes null mean an empty list.
    // The strict comparison below lets the object closer to the head win a tie.
    BoardO* result = boardos;
    for (BoardO* bo = boardos; bo != nullptr; bo = bo->next) {
        const float d = bo->dist(x, y);
        if (d < best) {
            best = d;
            result = bo;
        }
    }
    return result;
}

Beast* Scenario::nearest_beast(float x, float y) {
    float best = 50000.0f;
    Beast* result = beasts;
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        const float d = b->dist(x, y);
        if (d < best) {
            best = d;
            result = b;
        }
    }
    return result;
}

BoardO* Scenario::nearest(float x, float y) {
    BoardO* b = nearest_boardo(x, y);
    Beast* e = nearest_beast(x, y);
    // A null result counts as 50000 away. With no beasts and a board object at 120, 50000 > 120
    // picks the board object.
    float db = 50000.0f;
    float de = 50000.0f;
    if (b != nullptr) db = b->dist(x, y);
    if (e != nullptr) de = e->dist(x, y);
    if (de > db) return b;
    return e;
}

namespace {

BoardO* find_in(BoardO* head, std::uint64_t identity) {
    for (BoardO* o = head; o != nullptr; o = o->next)
        if (o->identity == identity) return o;
    return nullptr;
}

}  // namespace

BoardO* Scenario::find(std::uint64_t identity) const {
    if (identity == 0) return nullptr;
    BoardO* o = find_in(boardos, identity);
    return o != nullptr ? o : find_beast(identity);
}

Beast* Scenario::find_beast(std::uint64_t identity) const {
    if (identity == 0) return nullptr;
    return static_cast<Beast*>(find_in(beasts, identity));
}

void Scenario::reset_all_neurons() {
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) b->reset_all_neurons();
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

/// Reads one object of a scenario body: `by_name` takes a file name from the stream.
template <class T>
std::unique_ptr<T> read_object(FILE* fp, bool by_name, char* word, int size) {
    // The unique_ptr owns the object until the caller links it into a list, so each early return
    // frees a half-read one.
    auto obj = std::make_unique<T>();
    int r;
    if (by_name) {
        // The name overwrites the keyword in `word`, which is why the caller works out `by_name`
        // before calling.
        if (!kw::read_name(fp, word, size, "Scenario::read_file")) return nullptr;
        if constexpr (std::is_same_v<T, Beast>) {
            r = obj->read_file(word, 0);
        } else {
            r = obj->read_file(word);
        }
        if (r != 0) {
            std::fprintf(stderr, "Scenario::read_file: cannot read %s file %s\n",
                         std::is_same_v<T, Beast> ? "beast" : "board-object", word);
            return nullptr;
        }
    } else {
        if constexpr (std::is_same_v<T, Beast>) {
            r = obj->read_file(fp, 0);
        } else {
            r = obj->read_file(fp);
        }
        if (r != 0) return nullptr;
    }
    // Undoes the unit scaling that UnitScale applies for writing: in memory a drawing is kept at
    // the size of its radius.
    obj->glyph.scale(obj->radi);
    return obj;
}

/// The totals a scene being read has reached, checked against the scene bounds.
class SceneBudget {
  public:
    /// Adds an object; false after a message when the scene would hold too much.
    bool add(const BoardO& bo) {
        return add_amount("drawing points", points_, bo.glyph.num_points, SCENARIO_MAX_POINTS);
    }
    bool add(const Beast& b) {
        std::int64_t stims = 0;
        for (std::int32_t i = 0; i < b.ncount; ++i) stims += b.brain[i].nstims;
        // The cast selects the BoardO overload; without it this function would call itself without
        // end. The chain stops at the first bound exceeded, so only one message is printed.
        return add(static_cast<const BoardO&>(b)) &&
               add_amount("neurons", neurons_, b.ncount, SCENARIO_MAX_NEURONS) &&
               add_amount("links", stims_, stims, SCENARIO_MAX_STIMS);
    }

  private:
    static bool add_amount(const char* what, std::int64_t& total, std::int64_t amount,
                           std::int64_t max) {
        total += amount;
        // A total exactly equal to `max` still passes.
        if (total <= max) return true;
        std::fprintf(stderr, "\aScenario::read_file: the scene holds more than %lld %s\n",
                     static_cast<long long>(max), what);
        return false;
    }
    std::int64_t points_ = 0;
    std::int64_t neurons_ = 0;
    std::int64_t stims_ = 0;
};

}  // namespace

int Scenario::read_file(FILE* fp) {
    deallocate(0);
    char word[HOST_PATH_MAX];
    BoardO* last_boardo = nullptr;
    Beast* last_beast = nullptr;
    BoardO* last_object = nullptr;  // of either kind, for the running state that follows it
    SceneBudget budget;
    saved_run = {};

    auto fail = [this]() {
        deallocate(1);
        return FILE_BAD;
    };
    auto read_int = [fp](int& v) { return std::fscanf(fp, "%d", &v) == 1; };
    auto read_double = [fp](double& v) {
        return std::fscanf(fp, "%lf", &v) == 1 && bo_all_finite(v);
    };

    struct IntSetting {
        const char* word;
        int* value;
    };
    const IntSetting ints[] = {
        {"back_color", &back_color},
        {"show_circles", &dispflags.show_circles},
        {"show_smell", &dispflags.show_smell},
        {"show_fat", &dispflags.show_fat},
        {"show_status", &dispflags.show_status},
        {"show_sound", &dispflags.show_sound},
        {"show_sight", &dispflags.show_sight},
        {"show_probes", &dispflags.show_probes},
        {"hear_sound", &dispflags.hear_sound},
    };

    for (;;) {
        if (!kw::read_word(fp, word, sizeof word)) return fail();
        if (is_word(word, "endscenario")) return 0;
        if (std::strncmp(word, "run_", 4) == 0) {
            // Most lines of a saved run are its running state: no other keyword begins so.
            if (run_state::is_state_word(word) &&
                !run_state::read_line(fp, word, *this, last_object, last_beast))
                return fail();
            continue;
        }

        const bool boardo_by_name = is_word(word, "boardofile");
        const bool beast_by_name = is_word(word, "beastfile");
        if (boardo_by_name || is_word(word, "boardo")) {
            auto bo = read_object<BoardO>(fp, boardo_by_name, word, sizeof word);
            if (!bo || !budget.add(*bo)) return fail();
            bo->next = boardos;
            boardos = bo.release();
            last_boardo = boardos;
            last_object = boardos;
            continue;
        }
        if (beast_by_name || is_word(word, "beast")) {
            auto b = read_object<Beast>(fp, beast_by_name, word, sizeof word);
            if (!b || !budget.add(*b)) return fail();
            b->next = beasts;
            beasts = b.release();
            last_beast = beasts;
            last_object = beasts;
            continue;
        }

        bool ok = true;
        bool known = false;
        for (const IntSetting& s : ints) {
            if (!is_word(word, s.word)) continue;
            ok = read_int(*s.value);
            known = true;
            break;
        }
        if (known) {
            if (!ok) return fail();
            continue;
        }
        if (is_word(word, "optical_min_angle")) {
            ok = read_double(optical_min_angle);
        } else if (is_word(word, "max")) {
            ok = read_double(xmax) && read_double(ymax);
        } else if (is_word(word, "boardoxy") || is_word(word, "beastxy")) {
            // A position for an object not read yet has nothing to move: it is read and dropped.
            float px, py;
            ok = std::fscanf(fp, "%f %f", &px, &py) == 2 && bo_all_finite(px, py);
            BoardO* target = is_word(word, "boardoxy") ? last_boardo : last_beast;
            if (ok && target != nullptr) {
                target->x = px;
                target->y = py;
            }
        }
        // Any other word is skipped: files from newer versions still load.
        if (!ok) return fail();
    }
}

int Scenario::read_file(const char* fname) {
    // Only a regular file: a name that leads to a device or a pipe would never end a word.
    const paths::FilePtr fp(paths::open_for_reading(fname));
    // Returns before anything is cleared, so a file that cannot be opened leaves the present scene
    // as it was.
    if (!fp) return FILE_CANNOT_OPEN;
    char word[32];
    int result = 0;
    if (!kw::read_word(fp.get(), word, sizeof word) || !is_word(word, "scenariofile") ||
        read_file(fp.get()) != 0) {
        // Needed for a wrong or absent first word: the body reader never ran then, so nothing else
        // has emptied the scene.
        deallocate(1);
        result = 3;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Writing

int Scenario::write_file(FILE* fp, int dumpit) {
    return write_body(fp, dumpit, std::nullopt);
}

int Scenario::write_body(FILE* fp, int dumpit, std::optional<Tick> run_tick) {
    const bool running = run_tick.has_value();
    kw::Writer out(fp);
    out.put("back_color %d\n", back_color);
    out.put("optical_min_angle %lf\n", optical_min_angle);
    out.put("max %lf %lf\n", xmax, ymax);
    const DispFlags& f = dispflags;
    out.put("show_circles %d\n", f.show_circles);
    out.put("show_smell %d\n", f.show_smell);
    out.put("show_fat %d\n", f.show_fat);
    out.put("show_status %d\n", f.show_status);
    out.put("show_sound %d\n", f.show_sound);
    out.put("hear_sound %d\n", f.hear_sound);
    out.put("show_sight %d\n", f.show_sight);
    out.put("show_probes %d\n", f.show_probes);
    for (BoardO* bo : list_order(boardos, running)) {
        if (!out.ok()) break;
        if (bo->from_file[0] != '\0' && dumpit == 0) {
            out.name_line("boardofile", bo->from_file, "Scenario::write_file");
            continue;
        }
        out.put("boardo\n");
        {
            UnitScale unit(*bo, running);
            out.part([&](FILE* section) { return bo->write_file(section, dumpit); });
        }
        if (running) run_state::write_object(out, *bo);
    }
    for (Beast* b : list_order(beasts, running)) {
        if (!out.ok()) break;
        if (b->from_file[0] != '\0' && dumpit == 0) {
            out.name_line("beastfile", b->from_file, "Scenario::write_file");
            continue;
        }
        out.put("beast\n");
        {
            UnitScale unit(*b, running);
            out.part([&](FILE* section) { return b->write_file(section, dumpit); });
        }
        if (running) run_state::write_beast(out, *b);
    }
    if (running) run_state::write_scene(out, *this, *run_tick);
    out.put("endscenario\n");
    return out.result();
}

int Scenario::write_run_file(const char* fname, Tick tick) {
    return kw::save_file(fname, "scenariofile\n",
                         [&](FILE* fp) { return write_body(fp, 1, tick); });
}

int Scenario::write_run_body(FILE* fp, Tick tick) {
    return write_body(fp, 1, tick);
}

int Scenario::write_file(const char* fname, int dumpit) {
    // The opening word is supplied here because the body writer leaves it out, just as the body
    // reader expects it to be gone.
    return kw::save_file(fname, "scenariofile\n", [&](FILE* fp) { return write_file(fp, dumpit); });
}
