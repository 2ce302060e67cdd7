// One simulation tick, and the services the scenario offers its beasts while they act:
// movement checks, board bounds and sight.
#include <chrono>
#include <cmath>
#include <functional>
#include <typeinfo>
#include <utility>

#include "boardo/vector.h"
#include "platform/graphics.h"
#include "scena/scena.h"
#include "window/window.h"

// ---------------------------------------------------------------------------------------------
// The tick

namespace {

/// Rays below which the rays of an act pass are cast on the calling thread, and the act pass
/// is not split for them unless asked.
constexpr long long MIN_SHARED_RAYS = 512;

/// While `b` runs its part of `pass`: asks the cache for the brain of the beast after `b`,
/// and for the object of the one after that. Each is asked for one beast earlier than it is
/// read, so that at large scenes the pass waits on memory for none of them.
inline void prefetch_ahead(const Beast* b, BrainLinks::Pass pass) {
    const Beast* n = next_beast(b);
    if (n == nullptr) return;
    if (const Beast* after = next_beast(n)) after->prefetch_object();
    n->prefetch_brain(pass);
}

/// A beast's brain work as the shared passes weigh it: its neurons and links, none once dead.
/// links() brings the links up to date here, so no worker builds them.
std::int64_t brain_work(Beast* b) {
    return b->dammage > 0.0f ? b->ncount + std::int64_t(b->links().delivery_links()) : 0;
}

/// Before a pass over the beasts from `first`: asks for the first two as `prefetch_ahead`
/// would have.
inline void prefetch_start(const Beast* first, BrainLinks::Pass pass) {
    if (first == nullptr) return;
    if (const Beast* n = next_beast(first)) n->prefetch_object();
    first->prefetch_brain(pass);
}

}  // namespace

void Scenario::set_threads(int n, std::int64_t min_work) {
    threads_ = n > 1 ? n : 1;
    min_shared_work_ = min_work;
    if (workers_ && workers_->threads() != threads_) workers_.reset();
}

bool Scenario::shared_pass(BrainWorkers::Pass pass, bool next_soon) {
    if (threads_ <= 1 || beasts == nullptr || beasts->next == nullptr) return false;
    learn_order_.clear();
    brain_work_.clear();
    std::int64_t total = 0;
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        const std::int64_t w = brain_work(b);
        learn_order_.push_back(b);
        brain_work_.push_back(w);
        total += w;
    }
    if (total < min_shared_work_) return false;
    if (!workers_) workers_ = std::make_unique<BrainWorkers>(threads_);
    workers_->run(learn_order_, brain_work_, pass, next_soon);
    ++shared_passes_;
    return true;
}

void Scenario::fire() {
    for (BoardO* bo = boardos; bo != nullptr; bo = bo->next) bo->fire();
    // The act pass comes next: when the workers waited longer than their spin for their next
    // job in the last one, they had better sleep at once than spin beside it.
    if (shared_pass(BrainWorkers::Pass::fire, !act_outlasts_spin_)) return;
    prefetch_start(beasts, BrainLinks::Pass::fire);
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        prefetch_ahead(b, BrainLinks::Pass::fire);
        b->fire();
    }
}

bool Scenario::plain_objects() const {
    for (const BoardO* bo = boardos; bo != nullptr; bo = bo->next)
        if (typeid(*bo) != typeid(BoardO)) return false;
    for (const Beast* b = beasts; b != nullptr; b = next_beast(b))
        if (typeid(*b) != typeid(Beast)) return false;
    return true;
}

bool Scenario::may_cast_rays_later() const {
    if (act_order_ == ActOrder::serial || dispflags.show_sight) return false;
    // Automatically only where the rays are enough to share out (as many as the last pass cast).
    if (act_order_ == ActOrder::automatic && (threads_ <= 1 || last_act_rays_ < MIN_SHARED_RAYS))
        return false;
    if (!plain_objects()) return false;
    for (const Beast* b = beasts; b != nullptr; b = next_beast(b))
        if (!b->eyes_apart()) return false;
    return true;
}

bool Scenario::may_fire_while_acting() const {
    // A beast's act reads and changes its own brain, and of the others only their bodies
    // (a bite's harm) and, through its voice, their ears.
    if (!fire_while_acting_ || threads_ <= 1 || act_order_ == ActOrder::serial || beasts == nullptr)
        return false;
    if (!plain_objects()) return false;
    for (const Beast* b = beasts; b != nullptr; b = next_beast(b))
        if (b->num_voice > 0) return false;
    return true;
}

