// Beasts: board objects that carry a brain. A beast holds a flat array of neurons, the bindings
// of its sense organs and effectors to neurons of that array, a small physiological state, and
// the design diagram (neuron groups and connection nets) from which the brain is compiled.
//
// The brain and every organ array are single contiguous blocks owned by the beast, so the
// per-tick passes walk plain arrays. Neuron references (Neuron*) point into `brain` and own
// nothing; none is kept once the brain is released.
//
// The beast file is a keyword text file: "beastfile", then a body of commands ending with
// "endbeast". Readers return 0 on success, 1 when the file cannot be opened and 3 on bad
// content; writers 0, 1 when the file cannot be created, 3 on a failed write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "boardo/boardo.h"
#include "boardo/world.h"
#include "neuron/brain_links.h"
#include "neuron/stim.h"
#include "nglyph/nglyph.h"

/// Largest brain a beast file or a design may hold. Real beasts have a few hundred to some
/// tens of thousands of neurons; a larger count is taken as a damaged file or design rather
/// than as a request for that much memory.
inline constexpr std::int32_t BEAST_MAX_NEURONS = 1 << 20;
/// Largest number of links (stims) in one brain, for the same reason (about 100 MB).
inline constexpr std::int64_t BEAST_MAX_STIMS = std::int64_t(1) << 22;
/// Largest entry count of an organ array (eyes, whiskers, noses, ...): the counts are 16-bit.
inline constexpr std::int32_t BEAST_MAX_ORGANS = 32767;

/// One eye: a direction relative to the heading, a field half-width, a neuron and a band.
class OptAngle {
  public:
    double angle = 0.0;    ///< direction relative to the heading, radians
    double focus = 0.0;    ///< half-width of the field of view, radians
    Neuron* np = nullptr;  ///< the eye's input neuron (null: an unfilled eye, skipped)
    std::int8_t band = 0;  ///< 0 grey, 1 red, 2 green, 3 blue
};

/// A creature: a board object with a brain, organ bindings and a design diagram.
class Beast : public BoardO {
  public:
    Beast();
    ~Beast() override;

    // Release --------------------------------------------------------------------------------

    /// Releases the brain and every organ binding; leaves the design and the body alone.
    void deallocate_neurons();
    /// Destroys every design glyph and forgets the probe group.
    void deallocate_design();
    /// Both of the above, `bumper_length` 0.1; with `deep` also the body drawing.
    void deallocate(int deep);

    // Board-object operations ------------------------------------------------------------------

    /// 1: a beast.
    int class_type() override;
    /// The properties dialog: the board-object fields, the body drawing's file and "Done".
    void win_props() override;
    /// The board-object widgets, then "Glyph File:" and "Choose Glyph", each ww x hh.
    void fill_gbox_list(GBoxList& gbl, int xx, int yy, int ww, int hh) override;

    // Running in a scene (defined with the body step, beast_act*.cpp) -------------------------

    /// One body step: eat, upkeep, heal, move by the wheels, run the organs, pain, hunger,
    /// wind, starvation and body scent.
    void act(World* sc, Canvas& can) override;
    /// The neural passes over the brain in index order; nothing once the beast is dead.
    void cycle() override;
    void fire() override;
    /// The fire pass of a beast known to be alive, over links already built (links()): it
    /// reads nothing of the body, which another thread may change meanwhile.
    void fire_living();
    void learn();
    /// Draws the body, the collision circles and the status mark as the flags ask.
    void draw(Canvas& can, DispFlags& df) override;
    void process_bumpers(World* sc);
    void process_eyes(World* sc, Canvas& can);

    /// What an eye sees along a ray: the brightness along the absolute direction `dir` in
    /// colour band `band`.
    class RaySight {
      public:
        virtual float brightness(double dir, int band) = 0;

      protected:
        ~RaySight() = default;
    };
    /// The rays the eyes cast in one step at the scene's resolution.
    long long eye_rays(double resolution) const;
    /// Casts the eyes' rays as the body step does, for a beast heading `seen_heading`, each
    /// ray's random draw from `state` (advanced as the program's source would be), and adds
    /// what each sees to its eye's neuron.
    void cast_eye_rays(double seen_heading, double resolution, std::uint32_t& state,
                       RaySight& sight);
    /// Whether the eyes' neurons are the eyes' alone while the beast acts: no other organ of
    /// it adds to or sets their input (only then may its rays be cast apart from the rest
    /// of its step, with the same sums).
    bool eyes_apart() const;
    void process_jaws(World* sc);
    void process_nose(World* sc);
    void process_smell(World* sc);
    void process_voice(World* sc);
    /// Draws the design: every group, then every connection over them; `hi_it` highlighted.
    virtual void draw_internal(Canvas& can, DGlyph* hi_it);
    /// Leaves the heading as taking the bearing of every colliding thing of the scene would:
    /// brought back into -pi .. pi when there is such a thing.
    void bring_heading_back(World* sc);

