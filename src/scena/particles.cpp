// Smell and fat particles, the wind, and the two field measurements a beast takes of them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "boardo/vector.h"
#include "platform/graphics.h"
#include "platform/marks.h"
#include "scena/scena.h"
#include "window/window.h"

// ---------------------------------------------------------------------------------------------
// Particle storage

void ParticleStore::relink(std::size_t from) {
    LinkFloat* base = nodes.data();
    const std::size_t n = nodes.size();
    if (from >= n) return;
    if (from == 0) base[from++].next = nullptr;
    for (std::size_t i = from; i < n; ++i) base[i].next = &base[i - 1];
}

LinkFloat* ParticleStore::head() {
    return nodes.empty() ? nullptr : &nodes.back();
}

LinkFloat* ParticleStore::push(float xx, float yy, float vv) {
    const LinkFloat* old_data = nodes.data();
    LinkFloat lf;
    lf.x = xx;
    lf.y = yy;
    lf.v = vv;
    nodes.push_back(lf);
    // A grown array moved every node: the chain is rebuilt, otherwise only the new link is set.
    relink(nodes.data() == old_data ? nodes.size() - 1 : 0);
    return head();
}

std::ptrdiff_t ParticleStore::index_of(const LinkFloat* lfp) const {
    if (nodes.empty() || lfp < nodes.data() || lfp >= nodes.data() + nodes.size()) return -1;
    return lfp - nodes.data();
}

LinkFloat* ParticleStore::erase(std::size_t index) {
    if (index >= nodes.size()) return head();
    nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(index));
    relink(index);
    return head();
}

LinkFloat* ParticleStore::erase_at(std::span<const std::uint32_t> gone) {
    if (gone.empty()) return head();
    // The runs between the gone nodes close up in order (each a block copy), and only the
    // nodes from the first gap on change their links.
    LinkFloat* base = nodes.data();
    std::size_t out = gone[0];
    for (std::size_t k = 0; k < gone.size(); ++k) {
        const std::size_t from = std::size_t{gone[k]} + 1;
        const std::size_t to = k + 1 < gone.size() ? gone[k + 1] : nodes.size();
        std::copy(base + from, base + to, base + out);
        out += to - from;
    }
    nodes.resize(out);
    relink(gone[0]);
    return head();
}

void ParticleStore::clear() {
    nodes.clear();
    nodes.shrink_to_fit();
}

// ---------------------------------------------------------------------------------------------
// List operations

ParticleStore* Scenario::store_for(LinkFloat*& head) {
    if (&head == &smells) return &smell_store;
    if (&head == &fat) return &fat_store;
    return nullptr;
}

void Scenario::add_lf(LinkFloat*& head, int& num, float xx, float yy, float vv) {
    if (ParticleStore* store = store_for(head)) {
        head = store->push(xx, yy, vv);
        if (store == &smell_store && smell_grid_.valid())
            smell_grid_.added(static_cast<std::uint32_t>(store->nodes.size() - 1), xx, yy);
    } else {
        auto* lf = new LinkFloat;
        lf->x = xx;
        lf->y = yy;
        lf->v = vv;
        lf->next = head;
        head = lf;
    }
    ++num;
}

void Scenario::remove_lf(LinkFloat*& head, int& num, LinkFloat* lfp) {
    if (lfp == nullptr) return;
    if (ParticleStore* store = store_for(head)) {
        const std::ptrdiff_t i = store->index_of(lfp);
        if (i < 0) return;
        head = store->erase(static_cast<std::size_t>(i));
        if (store == &smell_store) smells_changed();
        --num;
        return;
    }
    for (LinkFloat** link = &head; *link != nullptr; link = &(*link)->next) {
        if (*link != lfp) continue;
        *link = lfp->next;
        delete lfp;
        --num;
        return;
    }
}

void Scenario::clear_lf(LinkFloat*& head, int& num) {
    if (ParticleStore* store = store_for(head)) {
        store->clear();
        if (store == &smell_store) smells_changed();
    } else {
        while (head != nullptr) {
            LinkFloat* next = head->next;
            delete head;
            head = next;
        }
    }
    head = nullptr;
    num = 0;
}

void Scenario::add_smell(double xx, double yy, float value) {
    add_lf(smells, num_smells, static_cast<float>(xx), static_cast<float>(yy), value);
}

void Scenario::add_fat(double xx, double yy, float value) {
    add_lf(fat, num_fat, static_cast<float>(xx), static_cast<float>(yy), value);
}

void Scenario::reap_fat(LinkFloat* lfp) {
    remove_lf(fat, num_fat, lfp);
}