void Scenario::fire_and_act(Canvas& can) {
    if (!may_fire_while_acting()) {
        fire();
        act(can);
        return;
    }
    // The fire pass of the living beasts, as shared_pass would share it out.
    learn_order_.clear();
    brain_work_.clear();
    std::int64_t total = 0;
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        if (!(b->dammage > 0.0f)) continue;  // the fire of a dead beast does nothing
        const std::int64_t w = brain_work(b);
        learn_order_.push_back(b);
        brain_work_.push_back(w);
        total += w;
    }
    if (total < min_shared_work_ || learn_order_.size() < 2) {
        fire();
        act(can);
        return;
    }
    for (BoardO* bo = boardos; bo != nullptr; bo = bo->next) bo->fire();
    if (!workers_) workers_ = std::make_unique<BrainWorkers>(threads_);
    // Bites change other beasts' health while they may still be firing: the workers' pass
    // reads none of it (the beasts were taken alive here).
    workers_->start(learn_order_, brain_work_, BrainWorkers::Pass::fire_living);
    ++shared_passes_;
    ++fire_while_acting_passes_;
    firing_ = true;
    fire_next_ = 0;
    act(can);
}

void Scenario::wait_fired(const Beast* b) {
    if (fire_next_ < learn_order_.size() && learn_order_[fire_next_] == b)
        workers_->wait_item(fire_next_++);
}

void Scenario::act(Canvas& can) {
    sight_rays_.clear();
    meals_.clear();
    // The time taken decides only whether the workers spin through it (and what the
    // benchmarks see), never what a tick computes.
    using clock = std::chrono::steady_clock;
    auto seconds = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    const auto started = clock::now();
    rays_later_ = may_cast_rays_later();
    const std::int64_t rays_before = rays_cast;
    // While the objects act no drawing changes and no object comes or goes, so the sight
    // rays of every beast share one placing of each drawing. Rays cast later look through
    // the grid (a range of the objects at a time), unless the indexes are off.
    const SightCache::Grid grid = grids_ == Grids::never ? SightCache::Grid::never
                                  : grids_ == Grids::always || rays_later_
                                      ? SightCache::Grid::always
                                      : SightCache::Grid::automatic;
    sight_.use_grid(grid);
    sight_.begin(boardos, beasts);
    if (grids_ != Grids::never) near_.begin(boardos, beasts, xmax, ymax);
    act_times_.setup += seconds(started, clock::now());
    ray_jobs_.clear();
    // An object moves only while it acts: the sight cache and the index learn which one acts,
    // and bring its place up to date after. When the rays come later the sight cache keeps
    // the places of the start of the pass.
    std::size_t i = 0;
    auto act_one = [&](BoardO* o) {
        acting_entry_ = i;
        if (!rays_later_) sight_.acting(i);
        o->act(this, can);
        if (!rays_later_) sight_.acted(i);
        near_.moved(i);
        ++i;
    };
    // The rays are the workers' next job: they are woken to spin for it a little before the
    // acts end, so that none is still waking up when it comes.
    // While the fire pass runs on, the workers are busy with it and spin for the next job.
    const std::size_t wake_at = rays_later_ && workers_ && !firing_ ? wake_entry() : SIZE_MAX;
    for (BoardO* bo = boardos; bo != nullptr; bo = bo->next) act_one(bo);
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        if (i == wake_at) workers_->wake();
        if (firing_) wait_fired(b);
        act_one(b);
    }
    if (firing_) {
        workers_->finish();
        firing_ = false;
    }
    near_.end();
    // The workers' next job is the rays, when they come later, or else the next brain pass.
    const auto acted = clock::now();
    last_acts_ = acted - started;
    last_act_entries_ = i;
    const bool long_wait = threads_ > 1 && acted - started > BrainWorkers::spin_budget;
    bool smells_moved = false;
    if (rays_later_) {
        sight_end_.use_grid(grid);
        smells_moved = cast_later_rays();
        ++move_first_passes_;
    }
    const auto rays_done = clock::now();
    last_act_rays_ = rays_cast - rays_before;
    sight_.end();
    rays_later_ = false;
    if (!smells_moved) move_smells();
    act_outlasts_spin_ = long_wait;
    act_times_.serial += seconds(started, acted);
    act_times_.rays += seconds(acted, rays_done);
    act_times_.rest += seconds(rays_done, clock::now());
    ++act_times_.passes;
}

