// A scene saved during a run (write_run_file) and read back goes on exactly as the run went
// on; its "run_" lines are passed over by a reader that does not know them, and damaged ones
// fail the read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#include "samples_support.h"
#include "scena/sim.h"
#include "scena_test_util.h"
#include "support/test_support.h"

namespace {

/// The trace rows of one tick, as vorlan-sim writes them.
std::string trace_rows(long tick, const Scenario& sc) {
    FILE* fp = std::tmpfile();
    EXPECT_TRUE(sim::write_trace_rows(fp, tick, sc));
    std::rewind(fp);
    std::string rows;
    for (int c; (c = std::fgetc(fp)) != EOF;) rows.push_back(static_cast<char>(c));
    std::fclose(fp);
    return rows;
}

/// What a run leaves behind from tick `from` on: the trace rows of every tick, the scene's
/// hash at the end, and what happened on the way.
struct Stretch {
    std::string rows;
    std::uint64_t hash = 0;
    int deaths = 0;
    int fat_at_start = 0;  ///< food particles lying about
    int scent_added = 0;   ///< ticks in which smell particles were added
    int learned = 0;       ///< ticks in which some learning weight moved
    int wind_turns = 0;
};

/// The learning weights of every beast, in list and brain order.
std::vector<float> learning_weights(const Scenario& sc) {
    std::vector<float> w;
    for (const Beast* b = sc.beasts; b != nullptr; b = next_beast(b))
        for (std::int32_t i = 0; i < b->ncount; ++i)
            for (const Stim& st : b->brain[i])
                if (st.learns()) w.push_back(st.w);
    return w;
}

int beast_count(const Scenario& sc) {
    int n = 0;
    for (const Beast* b = sc.beasts; b != nullptr; b = next_beast(b)) ++n;
    return n;
}

/// Runs ticks from+1 .. from+ticks with the random source as it stands.
Stretch run_on(Scenario& sc, long from, long ticks) {
    Canvas can = sim::run_canvas();
    Stretch s;
    s.rows = trace_rows(from, sc);
    s.fat_at_start = sc.num_fat;
    for (long t = from + 1; t <= from + ticks; ++t) {
        const int beasts = beast_count(sc);
        const int smells = sc.num_smells;
        const std::vector<float> weights = learning_weights(sc);
        const double wind = sc.wind_dir;
        sim::step(sc, can);
        s.rows += trace_rows(t, sc);
        s.deaths += beast_count(sc) < beasts;
        // Drifting off the board only takes some away.
        s.scent_added += sc.num_smells > smells;
        s.learned += learning_weights(sc) != weights;
        s.wind_turns += sc.wind_dir != wind;
    }
    s.hash = sim::state_hash(sc);
    return s;
}

/// The hunt as it was when HUNT_AT_280.SCN was saved from it: its prey dies within the first
/// 300 ticks, so a short stretch holds bites, a death and the food it leaves.
constexpr const char* kQuickHunt = VORLAN_TEST_DATA "/scena/QUICK_HUNT.SCN";

/// A scene, a path or a sample file of the distribution, run `ticks` ticks from the start of
/// the random sequence.
std::unique_ptr<Scenario> sample_after(const std::string& file, long ticks) {
    auto sc = file.find('/') == std::string::npos ? samples::load(file.c_str())
                                                  : samples::load_path(file);
    sc->check_all_beasts_in_bounds();
    set_random_state(1);
    Canvas can = sim::run_canvas();
    for (long t = 0; t < ticks; ++t) sim::step(*sc, can);
    return sc;
}

/// A saved run read back as vorlan-sim reads it: the random source from the file.
std::unique_ptr<Scenario> resumed(const std::string& path) {
    set_random_state(0xDEADBEEF);  // whatever came before, the file's state counts
    auto sc = std::make_unique<Scenario>();
    EXPECT_EQ(sc->read_file(path.c_str()), 0) << path;
    EXPECT_TRUE(sc->saved_run.random.has_value());
    if (sc->saved_run.random) set_random_state(*sc->saved_run.random);
    sc->check_all_beasts_in_bounds();
    return sc;
}

struct ResumeCase {
    const char* file;
    long at;    ///< the tick saved at
    long more;  ///< ticks run on from there
    // What the stretch after the save must hold, so that it shows what it is meant to.
    bool deaths, food, learning;
};

class Resume : public testing::TestWithParam<ResumeCase> {};

TEST_P(Resume, SavedRunGoesOnAsTheRunDid) {
    const ResumeCase& c = GetParam();
    const std::string path = vtest::temp_dir() + "/SAVED.SCN";

    // The run that is saved and goes on, and the same run never saved.
    auto going = sample_after(c.file, c.at);
    ASSERT_EQ(going->write_run_file(path.c_str(), c.at), 0);
    const std::uint32_t random_at_save = random_state();
    const Stretch went_on = run_on(*going, c.at, c.more);
    auto unsaved = sample_after(c.file, c.at);
    EXPECT_EQ(run_on(*unsaved, c.at, c.more).hash, went_on.hash) << "saving changed the run";

    auto back = resumed(path);
    EXPECT_EQ(back->saved_run.tick, c.at);
    EXPECT_EQ(back->saved_run.random, random_at_save);
    const Stretch again = run_on(*back, c.at, c.more);
    EXPECT_EQ(again.rows, went_on.rows);
    EXPECT_EQ(again.hash, went_on.hash);

    if (c.deaths) {
        EXPECT_GT(went_on.deaths, 0);
    }
    if (c.food) {
        EXPECT_GT(went_on.fat_at_start, 0);
        EXPECT_GT(went_on.scent_added, 0);
    }
    if (c.learning) {
        EXPECT_GT(went_on.learned, 0);
    }
    EXPECT_GT(went_on.wind_turns, 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, Resume,
                         testing::Values(
                             // bites, the prey's death at tick 270, the food it leaves
                             ResumeCase{kQuickHunt, 200, 200, true, false, false},
                             // the food beasts are dead by then: fat and its scent lie about
                             ResumeCase{"FORAGER.SCN", 100, 900, false, true, false},
                             ResumeCase{"LEARN.SCN", 300, 600, false, false, true},
                             ResumeCase{"ECOLOGY.SCN", 250, 300, true, true, true}),
                         [](const auto& test_param) {
                             std::string name = test_param.param.file;
                             name = name.substr(name.rfind('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

/// True when scaling `g` by `r`, then to unit size and back, moves one of its points.
bool rounding_moves(const BoardGlyph& g, float r) {
    BoardGlyph scaled(g);
    scaled.scale(r);
    BoardGlyph there_and_back(scaled);
    there_and_back.scale(1.0f / r);
    there_and_back.scale(r);
    for (int i = 0; i < 2 * g.num_points; ++i)
        if (there_and_back.points[i] != scaled.points[i]) return true;
    return false;
}

TEST(RunFile, DrawingsThatScalingWouldMoveStayAsTheyAre) {
    // At such a radius, scaling to unit size and back moves points by a rounding: the run must
    // neither feel the save nor read back other points than it had.
    auto sc = samples::load("ECOLOGY.SCN");
    ASSERT_EQ(sc->beasts->radi, 1.0f);
    float radius = 0.0f;
    for (float r : {0.7f, 0.3f, 1.7f, 2.9f, 0.37f, 3.3f, 0.61f})
        if (radius == 0.0f && rounding_moves(sc->beasts->glyph, r)) radius = r;
    ASSERT_NE(radius, 0.0f) << "no radius shows the rounding";
    // Points that six decimals do not hold either, as a drawn drawing's points may be.
    auto resize = [radius](BoardO& o) {
        o.glyph.scale(1.2345679f * radius / o.radi);
        o.radi = radius;
    };
    for (BoardO* o = sc->boardos; o != nullptr; o = o->next) resize(*o);
    for (Beast* b = sc->beasts; b != nullptr; b = next_beast(b)) resize(*b);

    sc->check_all_beasts_in_bounds();
    set_random_state(1);
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 50; ++t) sim::step(*sc, can);
    const BoardGlyph before(sc->beasts->glyph);
    const std::string path = vtest::temp_dir() + "/SCALED.SCN";
    ASSERT_EQ(sc->write_run_file(path.c_str(), 50), 0);
    for (int i = 0; i < 2 * before.num_points; ++i)
        EXPECT_TRUE(vtest::same_bits(sc->beasts->glyph.points[i], before.points[i])) << i;

    const Stretch went_on = run_on(*sc, 50, 100);
    auto back = resumed(path);
    ASSERT_EQ(back->beasts->glyph.num_points, before.num_points);
    for (int i = 0; i < 2 * before.num_points; ++i)
        EXPECT_TRUE(vtest::same_bits(back->beasts->glyph.points[i], before.points[i])) << i;
    const Stretch again = run_on(*back, 50, 100);
    EXPECT_EQ(again.rows, went_on.rows);
    EXPECT_EQ(again.hash, went_on.hash);
}

TEST(RunFile, AStoredSaveResumesAsTheRunWentOn) {
    // Saved by vorlan-sim (--save-at 280) from the quick hunt, after the prey died: files saved by
    // this version keep resuming the same way. The run as vorlan-sim made it: the scene made
    // and read at the program's start of the random sequence, which its ticks then go on
    // drawing from.
    set_random_state(1);
    auto hunt = std::make_unique<Scenario>();
    ASSERT_EQ(hunt->read_file(kQuickHunt), 0);
    hunt->check_all_beasts_in_bounds();
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 280; ++t) sim::step(*hunt, can);
    const std::uint32_t random_at_280 = random_state();
    const std::uint64_t hash_at_280 = sim::state_hash(*hunt);
    const Stretch went_on = run_on(*hunt, 280, 200);

    auto back = resumed(VORLAN_TEST_DATA "/scena/HUNT_AT_280.SCN");
    EXPECT_EQ(back->saved_run.tick, 280);
    EXPECT_EQ(back->saved_run.random, random_at_280);
    EXPECT_EQ(sim::state_hash(*back), hash_at_280);
    const Stretch again = run_on(*back, 280, 200);
    EXPECT_EQ(again.rows, went_on.rows);
    EXPECT_EQ(again.hash, went_on.hash);
}

/// The lines of `text` that `keep` accepts, in order.
template <class Keep>
std::string lines_where(const std::string& text, Keep keep) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (keep(line)) out += line + "\n";
    return out;
}

bool is_run_line(const std::string& line) {
    return line.rfind("run_", 0) == 0;
}

TEST(RunFile, ReadersThatDoNotKnowTheRunLinesReadTheSceneAsTheEditorSavesIt) {
    const std::string dir = vtest::temp_dir();
    // After the prey's death: one beast, no board object, so list order plays no part.
    auto sc = sample_after(kQuickHunt, 300);
    ASSERT_EQ(beast_count(*sc), 1);
    ASSERT_EQ(sc->boardos, nullptr);
    ASSERT_GT(sc->num_smells + sc->num_fat, 0);
    ASSERT_EQ(sc->write_run_file((dir + "/RUN.SCN").c_str(), 300), 0);
    ASSERT_EQ(sc->write_file((dir + "/WRAP.SCN").c_str(), 1), 0);
    const std::string run = vtest::read_text(dir + "/RUN.SCN");
    ASSERT_NE(run.find("\nrun_neuron "), std::string::npos);

    // Without its run lines the file is what the editor's save with every object written in
    // writes.
    EXPECT_EQ(lines_where(run, [](const std::string& l) { return !is_run_line(l); }),
              vtest::read_text(dir + "/WRAP.SCN"));

    // A reader that does not know the run words skips them and each of their numbers: words it
    // does not know stand for them here.
    const std::string unknown = std::regex_replace(run, std::regex("(^|\n)run_"), "$1zzz_");
    vtest::write_text(dir + "/UNKNOWN.SCN", unknown);
    // Each scene draws its wind from the same start of the random sequence.
    set_random_state(1);
    Scenario skipped;
    ASSERT_EQ(skipped.read_file((dir + "/UNKNOWN.SCN").c_str()), 0);
    const std::uint64_t skipped_hash = sim::state_hash(skipped);
    set_random_state(1);
    Scenario wrapped;
    ASSERT_EQ(wrapped.read_file((dir + "/WRAP.SCN").c_str()), 0);
    EXPECT_EQ(skipped_hash, sim::state_hash(wrapped));
    EXPECT_FALSE(skipped.saved_run.tick || skipped.saved_run.random);
    EXPECT_EQ(skipped.num_smells, 0);
    // That scene is the saved one as far as six digits tell.
    ASSERT_EQ(beast_count(skipped), 1);
    EXPECT_NEAR(skipped.beasts->x, sc->beasts->x, 1e-5);
    EXPECT_NEAR(skipped.beasts->fat, sc->beasts->fat, 1e-5);
}

TEST(RunFile, FilesWithoutRunLinesLeaveNoSavedRun) {
    auto sc = samples::load("HUNT.SCN");
    EXPECT_FALSE(sc->saved_run.tick || sc->saved_run.random);
    // A scene read after a saved run forgets the saved run's tick and random state.
    const std::string path = vtest::temp_dir() + "/RUN.SCN";
    ASSERT_EQ(sc->write_run_file(path.c_str(), 7), 0);
    ASSERT_EQ(sc->read_file(path.c_str()), 0);
    EXPECT_EQ(sc->saved_run.tick, 7);
    ASSERT_EQ(sc->read_file((std::string(VORLAN_DIST_DIR) + "/HUNT.SCN").c_str()), 0);
    EXPECT_FALSE(sc->saved_run.tick || sc->saved_run.random);
}

/// A small scene with every kind of run line: a board object, a beast with two neurons (one
/// link), an eye and a nose.
std::string small_scene() {
    return "scenariofile\nmax 50 50\n"
           "boardo\nxy 5 5\nradi 1\nglyph\nnp 2 xyc 0 0 15 xyc 1 1 15\nendglyph\nendboardo\n"
           "beast\nboardo\nxy 10 10\nradi 1\nendboardo\n"
           "num_neurons 2\nneuron 0\nnum_stims 1\nconnect 1 0.5 0.01 0\n"
           "num_optical 1\noptical 0 0 0.5 0\nnum_nose 1\nnose 1 0.3\nendbeast\n";
}

TEST(RunFile, RunLinesSetWhatTheyName) {
    const std::string text =
        small_scene() +
        "run_place 11.5 12.25 0.125 2 0.75 0.5\n"
        "run_beast 0.5 -0.02 0.625 0.25\n"
        "run_eye 0 0.0625 0.375\n"
        "run_nose_target 0 0.2\n"
        "run_neuron 1 0.25 -1.5 1 1 0.5 0.125 0.875\n"
        "run_link 0 0 -2 -0.5 4 0.75\n"
        "run_board 40 30 0.25\nrun_wind 1.5\n"
        "run_smell_particle 1 2 0.5\nrun_smell_particle 3 4 0.25\nrun_fat_particle 5 6 0.1\n"
        "run_random 4294967295\nrun_tick 12\nendscenario\n";
    const std::string path = vtest::temp_dir() + "/SMALL.SCN";
    vtest::write_text(path, text);
    Scenario sc;
    ASSERT_EQ(sc.read_file(path.c_str()), 0);
    ASSERT_NE(sc.beasts, nullptr);
    const Beast& b = *sc.beasts;
    EXPECT_EQ(b.x, 11.5f);
    EXPECT_EQ(b.y, 12.25f);
    EXPECT_EQ(b.heading, 0.125);
    EXPECT_EQ(b.radi, 2.0f);
    EXPECT_EQ(b.dammage, 0.75f);
    EXPECT_EQ(b.armor, 0.5f);
    EXPECT_EQ(b.fat, 0.5f);
    EXPECT_EQ(b.jaw_fatigue, -0.02f);
    EXPECT_EQ(b.bumper_length, 0.625f);
    EXPECT_EQ(b.bumper_angle, 0.25f);
    EXPECT_EQ(b.optical[0].angle, 0.0625);
    EXPECT_EQ(b.optical[0].focus, 0.375);
    EXPECT_EQ(b.nose_targets[0], 0.2f);
    const Neuron& n = b.brain[1];
    EXPECT_EQ(n.stimin, 0.25f);
    EXPECT_EQ(n.charge, -1.5f);
    EXPECT_EQ(n.fired, 1);
    EXPECT_EQ(n.is_out, 1);
    EXPECT_EQ(n.stimin_leak, 0.5f);
    EXPECT_EQ(n.stimin_seek, 0.125f);
    EXPECT_EQ(n.charge_sustain, 0.875f);
    const Stim& st = b.brain[0].s[0];
    EXPECT_EQ(st.w, -2.0f);
    EXPECT_EQ(st.learn_rate, -0.5f);
    EXPECT_EQ(st.forget_rate, 4.0f);
    EXPECT_EQ(st.forget_factor, 0.75f);
    EXPECT_EQ(b.brain[0].has_learn, 1);
    EXPECT_EQ(sc.xmax, 40.0);
    EXPECT_EQ(sc.ymax, 30.0);
    EXPECT_EQ(sc.optical_min_angle, 0.25);
    Scenario turned;
    turned.set_wind(1.5);
    EXPECT_EQ(sc.wind_dir, 1.5);
    EXPECT_EQ(sc.smell_cos, turned.smell_cos);
    EXPECT_EQ(sc.smell_sin, turned.smell_sin);
    // Read oldest first, so the last one listed heads the list.
    ASSERT_EQ(sc.num_smells, 2);
    EXPECT_EQ(sc.smells->x, 3.0f);
    EXPECT_EQ(sc.smells->next->x, 1.0f);
    ASSERT_EQ(sc.num_fat, 1);
    EXPECT_EQ(sc.fat->v, 0.1f);
    EXPECT_EQ(sc.saved_run.random, 4294967295u);
    EXPECT_EQ(sc.saved_run.tick, 12);
}

TEST(RunFile, RunPlaceAndGlyphApplyToTheObjectReadLast) {
    const std::string path = vtest::temp_dir() + "/ORDER.SCN";
    vtest::write_text(path, small_scene() +
                                "boardo\nxy 1 1\nradi 1\nglyph\nnp 2 xyc 0 0 15 xyc 1 0 15\n"
                                "endglyph\nendboardo\nrun_place 2 3 0 1 1 0\n"
                                "run_glyph 2 0.5 0.25 1e-07 3\nendscenario\n");
    Scenario sc;
    ASSERT_EQ(sc.read_file(path.c_str()), 0);
    EXPECT_EQ(sc.beasts->x, 10.0f);  // the beast keeps its place
    const BoardO& last = *sc.boardos;
    EXPECT_EQ(last.x, 2.0f);
    EXPECT_EQ(last.y, 3.0f);
    EXPECT_EQ(last.glyph.points[0], 0.5f);
    EXPECT_EQ(last.glyph.points[2], 1e-07f);
    EXPECT_EQ(last.glyph.points[3], 3.0f);
}

TEST(RunFile, DamagedRunLinesFailTheRead) {
    const struct {
        const char* lines;
        const char* message;
    } cases[] = {
        {"run_neuron 2 0 0 0 0 1 0 0.99\n", "names a neuron outside"},
        {"run_neuron -1 0 0 0 0 1 0 0.99\n", "names a neuron outside"},
        {"run_neuron 0 0 0 2 0 1 0 0.99\n", "two flags"},
        {"run_neuron 0 0 0 0 0 1 0\n", "two flags"},
        {"run_neuron 0 nan 0 0 0 1 0 0.99\n", "two flags"},
        {"run_link 0 1 1 -1 10000 1\n", "names a link"},
        {"run_link 1 0 1 -1 10000 1\n", "names a link"},
        {"run_link 0 0 1 -1 inf 1\n", "four finite numbers"},
        {"run_eye 1 0 0\n", "names an eye"},
        {"run_nose_target 1 0.5\n", "names an entry"},
        {"run_smell_target 0 0.5\n", "names an entry"},  // the beast has no scent glands
        {"run_beast 1 0 0.5\n", "four finite numbers"},
        {"run_place 1 2 3 4 5\n", "six finite numbers"},
        {"run_glyph 3 0 0 1 1 2 2\n", "point count"},
        {"run_glyph 5 0 0 1 1 2 2 3 3 4\n", "point count"},
        {"run_smell_particle 1 2\n", "three finite numbers"},
        {"run_fat_particle 1 2 1e99\n", "three finite numbers"},
        {"run_wind x\n", "a finite number"},
        {"run_board 1 2\n", "three finite numbers"},
        {"run_random 4294967296\n", "from 0 to 4294967295"},
        {"run_random -1\n", "from 0 to 4294967295"},
        {"run_tick -3\n", "from 0 to 9223372036854775807"},
        {"run_tick 9223372036854775808\n", "from 0 to 9223372036854775807"},
    };
    const std::string path = vtest::temp_dir() + "/BAD.SCN";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        vtest::write_text(path, small_scene() + c.lines + "endscenario\n");
        testing::internal::CaptureStderr();
        Scenario sc;
        EXPECT_EQ(sc.read_file(path.c_str()), 3);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(sc.beasts, nullptr);
        EXPECT_EQ(sc.num_smells, 0);
    }
    // Lines for an object, or a beast, before there is one.
    for (const char* lines : {"run_place 1 2 3 4 5 6\n", "run_neuron 0 0 0 0 0 1 0 0.99\n"}) {
        SCOPED_TRACE(lines);
        vtest::write_text(path, std::string("scenariofile\n") + lines + "endscenario\n");
        testing::internal::CaptureStderr();
        Scenario sc;
        EXPECT_EQ(sc.read_file(path.c_str()), 3);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("comes before any"),
                  std::string::npos);
    }
}

}  // namespace
