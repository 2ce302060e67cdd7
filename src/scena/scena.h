// The world: a board with its board objects and beasts, food and scent particles, the wind,
// and the display switches (DispFlags, declared with the board objects). The scenario owns
// everything it lists. One simulation tick is fire, act, post_process, cycle and learn; the
// beasts call back into the scenario while they act, through the World it implements
// (ok_move, solve_brightness, compute_fat, compute_smell, add_smell).
//
// The scenario file is a keyword text file: "scenariofile", settings, then board objects and
// beasts by reference ("boardofile NAME", "beastfile NAME") or embedded ("boardo ...",
// "beast ..."), ending with "endscenario". Readers return 0 on success, 1 when the file cannot
// be opened and 3 on bad content; writers 0, 1 when the file cannot be created, 3 on a failed
// write.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "beast/beast.h"
#include "boardo/boardo.h"
#include "boardo/near_index.h"
#include "boardo/world.h"
#include "scena/brain_workers.h"
#include "scena/particle_grid.h"
#include "scena/sight.h"
#include "scena/tick_count.h"

class Canvas;

/// One particle, a node of a singly linked particle list.
class LinkFloat {
  public:
    LinkFloat* next = nullptr;  ///< next (older) particle
    float x = 0.0f;             ///< position, world units
    float y = 0.0f;
    float v = 0.0f;  ///< scent value (smell) or food amount (fat)
};

/// Storage behind one of the scenario's particle lists. The nodes lie in one array in the
/// order they were added (oldest first) and are chained newest to oldest, so the list seen
/// through `next` grows at its head while scans run over contiguous memory.
class ParticleStore {
  public:
    /// Adds a particle at the head; returns the new head.
    LinkFloat* push(float xx, float yy, float vv);
    /// Removes the node at `index`; returns the new head.
    LinkFloat* erase(std::size_t index);
    /// Index of `lfp` in the array, or -1 when it is not one of the nodes.
    std::ptrdiff_t index_of(const LinkFloat* lfp) const;
    /// Removes the nodes at the ascending indices `gone`, keeping the order of the rest;
    /// returns the new head.
    LinkFloat* erase_at(std::span<const std::uint32_t> gone);
    /// Frees every node.
    void clear();
    /// The head node (the newest) or null.
    LinkFloat* head();

    std::vector<LinkFloat> nodes;  ///< oldest first

  private:
    void relink(std::size_t from);
};

/// One sight ray as an act pass cast it while `show_sight` was set: its world end points and
/// the colour of its band.
struct SightRay {
    float x1, y1, x2, y2;
    int color;
};

/// Where a beast ate during an act pass: the place it ate from (where it stood when it
/// started to act).
struct Meal {
    double x, y;
};

/// The world a scene runs in.
/// What one scene may hold in all its objects together. A scene names its objects by file,
/// and one big drawing or beast named many times would otherwise multiply into gigabytes.
/// Each bound is twice the largest single object a file may hold (so a scene of the largest
/// beast or drawing still loads) and far above any scene a user builds by hand (samples hold
/// hundreds of neurons and points); together they keep a loaded scene within a few hundred MB.
inline constexpr std::int64_t SCENARIO_MAX_POINTS = 2 * std::int64_t(BOARD_GLYPH_MAX_POINTS);
inline constexpr std::int64_t SCENARIO_MAX_NEURONS = 2 * std::int64_t(BEAST_MAX_NEURONS);
inline constexpr std::int64_t SCENARIO_MAX_STIMS = 2 * BEAST_MAX_STIMS;

class Scenario final : public World {
  public:
    Scenario();
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Contents ---------------------------------------------------------------------------------

    /// Destroys every board object and beast and every particle; settings stay.
    void deallocate(int deep);
    /// Unlinks `bo` from whichever list holds it and destroys it (or hands it to
    /// `keep_removed`); nothing when it is in neither.
    void remove(BoardO* bo);
    /// When set, objects that `remove` unlinks go here instead of being destroyed: for a caller
    /// that still reads a removed beast's brain (the Python module's arrays look into it). It
    /// changes nothing the scene computes.
    std::vector<std::unique_ptr<BoardO>>* keep_removed = nullptr;
    /// The board object nearest (x, y) by drawing distance; the head when none is nearer than
    /// 50000; null for an empty list.
    BoardO* nearest_boardo(float x, float y);
    /// The same over the beasts.
    Beast* nearest_beast(float x, float y);
    /// The nearer of the two; ties go to the beast.
    BoardO* nearest(float x, float y);
    /// The object (board object or beast) of `identity` while it is in the scene, else null
    /// (also for 0, which no object has). Identities are never given twice, so an object that
    /// left the scene is never taken for a new one, even one at its old address: whoever must
    /// hold an object across calls that may destroy it (a tick, Delete, going back in time)
    /// holds its identity and finds it here.
    BoardO* find(std::uint64_t identity) const;
    /// The beast of `identity` while it is one of the scene's beasts, else null.
    Beast* find_beast(std::uint64_t identity) const;
    /// Resets the neurons of every beast.
    void reset_all_neurons();