std::size_t Scenario::wake_entry() const {
    // The acts took about as long as in the last pass, spread evenly over the objects.
    constexpr std::chrono::microseconds lead{80};
    if (last_acts_ <= lead) return 0;
    const double left = std::chrono::duration<double>(lead) / last_acts_;
    return static_cast<std::size_t>(static_cast<double>(last_act_entries_) * (1.0 - left));
}

bool Scenario::cast_rays_later(BoardO* looker, long long rays) {
    if (!rays_later_) return false;
    const std::uint32_t state = random_state();
    ray_jobs_.push_back({static_cast<Beast*>(looker), acting_entry_, state, looker->heading, rays});
    set_random_state(random_jump(state, static_cast<std::uint64_t>(rays)));
    rays_cast += rays;
    return true;
}

void Scenario::post_process() {
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        if (b->dammage > 0.0f) continue;
        const float xx = b->x;
        const float yy = b->y;
        remove(b);
        for (int i = 0; i < 20; ++i) {
            const int r1 = random(90);
            const int r2 = random(90);
            add_fat(xx + r2 / 15.0 - 2.0, yy + r1 / 15.0 - 2.0, 0.1f);
        }
        return;  // one death per tick
    }
    if (random(2000) == 0 && fat != nullptr) reap_fat(fat);
    // Scent added here goes to the smell list only, so the fat list is stable during the walk.
    for (LinkFloat* lf = fat; lf != nullptr; lf = lf->next) {
        if (random(500) == 0) add_smell(lf->x, lf->y, 1.0f);
    }
}

void Scenario::cycle() {
    for (BoardO* bo = boardos; bo != nullptr; bo = bo->next) bo->cycle();
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) b->cycle();
}

void Scenario::cycle_and_learn() {
    for (BoardO* bo = boardos; bo != nullptr; bo = bo->next) bo->cycle();
    if (shared_pass(BrainWorkers::Pass::cycle_learn)) return;
    // A beast's cycle and learning read and change its own brain only, so each beast can do
    // both at once: its learning then finds the neurons its cycle just brought into the cache.
    prefetch_start(beasts, BrainLinks::Pass::cycle_learn);
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        prefetch_ahead(b, BrainLinks::Pass::cycle_learn);
        b->cycle();
        b->learn();
    }
}

void Scenario::learn() {
    // A beast's learning reads and changes its own brain only, so the order of the beasts
    // does not matter to the result. Walking them last to first meets first the links the fire
    // pass touched last, and leaves in the cache those that the next fire pass starts with.
    learn_order_.clear();
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) learn_order_.push_back(b);
    for (std::size_t i = learn_order_.size(); i-- > 0;) {
        if (i > 1) learn_order_[i - 2]->prefetch_object();
        if (i > 0) learn_order_[i - 1]->prefetch_brain(BrainLinks::Pass::cycle_learn);
        learn_order_[i]->learn();
    }
}

// ---------------------------------------------------------------------------------------------
// Movement

int Scenario::ok_move(float x, float y, BoardO* bo) {
    const float old_x = bo->x;
    const float old_y = bo->y;
    bo->x = x;
    bo->y = y;
    auto blocked = [bo](BoardO* other) {
        return other != bo && other->can_collide && !bo->surely_apart(other, 0.0f) &&
               bo->edge_gap(other) < 0.0f;
    };
    bool hit = false;
    // Whether anything blocks does not depend on the order the objects are tried in.
    if (near_.near(x, y, bo->radi, 0.0f, near_move_)) {
        for (std::size_t k = 0; k < near_move_.size() && !hit; ++k) {
            hit = blocked(near_.object(near_move_[k]));
        }
    } else {
        for (BoardO* o = boardos; o != nullptr && !hit; o = o->next) hit = blocked(o);
        for (Beast* b = beasts; b != nullptr && !hit; b = next_beast(b)) hit = blocked(b);
    }
    bo->x = old_x;
    bo->y = old_y;
    if (hit) return 0;
    const float r = bo->radi;
    if (x - r < 0 || y - r < 0 || x + r > xmax || y + r > ymax) return 0;
    return 1;
}