void Scenario::reset_smells() {
    clear_lf(smells, num_smells);
}

void Scenario::reset_fats() {
    clear_lf(fat, num_fat);
}

// ---------------------------------------------------------------------------------------------
// Drift, wind and measurements

namespace {

/// Drifts the particles `first` .. `last` - 1 of `nodes` by (dx, dy); true when one of them is
/// now off the board (outside [0, right] x [0, bottom]). No branch on the data: on x86-64 both
/// coordinates move at once, each widened to double, moved and rounded back to float exactly
/// as one at a time would be.
bool drift_block(LinkFloat* nodes, std::size_t first, std::size_t last, double dx, double dy,
                 double right, double bottom) {
#if defined(__x86_64__)
    static_assert(offsetof(LinkFloat, y) == offsetof(LinkFloat, x) + sizeof(float));
    const __m128d step = _mm_set_pd(dy, dx);
    const __m128d limit = _mm_set_pd(bottom, right);
    const __m128d zero = _mm_setzero_pd();
    __m128d off = zero;
    for (std::size_t i = first; i < last; ++i) {
        auto* xy =
            reinterpret_cast<__m128i*>(reinterpret_cast<char*>(&nodes[i]) + offsetof(LinkFloat, x));
        const __m128 at =
            _mm_cvtpd_ps(_mm_add_pd(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(xy))), step));
        _mm_storel_epi64(xy, _mm_castps_si128(at));
        const __m128d wide = _mm_cvtps_pd(at);
        off = _mm_or_pd(off, _mm_or_pd(_mm_cmplt_pd(wide, zero), _mm_cmpgt_pd(wide, limit)));
    }
    return _mm_movemask_pd(off) != 0;
#else
    bool off = false;
    for (std::size_t i = first; i < last; ++i) {
        LinkFloat& lf = nodes[i];
        lf.x = static_cast<float>(lf.x + dx);
        lf.y = static_cast<float>(lf.y + dy);
        off |= (lf.x < 0.0f) | (lf.y < 0.0f) | (lf.x > right) | (lf.y > bottom);
    }
    return off;
#endif
}