    // Files ------------------------------------------------------------------------------------

    /// Reads a scenario file: 0, 1 cannot open, 3 bad content (the scenario is left empty).
    int read_file(const char* fname);
    /// Reads a scenario body up to "endscenario": 0 or 3.
    int read_file(FILE* fp);
    /// Writes a scenario file: 0, 1 cannot create, 3 a write failed.
    int write_file(const char* fname, int dumpit);
    /// Writes a scenario body; `dumpit` embeds every object: 0 or 3.
    int write_file(FILE* fp, int dumpit);
    /// Writes the scene as it stands after `tick` ticks of a run, so that reading the file
    /// back and running on gives what running on from here gives: every object embedded, in
    /// an order that reads back as the lists stand, each followed by its running state, then
    /// the particles, the wind, the random state and the tick (the "run_" lines of
    /// run_state.h). 0, 1 cannot create, 3 a write failed.
    int write_run_file(const char* fname, Tick tick);
    /// The body of such a file (what follows "scenariofile") to an open stream, for a copy of
    /// the whole running state kept in memory: 0, or 3 when a write failed.
    int write_run_body(FILE* fp, Tick tick);

    // Dialogs ----------------------------------------------------------------------------------

    /// File chooser, then load (or "New Scenario"): 0 loaded or new, 2 cancelled.
    int win_load();
    /// File chooser, then save: 0 saved, 2 cancelled.
    int win_save(int dumpit);
    /// File chooser, then save the scene with its running state after `tick` ticks (as a run
    /// saves it, write_run_file): 0 saved, 2 cancelled.
    int win_save_run(long tick);
    /// The scene-properties dialog.
    void win_props();
    /// File chooser, then add a board object (`do_beast` 0) or a beast at (px, py):
    /// 0 added, 1 failed, 2 cancelled.
    int pop_add_BoardO(float px, float py, int do_beast);

    // The tick ---------------------------------------------------------------------------------

    /// Every board object's fire, then every beast's.
    void fire();
    /// Every board object's act, then every beast's, then the scent drifts.
    void act(Canvas& can);
    /// fire, then act, with the same state as those two. When asked for (set_fire_while_acting)
    /// and the brains run on several threads, the acts in list order begin while the workers
    /// still fire the later brains, and each act waits only for its own beast's fire: taken
    /// where no act reads or changes another beast's brain (no beast has a voice) and every
    /// object is a plain board object or beast.
    void fire_and_act(Canvas& can);
    /// Off by default: on the machines measured, workers busy through the act pass slowed the
    /// acts more than the fire pass they hid saved.
    void set_fire_while_acting(bool on) { fire_while_acting_ = on; }
    /// One tick: fire, act, post_process, then cycle and learn, with the same state as those
    /// in turn. Where the rays of the act pass are shared out, each beast's cycle and learn
    /// follow its rays in the same job (post_process changes nothing they read: it removes a
    /// dead beast, whose passes do nothing, and adds particles).
    void run_tick(Canvas& can);
    /// At most one dead beast becomes food; otherwise food decays and gives off scent.
    void post_process();
    /// Every board object's cycle, then every beast's.
    void cycle();
    /// Every beast's learn.
    void learn();
    /// `cycle` then `learn`, in one hand-over when the brains run on several threads (a
    /// beast's learning reads only its own brain, so each beast may learn as soon as it has
    /// cycled).
    void cycle_and_learn();