void Scenario::check_all_beasts_in_bounds() {
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        if (b->x - b->radi < 0) b->x = b->radi;
        if (b->y - b->radi < 0) b->y = b->radi;
        if (b->x + b->radi > xmax) b->x = static_cast<float>(xmax - b->radi);
        if (b->y + b->radi > ymax) b->y = static_cast<float>(ymax - b->radi);
    }
}

// ---------------------------------------------------------------------------------------------
// Sight

namespace {

/// What an eye of band `band` sees of a hit's colour.
float band_brightness(int band, float red, float green, float blue) {
    switch (band) {
        case 0:
            return static_cast<float>((red + green + blue) / 3.0);
        case 1:
            return red;
        case 2:
            return green;
        case 3:
            return blue;
        default:
            return 0.0f;
    }
}

/// Colour of a sight line for each band.
int sight_color(int band) {
    switch (band) {
        case 0:
            return LIGHTGRAY;
        case 1:
            return RED;
        case 2:
            return GREEN;
        case 3:
            return BLUE;
        default:
            return YELLOW;
    }
}

}  // namespace

void Scenario::look_all(const BoardO* bop, const Vector& ray, float& dist, float& red, float& green,
                        float& blue) {
    auto look = [&](BoardO* o) {
        if (o == bop || !o->can_collide) return;
        float d, r, g, b;
        if (o->solve(ray, &d, &r, &g, &b) && d > 0.0f && d < dist) {
            dist = d;
            red = r;
            green = g;
            blue = b;
        }
    };
    for (BoardO* o = boardos; o != nullptr; o = o->next) look(o);
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) look(b);
}

float Scenario::solve_brightness(BoardO* bop, double oa, int band, Canvas& /*can*/) {
    ++rays_cast;
    float dist = 1000000.0f;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    Vector ray;
    ray.x = bop->x;
    ray.y = bop->y;
    ray.dx = static_cast<float>(std::cos(oa));
    ray.dy = static_cast<float>(std::sin(oa));

    if (sight_.active()) {
        sight_.look(bop, ray, dist, red, green, blue);
    } else {
        look_all(bop, ray, dist, red, green, blue);
    }

    if (dispflags.show_sight) {
        const float len = dist < 100.0f ? dist : 100.0f;
        sight_rays_.push_back(
            SightRay{ray.x, ray.y, ray.x + len * ray.dx, ray.y + len * ray.dy, sight_color(band)});
    }

    return band_brightness(band, red, green, blue);
}

namespace {

/// An eye's view of one ray for the rays cast after the moves: the objects before the looker
/// where their acts left them, those after it where they stood before theirs.
class LaterSight final : public Beast::RaySight {
  public:
    LaterSight(const SightCache& ended, const SightCache& started, std::size_t looker,
               const Beast& beast, SightCache::LookScratch& a, SightCache::LookScratch& b)
        : ended_(ended), started_(started), looker_(looker), beast_(beast), a_(a), b_(b) {}
    float brightness(double dir, int band) override {
        Vector ray;
        ray.x = beast_.x;
        ray.y = beast_.y;
        ray.dx = static_cast<float>(std::cos(dir));
        ray.dy = static_cast<float>(std::sin(dir));
        float dist = 1000000.0f;
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        SightCache::look_split(ended_, started_, a_, b_, ray, looker_, dist, red, green, blue);
        return band_brightness(band, red, green, blue);
    }

  private:
    const SightCache& ended_;
    const SightCache& started_;
    std::size_t looker_;
    const Beast& beast_;
    SightCache::LookScratch& a_;
    SightCache::LookScratch& b_;
};

}  // namespace