    // Queries ----------------------------------------------------------------------------------

    /// 1 when the beast has a design (some neuron group or connection), else 0.
    int has_design() const;
    /// 1 when there is a design but no compiled brain.
    int needs_compile() const;
    /// Index of `np` in `brain`; 0 with a message when null or not in this brain.
    std::int32_t nindex(const Neuron* np) const;
    /// Resets the levels (and learned weights) of every neuron in index order.
    void reset_all_neurons();
    /// The first group of `n_design` whose serial is `id`, or null.
    NGlyph* find_nglyph(long id);

    // Design editing (beast_design.cpp) ------------------------------------------------------

    /// The first group of `n_design` whose box, edges included, holds (xx, yy), or null.
    NGlyph* is_in_nglyph(float xx, float yy);
    /// The glyph nearest to (xx, yy), however far: connections first, then groups, the first
    /// met winning a tie. Null for an empty design.
    DGlyph* nearest(float xx, float yy);
    /// Unlinks and destroys `dg`; for a group also every connection that starts at it and
    /// every connection end that lands on it. `probe_nglyph` is left to the caller.
    void remove_and_delete(DGlyph* dg);
    /// Removes the point (xx, yy) from the net of `hi_it`, joining the path around it; ends at
    /// that point go with it. The start point cannot be removed (a warning says so).
    void delete_design_point(float xx, float yy, CGlyph* hi_it);
    /// After group `nglyph_id` moved by (dx, dy): moves the ends attached to it, and the
    /// segment points that sat on those ends, by the same amount.
    void adjust_connections(long nglyph_id, float dx, float dy);

    // Files ------------------------------------------------------------------------------------

    /// Reads a beast file. 0 read; 1 cannot open (beast untouched); 3 bad (beast emptied).
    int read_file(const char* fname, int foredit);
    /// Reads one beast body (after "beastfile") up to and including "endbeast": 0 or 3.
    int read_file(FILE* fp, int foredit);
    /// Writes a beast file: 0, 1 cannot create, 3 a write failed.
    int write_file(const char* fname, int dumpit);
    /// Writes one beast body; `dumpit` embeds the body drawing: 0 or 3.
    int write_file(FILE* fp, int dumpit);

    // Dialogs: 0 done, 2 cancelled ---------------------------------------------------------------

    /// File chooser for a beast to read, or "New Beast" (empties the beast).
    int win_load(int foredit);
    /// Exchanges with `other` everything a read fills or resets: the body, brain, organs and
    /// design (not the list link or the identity). Never fails.
    void swap_contents(Beast& other) noexcept;
    /// Takes the plain settings of `other` that a read neither fills nor resets, so that a
    /// beast read beside `other` ends as a read into `other` would.
    void start_like(const Beast& other);
    /// File chooser for the file to write the beast to.
    int win_save(int dumpit);

    // Design compiler
    // ------------------------------------------------------------------------------

    /// What the compiler's steps return.
    enum CompileResult { COMPILE_OK = 0, COMPILE_FAILED = 1 };

    /// Builds the brain and every organ binding from the design.
    int compile_design();
    /// With 1 counts every neuron's links and allocates them; with 0 fills them.
    int compile_stims(int size_and_allocate);
    int compile_eyes();
    int compile_bumpers();
    int compile_nose();
    int compile_smell();
    int compile_left_ear();
    int compile_right_ear();
    int compile_voice();
    int compile_probes();
    /// Shared compiler of the target-value organs: one entry per group labelled `label`.
    int compile_varray(int is_out_flag, short& num, const char* label,
                       std::unique_ptr<Neuron*[]>& a, std::unique_ptr<float[]>& targets);
    /// Brain index of position (x, y, z) of the group with serial `nglyph_id`; 0 with a
    /// message when there is no such group or the index lies outside the brain.
    std::int32_t brain_index(long nglyph_id, int x, int y, int z);
    /// `compile_index` <- 0 on every neuron.
    void reset_neuron_compile_offsets();

    // Data -------------------------------------------------------------------------------------