    /// Threads for the brain passes (fire, cycle, learn): 1 runs everything on the calling
    /// thread. The results are the same for every count. Not stored in the scenario file.
    /// Below `min_work` (neurons and links of the living beasts) a pass is too small to
    /// share out and runs on the calling thread.
    void set_threads(int n, std::int64_t min_work = default_min_shared_work);
    int threads() const { return threads_; }
    /// Passes shared out over several threads so far.
    std::int64_t shared_passes() const { return shared_passes_; }
    /// Where the act passes' time went so far (steady clock, seconds), for benchmarks: the
    /// acts in list order (`setup` of them: the sight cache and the near index taken in), the
    /// rays cast after them (`ray_setup` of them: the second sight cache taken in), and the
    /// rest (sight and smell upkeep).
    struct ActTimes {
        double serial = 0.0, setup = 0.0, rays = 0.0, ray_setup = 0.0, rest = 0.0;
        std::int64_t passes = 0;
    };
    const ActTimes& act_times() const { return act_times_; }
    /// The calling thread's time in the shared passes so far (none on one thread).
    BrainWorkers::Times worker_times() const {
        return workers_ ? workers_->times() : BrainWorkers::Times{};
    }
    /// About 40 microseconds of brain work: sharing out less costs more than it saves.
    static constexpr std::int64_t default_min_shared_work = 40000;
    /// Which spatial indexes the passes use: each gives exactly what walking every object or
    /// particle gives, and `automatic` takes each where it pays. `always` uses every index
    /// whatever the size of the scene, `never` none (both for checking that they agree).
    enum class Grids { automatic, always, never };
    void set_grids(Grids g) { grids_ = g; }
    Grids grids() const { return grids_; }
    /// How the act pass orders its work. `serial`: each object's whole act in list order.
    /// `move_first`: the acts in list order without the sight rays, then the rays of every
    /// beast (shared out over the threads), each against the beasts before it where they
    /// ended their act and the beasts after it where they started theirs, with the random
    /// draws each beast's rays would have taken: the same state as `serial`. It is taken only
    /// when every object is a plain board object or beast whose eyes' neurons are theirs
    /// alone, and sight lines are not drawn; otherwise the act is serial. `automatic` takes
    /// it when the brain passes run on several threads and the last act pass cast rays enough
    /// to share out.
    enum class ActOrder { automatic, serial, move_first };
    void set_act_order(ActOrder order) { act_order_ = order; }
    /// Act passes that cast their rays after the moves, so far.
    std::int64_t move_first_passes() const { return move_first_passes_; }
    /// Ticks so far whose fire pass ran on while the objects acted, and whose brains cycled
    /// and learned each after its rays (see fire_and_act and run_tick).
    std::int64_t fire_while_acting_passes() const { return fire_while_acting_passes_; }
    std::int64_t brains_with_rays_passes() const { return brains_with_rays_passes_; }
    /// 1 when `bo` may stand at (x, y): no overlap with a collidable object, inside the board.
    int ok_move(float x, float y, BoardO* bo) override;
    /// While the objects act: which of them a body may touch (see NearIndex); inactive at
    /// other times.
    const NearIndex& near_index() const override { return near_; }
    /// Pushes every beast back inside the board.
    void check_all_beasts_in_bounds();
    /// Brightness seen from `bop` along the absolute direction `oa` in colour band `band`.
    float solve_brightness(BoardO* bop, double oa, int band, Canvas& can) override;
    /// During a move-first act pass, takes the rays of `looker` (the object acting) for later.
    bool cast_rays_later(BoardO* looker, long long rays) override;
    /// The nearest hit of `ray` over every collidable object but `bop`, walking the lists and
    /// calling each object's solve (the plain form of what sight does during an act pass).
    void look_all(const BoardO* bop, const Vector& ray, float& dist, float& red, float& green,
                  float& blue);
    /// The rays of the last act pass, when `show_sight` was set during it (else none). They are
    /// kept rather than drawn while the beasts look, so that the frame showing the tick can
    /// draw them over the scene.
    const std::vector<SightRay>& sight_rays() const { return sight_rays_; }
    /// The meals of the last act pass, in the order eaten.
    const std::vector<Meal>& meals() const { return meals_; }
    /// Draws the kept rays through `can` in the current viewport.
    void draw_sight_rays(const Canvas& can) const;
    /// Draws the whole scene, then turn_wind_for_frame: drawing is also the tick of the wind.
    void draw(Canvas& can);
    /// The wind turn that drawing a frame of a run makes. Every tick of a run is followed by
    /// one: `draw` makes it when the tick's frame is drawn, the run calls it alone when the
    /// frame is not, so that a run's state depends only on its ticks.
    void turn_wind_for_frame() { do_wind(0); }
    /// Draws the scene without `blink_bo` and without turning the wind.
    void draw2(Canvas& can, BoardO* blink_bo);

    // Particles and wind -----------------------------------------------------------------------