bool Scenario::cast_later_rays() {
    const auto started = std::chrono::steady_clock::now();
    sight_end_.begin(boardos, beasts, &sight_);
    act_times_.ray_setup +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double resolution = optical_min_angle;
    const std::size_t threads = static_cast<std::size_t>(threads_);
    if (ray_scratch_.size() < 2 * threads) ray_scratch_.resize(2 * threads);
    const std::function<void(int, std::size_t)> task = [&](int share, std::size_t j) {
        RayJob& job = ray_jobs_[j];
        const std::size_t k = 2 * static_cast<std::size_t>(share);
        LaterSight sight(sight_end_, sight_, job.entry, *job.beast, ray_scratch_[k],
                         ray_scratch_[k + 1]);
        std::uint32_t state = job.state;
        job.beast->cast_eye_rays(job.heading, resolution, state, sight);
    };
    long long total = 0;
    brain_work_.clear();
    for (const RayJob& job : ray_jobs_) {
        total += job.rays;
        brain_work_.push_back(job.rays);
    }
    bool smells_moved = false;
    // As many rays as the brain work worth sharing out: a smaller least brain work asked
    // for makes for fewer rays too.
    const long long least = min_shared_work_ >= default_min_shared_work
                                ? MIN_SHARED_RAYS
                                : MIN_SHARED_RAYS * min_shared_work_ / default_min_shared_work;
    if (threads_ > 1 && total >= least && ray_jobs_.size() > 1) {
        if (!workers_) workers_ = std::make_unique<BrainWorkers>(threads_);
        // The smell particles drift meanwhile: the rays see none of them, and the noses have
        // all smelled.
        const std::function<void()> drift = [this] { move_smells(); };
        if (!(brains_with_rays_ && cycle_with_rays(task, drift)))
            workers_->run_tasks(brain_work_, task, true, &drift);
        smells_moved = true;
    } else {
        for (std::size_t j = 0; j < ray_jobs_.size(); ++j) task(0, j);
    }
    sight_end_.end();
    // The places at the end of this pass are those at the start of the next: the caches
    // trade roles, so that each moved drawing is placed once a tick.
    sight_.end();
    std::swap(sight_, sight_end_);
    return smells_moved;
}

bool Scenario::cycle_with_rays(const std::function<void(int, std::size_t)>& rays,
                               const std::function<void()>& side) {
    // Every beast in list order, its rays' job if it has one, and its brain's work as
    // shared_pass weighs it.
    constexpr std::int64_t RAY_WORK = 500;  ///< brain work (neurons and links) of about a ray
    beast_items_.clear();
    item_rays_.clear();
    item_work_.clear();
    std::int64_t brain_total = 0;
    std::size_t j = 0;
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        const std::int64_t w = brain_work(b);
        brain_total += w;
        std::int64_t ray_work = 0;
        std::ptrdiff_t job = -1;
        if (j < ray_jobs_.size() && ray_jobs_[j].beast == b) {
            ray_work = ray_jobs_[j].rays * RAY_WORK;
            job = static_cast<std::ptrdiff_t>(j++);
        }
        beast_items_.push_back(b);
        item_rays_.push_back(job);
        item_work_.push_back(w + ray_work);
    }
    if (j != ray_jobs_.size() || brain_total < min_shared_work_) return false;
    for (BoardO* bo = boardos; bo != nullptr; bo = bo->next) bo->cycle();
    const std::function<void(int, std::size_t)> task = [&](int thread, std::size_t k) {
        if (item_rays_[k] >= 0) rays(thread, static_cast<std::size_t>(item_rays_[k]));
        Beast* b = beast_items_[k];
        b->cycle();
        b->learn();
    };
    workers_->run_tasks(item_work_, task, true, &side);
    ++shared_passes_;
    ++brains_with_rays_passes_;
    brains_done_ = true;
    return true;
}

void Scenario::run_tick(Canvas& can) {
    brains_with_rays_ = true;
    fire_and_act(can);
    brains_with_rays_ = false;
    post_process();
    if (!brains_done_) cycle_and_learn();
    brains_done_ = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void Scenario::draw_sight_rays(const Canvas& can) const {
    setwritemode(COPY_PUT);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    for (const SightRay& r : sight_rays_) {
        int x1, y1, x2, y2;
        can.world_to_pix(r.x1, r.y1, x1, y1);
        can.world_to_pix(r.x2, r.y2, x2, y2);
        setcolor(r.color);
        line(x1, y1, x2, y2);
    }
}

void Scenario::draw_objects(Canvas& can, BoardO* skip) {
    for (BoardO* bo = boardos; bo != nullptr; bo = bo->next) {
        if (bo != skip) bo->draw(can, dispflags);
    }
    for (Beast* b = beasts; b != nullptr; b = next_beast(b)) {
        if (b != skip) b->draw(can, dispflags);
    }
    draw_smells(can);
    draw_fat(can);
}

void Scenario::draw(Canvas& can) {
    draw_objects(can, nullptr);
    turn_wind_for_frame();
}

void Scenario::draw2(Canvas& can, BoardO* blink_bo) {
    draw_objects(can, blink_bo);
}