    std::unique_ptr<Neuron[]> brain;  ///< the compiled brain
    std::int32_t ncount = 0;          ///< neurons in `brain`
    short num_optical = 0;            ///< eyes
    std::unique_ptr<OptAngle[]> optical;
    short num_bumper = 0;               ///< whiskers
    float bumper_angle = 0.1f;          ///< sector served by one whisker, radians
    float bumper_length = 0.5f;         ///< whisker reach beyond the body edge
    std::unique_ptr<Neuron*[]> bumper;  ///< one input neuron per whisker
    Neuron* jaws = nullptr;             ///< output: bite strength
    std::unique_ptr<Neuron*[]> probes;  ///< neurons plotted by the run loop's probe chart
    short num_probes = 0;
    float jaw_fatigue = 0.0f;
    Neuron* jaws_tired = nullptr;  ///< input fed with the jaw fatigue
    Neuron* taste = nullptr;       ///< input: jaws touching another beast
    Neuron* left_motor = nullptr;  ///< output: left wheel
    Neuron* right_motor = nullptr;
    Neuron* pain = nullptr;  ///< input fed with the loss of health
    std::unique_ptr<float[]> nose_targets;
    std::unique_ptr<Neuron*[]> nose;  ///< smell sensors
    short num_nose = 0;
    std::unique_ptr<Neuron*[]> smell;  ///< scent emitters
    short num_smell = 0;
    std::unique_ptr<float[]> smell_targets;
    float fat = 1.0f;          ///< energy store, 0 starved to 1 full
    Neuron* hunger = nullptr;  ///< input fed with 1 - fat
    Neuron* left_wind = nullptr;
    Neuron* right_wind = nullptr;
    std::unique_ptr<Neuron*[]> left_ears;
    short num_left_ears = 0;
    std::unique_ptr<float[]> left_ear_targets;
    std::unique_ptr<Neuron*[]> right_ears;
    short num_right_ears = 0;
    std::unique_ptr<float[]> right_ear_targets;
    std::unique_ptr<Neuron*[]> voice;  ///< sound emitters
    short num_voice = 0;
    std::unique_ptr<float[]> voice_targets;
    NGlyph* n_design = nullptr;      ///< neuron groups, owned, linked through `next`
    CGlyph* c_design = nullptr;      ///< connection nets, owned, linked through `next`
    NGlyph* probe_nglyph = nullptr;  ///< a group of `n_design` whose neurons are probed

    /// Drops every neuron reference (scalar bindings and organ entries) but keeps the arrays,
    /// their counts and target values: used when the brain they point into goes away.
    void drop_neuron_refs();

    /// Tells the beast that its brain's stims changed outside the neural passes (a new brain,
    /// new or edited stims, weights or `has_learn` set by hand): the passes work from a copy
    /// of the stims laid out for speed, rebuilt from them before the next pass. Reading,
    /// compiling, releasing and `reset_all_neurons` call it themselves.
    void links_changed() { links_.clear(); }
    /// The passes' copy of the links, built from the stims if it is not up to date.
    const BrainLinks& links();
    /// Asks the cache for the parts of this beast's object that a brain pass reads (its place
    /// in the list, health, brain and links). A scene's beasts are far apart in memory, so a
    /// pass over them asks for the beast after next while it works on one.
    void prefetch_object() const;
    /// Asks the cache for the brain and the links that a fire pass, or a cycle and learn
    /// pass, reads: a pass asks for the next beast's while it works on one.
    void prefetch_brain(BrainLinks::Pass pass) const;

  private:
    /// Scratch of the whiskers and jaws: the objects within reach, by index.
    std::vector<std::uint32_t> near_;
    /// The query near_ answers: the index's version, the body's place and size, and the reach
    /// (negative: none). The jaws reach less far than most whiskers and take their answer.
    struct NearQuery {
        std::uint64_t version = 0;
        float x = 0.0f, y = 0.0f, radi = 0.0f, extra = -1.0f;
    } near_query_;
    /// near_ for a body of this place and size with `extra` to spare, taken again from the
    /// last query when it reached as far from the same place; false: walk the lists.
    bool near_objects(const NearIndex& index, float extra);
    /// The brain's links as the fire and learn passes walk them.
    BrainLinks links_;
};

/// The beast after `b` in a scene's beast list (linked through `next`, which only ever holds
/// beasts there).
inline Beast* next_beast(const BoardO* b) {
    return static_cast<Beast*>(b->next);
}

/// The first beast of the scene's beast list, or null.
inline Beast* first_beast(const World& world) {
    return static_cast<Beast*>(world.beast_list());
}

/// Reads a decimal number of an I/O tag parameter into `v`. Returns the position of the blank
/// or end of text that ended it, or null for a malformed number.
const char* beast_dconv(const char* s, double& v);
/// Reads a 16-bit integer the same way (no fraction; a value beyond 16 bits is malformed).
const char* beast_iconv(const char* s, int& v);
