// The "run_" lines of a scene saved during a run: their writer and their reader.
#include "scena/run_state.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "beast/beast.h"
#include "beast/organs.h"
#include "boardo/boardo.h"
#include "boardo/vector.h"
#include "scena/scena.h"

namespace run_state {

namespace {

// Nine significant digits give every float back exactly, seventeen every double.

double wide(float v) {
    // Widening a float to double is exact, so the digits printed are those of the float itself.
    return static_cast<double>(v);
}

constexpr const char* object_words[] = {"run_place", "run_glyph"};
constexpr const char* beast_words[] = {"run_beast", "run_eye", "run_neuron", "run_link"};
// A word added here needs its own branch in read_scene_line, which takes whatever it does not
// match for run_tick.
constexpr const char* scene_words[] = {"run_board",        "run_wind",   "run_smell_particle",
                                       "run_fat_particle", "run_random", "run_tick"};

void write_particles(kw::Writer& out, const char* word, const ParticleStore& store) {
    // The store keeps them oldest first; each one read goes to the head of its list, so
    // reading them in this order gives the list as it stands.
    for (const LinkFloat& lf : store.nodes) {
        out.put("%s %.9g %.9g %.9g\n", word, wide(lf.x), wide(lf.y), wide(lf.v));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void write_object(kw::Writer& out, const BoardO& bo) {
    // The heading is a double and gets seventeen digits, the float fields nine. The order of the
    // six must stay that of read_place, since the numbers carry no labels.
    out.put("run_place %.9g %.9g %.17g %.9g %.9g %.9g\n", wide(bo.x), wide(bo.y), bo.heading,
            wide(bo.radi), wide(bo.dammage), wide(bo.armor));
    const BoardGlyph& g = bo.glyph;
    // An object without points gets no run_glyph line at all. Otherwise the line holds the point
    // count and then twice as many numbers: 3 points give 6.
    if (g.num_points < 1) return;
    out.put("run_glyph %d", g.num_points);
    for (int i = 0; i < 2 * g.num_points; ++i) out.put(" %.9g", wide(g.points[i]));
    out.put("\n");
}

// The object lines come first, then those of the beast itself. None of them names its beast: the
// reader applies them to the last object and last beast it is handed.
void write_beast(kw::Writer& out, const Beast& b) {
    write_object(out, b);
    out.put("run_beast %.9g %.9g %.9g %.9g\n", wide(b.fat), wide(b.jaw_fatigue),
            wide(b.bumper_length), wide(b.bumper_angle));
    // The section lists only the eyes and organ entries that have a neuron, and they read
    // back numbered in the order listed.
    int listed = 0;
    // Skipped eyes take no number: if eyes 0 and 2 have a neuron and eye 1 has none, they are
    // written as 0 and 1.
    for (int i = 0; i < b.num_optical; ++i) {
        const OptAngle& eye = b.optical[i];
        if (eye.np == nullptr) continue;
        out.put("run_eye %d %.17g %.17g\n", listed++, eye.angle, eye.focus);
    }
    // Each entry of target_organs supplies the word and the member pointers to count, neuron
    // references and targets, so one loop serves them all. Numbering starts again at 0 for each.
    for (const TargetOrgan& t : target_organs) {
        listed = 0;
        for (int i = 0; i < b.*t.num; ++i) {
            if ((b.*t.refs)[i] == nullptr) continue;
            out.put("%s %d %.9g\n", t.state_word, listed++, wide((b.*t.targets)[i]));
        }
    }
    // The brain is most of a running beast's text: its lines are put together with to_chars,
    // which writes the same characters as printf's %.9g and %ld, several times faster.
    kw::Line line;
    // Testing out.ok() here ends the work at the next neuron once the writer has failed, instead
    // of formatting the rest of a large brain.
    for (std::int32_t i = 0; i < b.ncount && out.ok(); ++i) {
        const Neuron& n = b.brain[i];
        line.start("run_neuron");
        line.whole(i);
        // Two floats, two flags, then three floats: read_neuron takes them in this same order.
        for (float v : {n.stimin, n.charge}) line.number(wide(v), 9);
        line.whole(n.fired);
        line.whole(n.is_out);
        for (float v : {n.stimin_leak, n.stimin_seek, n.charge_sustain}) line.number(wide(v), 9);
        out.put_line(line.end());
        for (std::int32_t k = 0; k < n.nstims; ++k) {
            const Stim& st = n.s[k];
            // A link is named by its neuron and its place in that neuron's list, so reading it
            // back needs a brain already built with the same neurons and links.
            line.start("run_link");
            line.whole(i);
            line.whole(k);
            for (float v : {st.w, st.learn_rate, st.forget_rate, st.forget_factor})
                line.number(wide(v), 9);
            out.put_line(line.end());
        }
    }
}

void write_scene(kw::Writer& out, const Scenario& sc, Tick tick) {
    out.put("run_board %.17g %.17g %.17g\n", sc.xmax, sc.ymax, sc.optical_min_angle);
    out.put("run_wind %.17g\n", sc.wind_dir);
    write_particles(out, "run_smell_particle", sc.smell_store);
    write_particles(out, "run_fat_particle", sc.fat_store);
    // Writing takes the live random state, but reading merely parks the number in sc.saved_run;
    // whoever restores the run must hand it to set_random_state, as RunHistory::go_back does.
    out.put("run_random %lu\n", static_cast<unsigned long>(random_state()));
    out.put("run_tick %lld\n", static_cast<long long>(tick));
}

// ---------------------------------------------------------------------------------------------
// Reading

bool is_state_word(const char* word) {
    // Words without the prefix leave here, before any of the lists is searched.
    if (std::strncmp(word, "run_", 4) != 0) return false;
    // A running beast's text is mostly its links and neurons.
    if (kw::is_word(word, "run_link") || kw::is_word(word, "run_neuron")) return true;
    for (const char* w : object_words)
        if (kw::is_word(word, w)) return true;
    for (const char* w : beast_words)
        if (kw::is_word(word, w)) return true;
    for (const char* w : scene_words)
        if (kw::is_word(word, w)) return true;
    // Organ words come straight from the table the writer uses, so an organ added there is
    // recognised here without further change.
    for (const TargetOrgan& t : target_organs)
        if (kw::is_word(word, t.state_word)) return true;
    return false;
}

namespace {

/// Reads one line's operands, reporting what is wrong with the line as a whole.
class LineReader {
  public:
    LineReader(std::FILE* fp, const char* word) : fp_(fp), word_(word) {}

    // The conversion itself accepts "inf" and "nan", so a successful read is not enough and the
    // value is tested as well.
    bool f(float& v) { return std::fscanf(fp_, "%f", &v) == 1 && bo_all_finite(v); }
    bool d(double& v) { return std::fscanf(fp_, "%lf", &v) == 1 && bo_all_finite(v); }
    /// A whole number; one beyond 64 bits (which the conversion clamps) is refused.
    bool n(long long& v) {
        // A successful read does not reset errno, so an ERANGE left by an earlier call would
        // otherwise refuse a good number.
        errno = 0;
        return std::fscanf(fp_, "%lld", &v) == 1 && errno != ERANGE;
    }
    /// A whole number from `lo` to `hi`.
    bool in(long long& v, long long lo, long long hi) { return n(v) && v >= lo && v <= hi; }

    /// False after "[word]: what".
    bool bad(const char* what) const {
        std::fprintf(stderr, "\aScenario::read_file: [%s] %s\n", word_, what);
        return false;
    }

  private:
    std::FILE* fp_;
    const char* word_;
};

bool read_place(LineReader& in, BoardO& bo) {
    float x, y, radi, dammage, armor;
    double heading;
    // Everything is read into locals first, and the tests stop at the first failure, so a line cut
    // short leaves the object as it was. The other readers of several numbers work the same way.
    if (!in.f(x) || !in.f(y) || !in.d(heading) || !in.f(radi) || !in.f(dammage) || !in.f(armor))
        return in.bad("needs six finite numbers");
    bo.x = x;
    bo.y = y;
    bo.heading = heading;
    bo.radi = radi;
    bo.dammage = dammage;
    bo.armor = armor;
    return true;
}

bool read_glyph(LineReader& in, BoardO& bo) {
    long long count;
    // The count must match the drawing the object already has. That also bounds the buffer below
    // and the copy into glyph.points, whatever number the text holds.
    if (!in.n(count) || count != bo.glyph.num_points)
        return in.bad("does not give the point count of the object's drawing");
    std::vector<float> points(static_cast<std::size_t>(2 * count));
    for (float& p : points)
        if (!in.f(p)) return in.bad("needs two finite numbers for every point");
    std::copy(points.begin(), points.end(), bo.glyph.points);
    return true;
}

bool read_beast_line(LineReader& in, Beast& b) {
    float fat, fatigue, length, angle;
    if (!in.f(fat) || !in.f(fatigue) || !in.f(length) || !in.f(angle))
        return in.bad("needs four finite numbers");
    b.fat = fat;
    b.jaw_fatigue = fatigue;
    b.bumper_length = length;
    b.bumper_angle = angle;
    return true;
}

bool read_eye(LineReader& in, Beast& b) {
    long long k;
    double angle, focus;
    // The range test must come first, as it guards the index into optical. With no eyes the upper
    // limit is -1 and every number is refused.
    if (!in.in(k, 0, b.num_optical - 1) || b.optical[k].np == nullptr)
        return in.bad("names an eye the beast does not list");
    if (!in.d(angle) || !in.d(focus)) return in.bad("needs two finite numbers");
    b.optical[k].angle = angle;
    b.optical[k].focus = focus;
    return true;
}

bool read_target(LineReader& in, Beast& b, const TargetOrgan& t) {
    long long k;
    float v;
    // As for eyes, an entry within range but without a neuron is refused too: the writer never
    // lists one.
    if (!in.in(k, 0, b.*t.num - 1) || (b.*t.refs)[k] == nullptr)
        return in.bad("names an entry the beast does not list");
    if (!in.f(v)) return in.bad("needs a finite number");
    (b.*t.targets)[k] = v;
    return true;
}

bool read_neuron(LineReader& in, Beast& b) {
    long long i, fired, is_out;
    float stimin, charge, leak, seek, sustain;
    if (!in.in(i, 0, static_cast<long long>(b.ncount) - 1))
        return in.bad("names a neuron outside the beast's brain");
    // The flags are held to 0 or 1 here, so narrowing them to 16 bits below loses nothing.
    if (!in.f(stimin) || !in.f(charge) || !in.in(fired, 0, 1) || !in.in(is_out, 0, 1) ||
        !in.f(leak) || !in.f(seek) || !in.f(sustain))
        return in.bad("needs two finite numbers, two flags (0 or 1) and three finite numbers");
    Neuron& n = b.brain[i];
    n.stimin = stimin;
    n.charge = charge;
    n.fired = static_cast<std::int16_t>(fired);
    n.is_out = static_cast<std::int16_t>(is_out);
    n.stimin_leak = leak;
    n.stimin_seek = seek;
    n.charge_sustain = sustain;
    return true;
}

bool read_link(LineReader& in, Beast& b) {
    long long i, k;
    float w, learn, forget, factor;
    // Checking i before k matters: the limit for k is read from b.brain[i], which must exist
    // first.
    if (!in.in(i, 0, static_cast<long long>(b.ncount) - 1) ||
        !in.in(k, 0, static_cast<long long>(b.brain[i].nstims) - 1))
        return in.bad("names a link the beast's brain does not have");
    if (!in.f(w) || !in.f(learn) || !in.f(forget) || !in.f(factor))
        return in.bad("needs four finite numbers");
    Neuron& n = b.brain[i];
    Stim& st = n.s[k];
    // Taken before the new rates overwrite the old ones, for the comparison below.
    const bool learned = st.learns();
    st.w = w;
    st.learn_rate = learn;
    st.forget_rate = forget;
    st.forget_factor = factor;
    // A rate the section rounded to -1 may mark a learning link after all, or the other way
    // round; only then can the neuron's mark change.
    if (st.learns() != learned) {
        // One learning link is enough to set the mark. When this link stops learning, others of
        // the neuron may still learn, so the mark cannot simply be cleared and set_has_learn
        // settles it.
        if (st.learns()) {
            n.has_learn = 1;
        } else {
            n.set_has_learn();
        }
    }
    // Called for each link line accepted, even when the mark stayed the same, since the weight and
    // rates were overwritten.
    b.links_changed();
    return true;
}

bool read_particle(LineReader& in, Scenario& sc, bool smell) {
    float x, y, v;
    if (!in.f(x) || !in.f(y) || !in.f(v)) return in.bad("needs three finite numbers");
    // These lines add to the scene where the others overwrite a value, so the order in which they
    // are read counts.
    if (smell) {
        sc.add_smell(x, y, v);
    } else {
        sc.add_fat(x, y, v);
    }
    return true;
}

bool read_scene_line(LineReader& in, const char* word, Scenario& sc) {
    if (kw::is_word(word, "run_board")) {
        double xmax, ymax, angle;
        if (!in.d(xmax) || !in.d(ymax) || !in.d(angle)) return in.bad("needs three finite numbers");
        sc.xmax = xmax;
        sc.ymax = ymax;
        sc.optical_min_angle = angle;
        return true;
    }
    if (kw::is_word(word, "run_wind")) {
        double dir;
        if (!in.d(dir)) return in.bad("needs a finite number");
        sc.set_wind(dir);
        return true;
    }
    if (kw::is_word(word, "run_smell_particle")) return read_particle(in, sc, true);
    if (kw::is_word(word, "run_fat_particle")) return read_particle(in, sc, false);
    long long v;
    if (kw::is_word(word, "run_random")) {
        // The limit is the largest 32-bit value, so the cast below keeps the number whole.
        if (!in.in(v, 0, 0xFFFFFFFFll)) return in.bad("needs a whole number from 0 to 4294967295");
        sc.saved_run.random = static_cast<std::uint32_t>(v);
        return true;
    }
    // run_tick
    if (!in.in(v, 0, std::numeric_limits<Tick>::max()))
        return in.bad("needs a whole number from 0 to 9223372036854775807");
    sc.saved_run.tick = static_cast<Tick>(v);
    return true;
}

}  // namespace

// Expects the word already read, with the stream at its first operand, and a word that
// is_state_word accepts: any other would end up read as a tick. For a beast's own run_place and
// run_glyph lines, last_object must be that beast, because those two words go to last_object
// alone.
bool read_line(std::FILE* fp, const char* word, Scenario& sc, BoardO* last_object,
               Beast* last_beast) {
    LineReader in(fp, word);
    // The lines of a brain come first: a running beast's text is mostly its links.
    const bool link = kw::is_word(word, "run_link");
    if (link || kw::is_word(word, "run_neuron")) {
        if (last_beast == nullptr) return in.bad("comes before any beast");
        return link ? read_link(in, *last_beast) : read_neuron(in, *last_beast);
    }
    for (const char* w : object_words) {
        if (!kw::is_word(word, w)) continue;
        if (last_object == nullptr) return in.bad("comes before any object");
        return kw::is_word(word, "run_place") ? read_place(in, *last_object)
                                              : read_glyph(in, *last_object);
    }
    const bool beast_line = [&] {
        for (const char* w : beast_words)
            if (kw::is_word(word, w)) return true;
        for (const TargetOrgan& t : target_organs)
            if (kw::is_word(word, t.state_word)) return true;
        return false;
    }();
    // Scene lines are sent off before the test for a beast, so they are read even when no beast
    // has come yet.
    if (!beast_line) return read_scene_line(in, word, sc);
    if (last_beast == nullptr) return in.bad("comes before any beast");
    Beast& b = *last_beast;
    if (kw::is_word(word, "run_beast")) return read_beast_line(in, b);
    if (kw::is_word(word, "run_eye")) return read_eye(in, b);
    if (kw::is_word(word, "run_neuron")) return read_neuron(in, b);
    if (kw::is_word(word, "run_link")) return read_link(in, b);
    for (const TargetOrgan& t : target_organs)
        if (kw::is_word(word, t.state_word)) return read_target(in, b, t);
    return false;
}

}  // namespace run_state
