// A beast's body during a run: the neural passes, the body step with its organs, and drawing.
//
// Every quantity kept is a 32-bit float (positions, fat, health, neuron inputs). The rule for
// arithmetic is the model's one (README, "Arithmetic"): a value is rounded to 32 bits where it
// is stored into something 32-bit; everything in between is double.
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>

#include "beast/beast.h"
#include "boardo/near_index.h"
#include "boardo/vector.h"
#include "boardo/world.h"
#include "platform/graphics.h"
#include "window/window.h"

namespace {

/// Most rays one eye casts per step. Only a scene whose optical_min_angle is a tiny fraction
/// of a degree (or 0) comes near it; without a limit such a file would stall the run.
constexpr double MAX_EYE_RAYS = 10000.0;

/// Most rays all the eyes of one beast cast per step together. A beast may have thousands of
/// eyes, each within its own limit; past this total every eye casts its share of it. At the
/// usual resolution of 5 degrees an eye seeing all around casts 36 rays, so only a beast of
/// several hundred such eyes, or a resolution of a hundredth of a degree, comes near it.
constexpr long long MAX_BEAST_RAYS = 20000;

/// `v` limited to lo .. hi.
inline float clamp_level(float v, float lo, float hi) {
    if (v > hi) return hi;
    if (v < lo) return lo;
    return v;
}

/// Adds `v` to a neuron's input.
inline void add_input(Neuron* np, double v) {
    np->stimin = static_cast<float>(np->stimin + v);
}

/// Whether two floats are the same value bit for bit (a NaN is the same as itself).
inline bool same_bits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

/// A wall bearing brought into 0 .. 2 pi.
double wall_bearing(double a) {
    // A heading far from the origin (steering never wraps it) is reduced in one step first.
    if (!(std::fabs(a) <= 64.0 * TWO_PI)) a = std::isfinite(a) ? std::fmod(a, TWO_PI) : 0.0;
    while (a > TWO_PI) a -= TWO_PI;
    while (a < 0.0) a += TWO_PI;
    return a;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Neural passes

const BrainLinks& Beast::links() {
    if (!links_.built_for(brain.get(), ncount)) links_.build(brain.get(), ncount);
    return links_;
}

void Beast::fire() {
    if (!(dammage > 0.0f)) return;
    links();
    links_.fire(brain.get());
}

void Beast::fire_living() {
    links_.fire(brain.get());
}

void Beast::cycle() {
    if (!(dammage > 0.0f)) return;
    cycle_neurons(brain.get(), ncount);
}

void Beast::learn() {
    if (!(dammage > 0.0f)) return;
    links();
    links_.learn(brain.get());
}

// ---------------------------------------------------------------------------------------------
// The body step

void Beast::act(World* sc, Canvas& can) {
    // Eating and upkeep happen even to a dead beast.
    fat = static_cast<float>(fat + sc->compute_fat(x, y, radi));
    if (fat > 1.0f) fat = 1.0f;
    fat = static_cast<float>(fat - 0.0001);
    fat = static_cast<float>(fat - num_optical * 0.0000001);
    if (!(dammage > 0.0f)) return;

    if (dammage < 1.0f) dammage = static_cast<float>(dammage + 0.0001);

    // Wheels: motor activity adds its magnitude to the store.
    const float left = left_motor ? clamp_level(left_motor->charge, -1.0f, 1.0f) : 0.0f;
    const float right = right_motor ? clamp_level(right_motor->charge, -1.0f, 1.0f) : 0.0f;
    fat = static_cast<float>(left > 0.0f ? fat + left * 0.0001 : fat - left * 0.0001);
    fat = static_cast<float>(right > 0.0f ? fat + right * 0.0001 : fat - right * 0.0001);

    const double forward = (static_cast<double>(left) + right) / 10.0;
    const double turn = 0.03 * (static_cast<double>(left) - right);
    heading += turn;
    // c and s are 32-bit, and used again in double below: to_float32 keeps their rounding.
    const float c = to_float32(std::cos(heading));
    const float s = to_float32(std::sin(heading));
    const float nx = static_cast<float>(x + forward * c);
    const float ny = static_cast<float>(y + forward * s);
    if (sc->ok_move(nx, ny, this)) {
        x = nx;
        y = ny;
    }

    process_bumpers(sc);
    process_eyes(sc, can);
    process_jaws(sc);
    process_nose(sc);
    process_smell(sc);
    process_voice(sc);

    if (pain) add_input(pain, 1.0 - dammage);
    if (hunger) {
        if (fat > 1.0f) fat = 1.0f;
        hunger->stimin = 1.0f - fat;
    }
    if (left_wind || right_wind) {
        const double w = (std::sin(sc->wind_direction() - heading) + 1.0) / 2.0;
        if (right_wind) add_input(right_wind, w);
        if (left_wind) add_input(left_wind, 1.0 - w);
    }
    if (!(fat > 0.0f)) {
        fat = 0.0f;
        dammage = -1.0f;
    }
    if (random(25) == 0) {
        sc->add_smell(x - c * 1.5 * radi, y - s * 1.5 * radi, 0.1f);
    }
}

// ---------------------------------------------------------------------------------------------
// Whiskers

void Beast::process_bumpers(World* sc) {
    if (!bumper || num_bumper < 1) return;

    auto feel = [this](double d, auto bearing) {
        if (!(bumper_length > d)) return;
        if (d < 0.0) d = 0.0;
        const double a = bearing();
        // A sector width of 0 gives no whisker number at all: whisker 0 takes such a touch.
        const double q = a / bumper_angle;
        long w = std::fabs(q) < 1e9 ? static_cast<long>(q) % num_bumper : 0;
        if (w < 0) w = 0;
        if (w >= num_bumper) w = num_bumper - 1;
        Neuron* np = bumper[w];
        if (np == nullptr) return;
        // Reach 0 lets only overlapping bodies through (d counted as 0); they read 1.0 rather
        // than the infinity the division would give.
        const double reading = bumper_length != 0.0f ? (1.0 - d) / bumper_length : 1.0;
        add_input(np, reading);
    };

    // Every colliding thing has its bearing taken before its reach is checked, and taking a
    // bearing brings the heading back into -pi .. pi. Below, only what lies within reach is
    // measured (a bearing costs an arc tangent); the heading is left as all the bearings
    // would leave it.
    bring_heading_back(sc);

    // What is surely beyond reach would not be felt: the gap is not even measured.
    auto touch = [&](BoardO* o) {
        if (o == this || !o->can_collide || surely_apart(o, bumper_length)) return;
        feel(edge_gap(o), [&] { return static_cast<double>(angle_to(o, 0.0f)); });
    };
    const NearIndex& index = sc->near_index();
    if (near_objects(index, bumper_length)) {
        // The beasts, then the board objects, each in list order as the walk below.
        const auto first_beast = std::lower_bound(near_.begin(), near_.end(),
                                                  static_cast<std::uint32_t>(index.boardo_count()));
        for (auto k = first_beast; k != near_.end(); ++k) touch(index.object(*k));
        for (auto k = near_.begin(); k != first_beast; ++k) touch(index.object(*k));
    } else {
        for (Beast* b = first_beast(*sc); b != nullptr; b = next_beast(b)) touch(b);
        for (BoardO* o = sc->boardo_list(); o != nullptr; o = o->next) touch(o);
    }
    const double h = heading;
    feel(static_cast<float>(x - radi), [&] { return wall_bearing(std::numbers::pi - h); });
    feel(static_cast<float>(y - radi), [&] { return wall_bearing(-std::numbers::pi / 2.0 - h); });
    feel(static_cast<float>(sc->board_xmax() - x - radi), [&] { return wall_bearing(-h); });
    feel(static_cast<float>(sc->board_ymax() - y - radi),
         [&] { return wall_bearing(std::numbers::pi / 2.0 - h); });
}

bool Beast::near_objects(const NearIndex& index, float extra) {
    // An answer for a longer reach holds every object of a shorter one; the walks over it
    // measure each object, so the more distant ones change nothing.
    const NearQuery& q = near_query_;
    if (q.extra >= 0.0f && extra >= 0.0f && extra <= q.extra && q.version == index.version() &&
        index.active() && same_bits(q.x, x) && same_bits(q.y, y) && same_bits(q.radi, radi))
        return true;
    near_query_.extra = -1.0f;
    if (!index.near(x, y, radi, extra, near_)) return false;
    near_query_ = NearQuery{index.version(), x, y, radi, extra};
    return true;
}

void Beast::bring_heading_back(World* sc) {
    // angle_to reduces the heading unless it already lies in -pi .. pi, so the first thing
    // whose bearing would be taken does all there is to do (one at the very same spot has no
    // bearing: angle_to returns before it reduces anything).
    auto reduced = [this] { return heading >= -std::numbers::pi && heading <= std::numbers::pi; };
    auto bearing = [this](BoardO* o) {
        if (o != this && o->can_collide) angle_to(o, 0.0f);
    };
    for (Beast* b = first_beast(*sc); b != nullptr && !reduced(); b = next_beast(b)) bearing(b);
    for (BoardO* o = sc->boardo_list(); o != nullptr && !reduced(); o = o->next) bearing(o);
}

// ---------------------------------------------------------------------------------------------
// Eyes

namespace {

/// Whether an eye has a neuron that anything listens to (only those cast rays).
bool eye_sees(const OptAngle& eye) {
    return eye.np != nullptr && eye.np->nstims != 0;
}

/// Rays one eye casts at the scene's resolution: one per resolution step of its half-width,
/// at least one, at most MAX_EYE_RAYS.
long long eye_rays(const OptAngle& eye, double min_angle) {
    double q = eye.focus / min_angle;
    if (!(q >= 1.0)) q = 1.0;
    if (q > MAX_EYE_RAYS) q = MAX_EYE_RAYS;
    return static_cast<int>(q);
}

}  // namespace

long long Beast::eye_rays(double resolution) const {
    long long total = 0;
    for (int i = 0; i < num_optical; ++i)
        if (eye_sees(optical[i])) total += ::eye_rays(optical[i], resolution);
    if (total <= MAX_BEAST_RAYS) return total;
    long long capped = 0;
    for (int i = 0; i < num_optical; ++i)
        if (eye_sees(optical[i]))
            capped += ::eye_rays(optical[i], resolution) * MAX_BEAST_RAYS / total;
    return capped;
}

void Beast::cast_eye_rays(double seen_heading, double resolution, std::uint32_t& state,
                          RaySight& sight) {
    long long total = 0;
    for (int i = 0; i < num_optical; ++i)
        if (eye_sees(optical[i])) total += ::eye_rays(optical[i], resolution);
    for (int i = 0; i < num_optical; ++i) {
        const OptAngle& eye = optical[i];
        if (!eye_sees(eye)) continue;
        const double centre = eye.angle + seen_heading;
        const double spread = eye.focus;
        long long rays = ::eye_rays(eye, resolution);
        // Whole numbers, so the shares never add up to more than the cap.
        if (total > MAX_BEAST_RAYS) rays = rays * MAX_BEAST_RAYS / total;
        for (long long r = 0; r < rays; ++r) {
            const int k = random_from(state, 10000);
            const double dir = centre + (1.0 - k / 5000.0) * spread;
            add_input(eye.np, sight.brightness(dir, eye.band));
        }
    }
}

void Beast::process_eyes(World* sc, Canvas& can) {
    const double resolution = sc->optical_resolution();
    const long long rays = eye_rays(resolution);
    if (rays == 0 || sc->cast_rays_later(this, rays)) return;
    struct Now final : RaySight {
        World* sc;
        Beast* self;
        Canvas& can;
        Now(World* w, Beast* b, Canvas& c) : sc(w), self(b), can(c) {}
        float brightness(double dir, int band) override {
            return sc->solve_brightness(self, dir, band, can);
        }
    } now(sc, this, can);
    std::uint32_t state = random_state();
    cast_eye_rays(heading, resolution, state, now);
    set_random_state(state);
}

bool Beast::eyes_apart() const {
    // Every organ that adds to or sets an input while the beast acts (another beast's voice
    // adds to the ears).
    // The eyes' neurons lie in a span of the brain: what lies outside it is no eye's.
    const std::less<const Neuron*> before;
    const Neuron* lo = nullptr;
    const Neuron* hi = nullptr;
    for (int i = 0; i < num_optical; ++i) {
        const Neuron* np = optical[i].np;
        if (np == nullptr) continue;
        if (lo == nullptr || before(np, lo)) lo = np;
        if (hi == nullptr || before(hi, np)) hi = np;
    }
    if (lo == nullptr) return true;
    auto shared = [&](const Neuron* np) {
        if (before(np, lo) || before(hi, np)) return false;
        for (int i = 0; i < num_optical; ++i)
            if (optical[i].np == np) return true;
        return false;
    };
    auto any_shared = [&](const std::unique_ptr<Neuron*[]>& a, int n) {
        for (int i = 0; i < n; ++i)
            if (a[i] != nullptr && shared(a[i])) return true;
        return false;
    };
    for (const Neuron* np : {jaws_tired, taste, pain, hunger, left_wind, right_wind})
        if (np != nullptr && shared(np)) return false;
    return !any_shared(bumper, num_bumper) && !any_shared(nose, num_nose) &&
           !any_shared(left_ears, num_left_ears) && !any_shared(right_ears, num_right_ears);
}

// ---------------------------------------------------------------------------------------------
// Jaws, taste and jaw fatigue

void Beast::process_jaws(World* sc) {
    if (jaws_tired) add_input(jaws_tired, jaw_fatigue);

    // Another beast is in the jaws when it nearly touches and lies within 0.3 rad of ahead.
    auto in_jaws = [this](Beast* b, float& a) {
        if (b == this || !(edge_gap(b) < 0.2f)) return false;
        a = angle_to(b, static_cast<float>(-std::numbers::pi));
        return a > -0.3f && a < 0.3f;
    };
    // Calls `each` for every beast that may be in the jaws, in list order: a bite moves no
    // one, so the beasts near enough are the same for the bite and the taste.
    bool near_known = false;
    auto for_near_beasts = [&](auto each) {
        const NearIndex& index = sc->near_index();
        if (!near_known) near_known = near_objects(index, 0.2f);
        if (!near_known) {
            for (Beast* b = first_beast(*sc); b != nullptr; b = next_beast(b)) each(b);
            return;
        }
        const auto beasts = std::lower_bound(near_.begin(), near_.end(),
                                             static_cast<std::uint32_t>(index.boardo_count()));
        for (auto k = beasts; k != near_.end(); ++k) each(static_cast<Beast*>(index.object(*k)));
    };

    if (jaws) {
        double bite = clamp_level(jaws->charge, 0.0f, 1.0f);
        if (bite > 1.0 - jaw_fatigue) bite = 1.0 - jaw_fatigue;
        jaws->charge = static_cast<float>(bite);
        fat = static_cast<float>(fat - bite * 0.0001);
        if (bite > 0.0) {
            jaw_fatigue = static_cast<float>(jaw_fatigue + bite);
            for_near_beasts([&](Beast* b) {
                float a;
                if (!in_jaws(b, a)) return;
                heading += a / 2.0;
                const double harm = bite - b->armor;
                if (harm > 0.0) b->dammage = static_cast<float>(b->dammage - harm);
            });
        }
    }
    if (taste) {
        for_near_beasts([&](Beast* b) {
            float a;
            if (in_jaws(b, a)) add_input(taste, 1.0);
        });
    }
    if (jaw_fatigue > 0.0f) jaw_fatigue = static_cast<float>(jaw_fatigue - 0.05);
}

// ---------------------------------------------------------------------------------------------
// Nose, scent glands and voice

void Beast::process_nose(World* sc) {
    for (int i = 0; i < num_nose; ++i) {
        if (nose[i] == nullptr) continue;
        add_input(nose[i], sc->compute_smell(x, y, radi, nose_targets[i]));
    }
}

void Beast::process_smell(World* sc) {
    if (num_smell < 1) return;
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    for (int i = 0; i < num_smell; ++i) {
        const Neuron* np = smell[i];
        if (np == nullptr || !(np->charge > 0.0f)) continue;
        if (np->charge > random(1000) / 1000.0) {
            sc->add_smell(x - c * 1.5 * radi, y - s * 1.5 * radi, smell_targets[i]);
        }
    }
}

void Beast::process_voice(World* sc) {
    bool sounding = false;
    for (int i = 0; i < num_voice && !sounding; ++i) {
        sounding = voice[i] != nullptr && voice[i]->charge > 0.0f;
    }
    if (!sounding) return;  // a silent speaker changes nothing in any listener

    for (Beast* l = first_beast(*sc); l != nullptr; l = next_beast(l)) {
        if (l == this || (l->num_left_ears < 1 && l->num_right_ears < 1)) continue;
        const double dx = x - l->x;
        const double dy = y - l->y;
        double d = (std::sqrt(dx * dx + dy * dy) - 2.0) / 4.0;
        if (d < 1.0) d = 1.0;
        const double a = std::atan2(dy, dx) - l->heading;
        double right = (std::sin(a) + 1.0) / 2.0;
        double left = 1.0 - right;
        right = right / d;
        left = left / d;
        for (int v = 0; v < num_voice; ++v) {
            if (voice[v] == nullptr || !(voice[v]->charge > 0.0f)) continue;
            for (int e = 0; e < l->num_right_ears; ++e) {
                if (l->right_ears[e]) add_input(l->right_ears[e], right);
            }
            for (int e = 0; e < l->num_left_ears; ++e) {
                if (l->left_ears[e]) add_input(l->left_ears[e], left);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Beast::draw(Canvas& can, DispFlags& df) {
    int cx, cy;
    can.world_to_pix(x, y, cx, cy);
    if (hide_it || glyph.num_points < 2) return;

    const float jaw = jaws ? clamp_level(jaws->charge, 0.0f, 1.0f) : -1.0f;
    glyph.draw(can, x, y, heading, default_color, jaw);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setwritemode(COPY_PUT);

    if (df.show_circles) {
        setcolor(RED);
        circle(cx, cy, static_cast<int>(radi * can.scale));
        setcolor(LIGHTRED);
        circle(cx, cy, static_cast<int>((radi + bumper_length) * can.scale));
    }
    if (!df.show_status) return;

    setcolor(LIGHTGRAY);
    rectangle(cx - 6, cy - 6, cx + 6, cy + 6);
    setcolor(RED);
    if (dammage <= 0.0f) {
        line(cx - 2, cy - 2, cx + 2, cy + 2);
        line(cx - 2, cy + 2, cx + 2, cy - 2);
    } else if (dammage <= 0.25f) {
        line(cx - 2, cy - 2, cx + 2, cy + 2);
        line(cx - 2, cy + 2, cx, cy);
    } else if (dammage <= 0.5f) {
        line(cx - 2, cy - 2, cx + 2, cy + 2);
    } else if (dammage <= 0.75f) {
        line(cx - 2, cy - 2, cx, cy);
    }
    // The fat bar: green for what is stored, red for what is missing.
    const float fb = clamp_level(fat, -1.0f, 2.0f) * 8.0f;
    const int f = static_cast<int>(fb);
    setcolor(LIGHTGREEN);
    line(cx - 4, cy - 4, cx + f - 4, cy - 4);
    setcolor(RED);
    line(cx + f - 4, cy - 4, cx + 4, cy - 4);
}