    /// New particle at the head of a list; `num` + 1.
    void add_lf(LinkFloat*& head, int& num, float xx, float yy, float vv);
    /// Unlinks and frees `lfp`; `num` - 1; nothing when it is not in the list.
    void remove_lf(LinkFloat*& head, int& num, LinkFloat* lfp);
    /// Frees every particle of a list; `num` 0.
    void clear_lf(LinkFloat*& head, int& num);
    void add_smell(double xx, double yy, float value) override;
    void add_fat(double xx, double yy, float value);
    /// Removes one fat particle.
    void reap_fat(LinkFloat* lfp);
    void reset_smells();
    void reset_fats();
    /// Drift of every smell particle with the wind; those leaving the board vanish.
    void move_smells();
    /// Turns the wind: always when `force` is set, else once in about 100 calls.
    void do_wind(int force);
    /// Sets the wind direction and the four values that follow from it.
    void set_wind(double dir);
    /// Scent strength within radius `rr` of (xx, yy) for a nose tuned to `targ`.
    float compute_smell(double xx, double yy, double rr, float targ) override;
    /// The same by a walk over every smell particle (what compute_smell does without its grid).
    float compute_smell_all(double xx, double yy, double rr, float targ) const;
    /// Eats the newest fat particle strictly within `rr` of (xx, yy); its value, or 0.
    float compute_fat(double xx, double yy, double rr) override;
    void draw_smells(Canvas& can);
    void draw_fat(Canvas& can);

    // The world as the objects see it -----------------------------------------------------------

    BoardO* boardo_list() const override { return boardos; }
    BoardO* beast_list() const override { return beasts; }
    double board_xmax() const override { return xmax; }
    double board_ymax() const override { return ymax; }
    double wind_direction() const override { return wind_dir; }
    double optical_resolution() const override { return optical_min_angle; }

    // Data -------------------------------------------------------------------------------------

    BoardO* boardos = nullptr;  ///< plain board objects, owned, linked through `next`
    Beast* beasts = nullptr;    ///< beasts, owned, linked through `next`
    int back_color = 0;
    double optical_min_angle = 0.08726646259971647;  ///< angular resolution of every eye
    double xmax = 1000.0;
    double ymax = 1000.0;
    LinkFloat* smells = nullptr;  ///< smell particles, newest first
    int num_smells = 0;
    LinkFloat* fat = nullptr;  ///< fat (food) particles, newest first
    int num_fat = 0;
    double wind_dir = 0.0;
    double wind_cos = 1.0;
    double wind_sin = 0.0;
    double smell_cos = 0.02;  ///< per-tick drift of smell particles
    double smell_sin = 0.0;
    DispFlags dispflags;
    /// Sight rays cast since the scene was made: a figure for tests and tools, never stored.
    std::int64_t rays_cast = 0;

    /// What a scene saved by a run holds beyond the scene (its "run_tick" and "run_random"
    /// lines): the ticks run before the save and the random source's state at that moment.
    /// Empty for other files. The reader only keeps them: a tool that resumes the run sets
    /// the random source from them and counts on from the tick.
    struct SavedRun {
        std::optional<Tick> tick;
        std::optional<std::uint32_t> random;
    };
    SavedRun saved_run;

    /// The nodes behind `smells` and `fat`: change the particles only through the functions
    /// above, which keep list and storage in step.
    ParticleStore smell_store;
    ParticleStore fat_store;

  private:
    /// A scene to read a file into beside this one: its wind is left alone, so making it draws
    /// nothing from the random source and a loaded scene replays as it did.
    struct NoWind {};
    explicit Scenario(NoWind) {}
    /// Takes the settings a scenario file may change from `other`.
    void copy_file_settings(const Scenario& other);
    /// Empties this scene, then takes `other`'s objects and file settings; `other` keeps no
    /// object.
    void take_contents(Scenario& other);
    /// The body writer of write_file and write_run_file: with `run_tick` every object is
    /// followed by its running state and the scene's running state ends the body.
    int write_body(FILE* fp, int dumpit, std::optional<Tick> run_tick);

    /// The storage of the list whose head is `head`, or null for a list the scenario does not
    /// hold (such lists are made of separately allocated nodes).
    ParticleStore* store_for(LinkFloat*& head);
    void draw_objects(Canvas& can, BoardO* skip);