/// Drifts every particle of `nodes` by (dx, dy) and puts the indices of those now off the
/// board in `gone`, ascending. A block is looked through for the particles that went only
/// when one of them did, which is rare.
void drift_all(std::vector<LinkFloat>& nodes, double dx, double dy, double right, double bottom,
               std::vector<std::uint32_t>& gone) {
    constexpr std::size_t BLOCK = 64;
    gone.clear();
    LinkFloat* base = nodes.data();
    const std::size_t n = nodes.size();
    for (std::size_t first = 0; first < n; first += BLOCK) {
        const std::size_t last = std::min(n, first + BLOCK);
        if (!drift_block(base, first, last, dx, dy, right, bottom)) continue;
        for (std::size_t i = first; i < last; ++i) {
            const LinkFloat& lf = base[i];
            if (lf.x < 0.0f || lf.y < 0.0f || lf.x > right || lf.y > bottom)
                gone.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

}  // namespace

void Scenario::move_smells() {
    const double dx = smell_cos;
    const double dy = smell_sin;
    const double right = xmax;
    const double bottom = ymax;
    // Every particle moves before any is dropped, which the list walk does as well: a removal
    // never changes how another particle moves. So those that went are taken out after all
    // have moved, oldest first, and the grid is told which ones. The pass stays on this
    // thread, whose cache holds the particles for the noses: shared out over the workers
    // (tried on the 256-beast bench scene) the drift itself took a third less time, but
    // closing up the array and the noses' readings that follow took longer by more.
    drift_all(smell_store.nodes, dx, dy, right, bottom, smell_gone_);
    smell_grid_.drifted(dx, dy, smell_gone_, smell_store.nodes, right, bottom);
    smells = smell_store.erase_at(smell_gone_);
    num_smells = static_cast<int>(smell_store.nodes.size());
    new_smell_period();
}

void Scenario::smells_changed() {
    smell_grid_.invalidate();
    new_smell_period();
}

void Scenario::new_smell_period() {
    smell_queries_last_ = smell_queries_;
    smell_queries_ = 0;
}

void Scenario::do_wind(int force) {
    if (force == 0 && random(100) != 0) return;
    const int a = random(10000);
    set_wind(wind_dir + (1.0 - a / 5000.0) * 0.1);
}

void Scenario::set_wind(double dir) {
    wind_dir = dir;
    wind_cos = std::cos(wind_dir);
    wind_sin = std::sin(wind_dir);
    smell_cos = wind_cos * 0.02;
    smell_sin = wind_sin * 0.02;
}

namespace {

/// What a particle within reach adds to `sum` for a nose tuned to `targ`. The sum is double;
/// only the reading is 32-bit.
inline double smell_part(double sum, const LinkFloat& lf, float targ) {
    const double d = std::fabs(targ - lf.v) * 10.0;
    const double w = 1.0 - d;
    if (w > 0.0) sum = sum + w * 0.1;
    return sum;
}

/// What one smell particle adds to a nose tuned to `targ` at (xx, yy): `sum` plus its part
/// when it lies strictly within `rr` (r2 = rr * rr).
inline double smell_step(double sum, const LinkFloat& lf, double xx, double yy, double r2,
                         float targ) {
    const double dx = xx - lf.x;
    const double dy = yy - lf.y;
    if (!(r2 > dx * dx + dy * dy)) return sum;
    return smell_part(sum, lf, targ);
}

/// A grid pays for its build once this many noses read the same field.
constexpr int GRID_QUERIES = 4;

}  // namespace

float Scenario::compute_smell_all(double xx, double yy, double rr, float targ) const {
    double sum = 0.0;
    const double r2 = rr * rr;
    const std::vector<LinkFloat>& nodes = smell_store.nodes;
    // List order is newest first: the array is walked from its end so the sum adds up in the
    // same order as a walk along `next`.
    for (std::size_t i = nodes.size(); i-- > 0;) sum = smell_step(sum, nodes[i], xx, yy, r2, targ);
    return static_cast<float>(sum);
}

float Scenario::compute_smell(double xx, double yy, double rr, float targ) {
    ++smell_queries_;
    const std::vector<LinkFloat>& nodes = smell_store.nodes;
    if (grids_ == Grids::never) return compute_smell_all(xx, yy, rr, targ);
    if (!smell_grid_.valid() && (grids_ == Grids::always || smell_queries_last_ >= GRID_QUERIES ||
                                 smell_queries_ >= GRID_QUERIES))
        smell_grid_.build(nodes, xmax, ymax);
    if (!smell_grid_.within(xx, yy, rr, smell_near_, nodes))
        return compute_smell_all(xx, yy, rr, targ);
    // Only particles out of reach are left out, and the rest come newest first, so the sum is
    // the one the full walk gives.
    double sum = 0.0;
    for (std::uint32_t i : smell_near_) sum = smell_part(sum, nodes[i], targ);
    return static_cast<float>(sum);
}

float Scenario::compute_fat(double xx, double yy, double rr) {
    const double r2 = rr * rr;
    std::vector<LinkFloat>& nodes = fat_store.nodes;
    for (std::size_t i = nodes.size(); i-- > 0;) {
        const double dx = xx - nodes[i].x;
        const double dy = yy - nodes[i].y;
        if (!(r2 > dx * dx + dy * dy)) continue;
        const float v = nodes[i].v;
        reap_fat(&nodes[i]);
        meals_.push_back(Meal{xx, yy});
        return v;
    }
    return 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

/// The colour of a scent mark: 1 to 5 by the scent value. Clamped before the conversion, so
/// no value (however odd) is cast out of range.
inline int smell_color(float v) {
    const double cv = v * 5.0;
    return !(cv >= 1.0) ? 1 : cv >= 5.0 ? 5 : static_cast<int>(cv);
}

inline void draw_smell_mark(gfx::MarkWriter& marks, const Canvas& can, const LinkFloat& lf) {
    int px, py;
    can.world_to_pix(lf.x, lf.y, px, py);
    marks.mark(px, py, smell_color(lf.v));
}

}  // namespace

void Scenario::draw_smells(Canvas& can) {
    if (!dispflags.show_smell || smells == nullptr) return;
    // Marks overlap and the later one wins, so they are drawn in list order, newest first.
    gfx::MarkWriter marks;
    if (smells == smell_store.head()) {
        // The list runs backwards through the array: the same order without chasing `next`.
        const std::vector<LinkFloat>& nodes = smell_store.nodes;
        for (std::size_t i = nodes.size(); i-- > 0;) draw_smell_mark(marks, can, nodes[i]);
    } else {
        for (const LinkFloat* lf = smells; lf != nullptr; lf = lf->next)
            draw_smell_mark(marks, can, *lf);
    }
}

void Scenario::draw_fat(Canvas& can) {
    if (!dispflags.show_fat) return;
    setcolor(GREEN);
    for (LinkFloat* lf = fat; lf != nullptr; lf = lf->next) {
        int px, py;
        can.world_to_pix(lf->x, lf->y, px, py);
        rectangle(px - 1, py - 1, px + 1, py + 1);
    }
}