    /// Placed drawings for the sight rays of one act pass.
    SightCache sight_;
    std::vector<SightRay> sight_rays_;  ///< the rays of the last act pass, when shown
    std::vector<Meal> meals_;           ///< the meals of the last act pass
    /// Where the objects are during one act pass, for movement checks and whiskers.
    NearIndex near_;
    std::vector<std::uint32_t> near_move_;  ///< scratch: candidates of one movement check
    /// Cells over the smell particles, rebuilt lazily after they drift; worth building only
    /// when several noses read the same field.
    ParticleGrid smell_grid_;
    int smell_queries_ = 0;                  ///< since the smell particles last moved
    int smell_queries_last_ = 0;             ///< in the period before
    std::vector<std::uint32_t> smell_near_;  ///< scratch: candidates of one query
    std::vector<Beast*> learn_order_;        ///< scratch: the beasts of one learn pass
    Grids grids_ = Grids::automatic;
    ActOrder act_order_ = ActOrder::automatic;
    std::int64_t move_first_passes_ = 0;
    /// The rays one beast left for later in a move-first act pass.
    struct RayJob {
        Beast* beast;
        std::size_t entry;    ///< the beast's place among the objects (board objects first)
        std::uint32_t state;  ///< of the random source where its rays would have drawn
        double heading;       ///< as its eyes saw it
        long long rays;
    };
    std::vector<RayJob> ray_jobs_;
    bool rays_later_ = false;         ///< this act pass is move-first
    std::int64_t last_act_rays_ = 0;  ///< rays cast by the last act pass
    std::size_t acting_entry_ = 0;
    /// The objects where the acts of a move-first pass left them (sight_ keeps where they were
    /// before).
    SightCache sight_end_;
    std::vector<SightCache::LookScratch> ray_scratch_;  ///< two per thread
    /// Whether this act pass may cast its rays after the moves.
    bool may_cast_rays_later() const;
    /// Whether every object is a plain board object or beast (no override of what they do).
    bool plain_objects() const;
    /// Whether the fire pass may run on while the objects act (see fire_and_act).
    bool may_fire_while_acting() const;
    /// Before beast `b` acts in an act pass begun while its fire pass runs: waits for its fire.
    void wait_fired(const Beast* b);
    /// Shares out the rays (`rays(thread, j)` for ray job j) with every beast's cycle and learn
    /// after its rays, `side` beside them; false (nothing done) where the brains are too small
    /// to share out.
    bool cycle_with_rays(const std::function<void(int, std::size_t)>& rays,
                         const std::function<void()>& side);
    bool brains_with_rays_ = false;    ///< this act pass may cycle the brains with its rays
    bool brains_done_ = false;         ///< the brains cycled and learned in this tick's act pass
    std::vector<Beast*> beast_items_;  ///< scratch of cycle_with_rays: every beast
    std::vector<std::ptrdiff_t> item_rays_;  ///< its ray job, or -1
    std::vector<std::int64_t> item_work_;    ///< its work
    std::int64_t fire_while_acting_passes_ = 0;
    std::int64_t brains_with_rays_passes_ = 0;
    bool fire_while_acting_ = false;
    bool firing_ = false;        ///< the fire pass runs on the workers while the objects act
    std::size_t fire_next_ = 0;  ///< the next of learn_order_ whose fire to wait for
    /// Casts the rays left for later and gives the eyes what they saw; true when the smell
    /// particles drifted meanwhile (move_smells).
    bool cast_later_rays();
    /// The entry of a move-first act pass at which to wake the workers for its rays.
    std::size_t wake_entry() const;
    std::chrono::steady_clock::duration last_acts_{};  ///< the acts of the last act pass took
    std::size_t last_act_entries_ = 0;                 ///< objects in the last act pass
    int threads_ = 1;
    std::int64_t min_shared_work_ = default_min_shared_work;
    std::int64_t shared_passes_ = 0;
    std::unique_ptr<BrainWorkers> workers_;  ///< made when more than one thread is asked for
    std::vector<std::int64_t> brain_work_;   ///< scratch: the work of each of learn_order_
    /// Shares `pass` out over the workers when there are some and the work is worth it;
    /// false when the caller is to run it itself.
    bool shared_pass(BrainWorkers::Pass pass, bool next_soon = true);
    ActTimes act_times_;
    bool act_outlasts_spin_ = false;  ///< the workers waited longer than their spin in the last act
    /// The smell particles went or were renumbered in a way the grid cannot follow.
    void smells_changed();
    /// The smell particles drifted: a new period for counting noses.
    void new_smell_period();
    std::vector<std::uint32_t> smell_gone_;  ///< scratch: indices that drifted off the board
};
