// The scenario's contents and its file: settings, objects by reference or embedded, unit-scale
// drawings, order reversal, bad content, nearest-object searches and removal.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "scena_test_util.h"
#include "support/test_support.h"

namespace {

using stest::add_beast;
using stest::add_boardo;
using stest::count;
using stest::Stream;
using stest::written_text;

// A printf format whose single conversion is the x position; y stays 0. A percent sign added to
// this text would be taken as another conversion by boardo_at.
constexpr const char* kEmbeddedBoardo =
    "boardo xy %g 0 radi 2 hide_it 0 can_collide 1 dammage 1 armor 0 heading 0 "
    "default_color 15 display_class 0 glyph np 2 xyc 0 0 -2 xyc 1 0 -2 endglyph endboardo\n";

// The x position is the mark by which the tests tell objects apart. %g puts 3 into the text as
// "3", while the writer prints "3.000000", so searches in saved text use the long form. snprintf
// would cut a text longer than the buffer without a word, so a longer format needs a larger
// buffer.
std::string boardo_at(float x) {
    char buf[512];
    std::snprintf(buf, sizeof buf, kEmbeddedBoardo, static_cast<double>(x));
    return buf;
}

// Two neurons and a left motor given by index: once read, left_motor must point at brain[1]. The
// position 5 6 tells this beast from others in the same scene.
const std::string kEmbeddedBeast =
    "beast boardo xy 5 6 radi 1 endboardo radians num_neurons 2 left_motor 1 endbeast\n";

TEST(ScenarioModel, ConstructionSetsDefaultsAndATurnedWind) {
    // The constructor draws from the random source, so the seed has to be set before the scene is
    // made. The second half sets the same seed again and replays the draws.
    set_random_state(1);
    Scenario sc;
    EXPECT_EQ(sc.boardos, nullptr);
    EXPECT_EQ(sc.beasts, nullptr);
    EXPECT_EQ(sc.back_color, 0);
    EXPECT_DOUBLE_EQ(sc.optical_min_angle, 5.0 * std::numbers::pi / 180.0);
    EXPECT_EQ(sc.xmax, 1000.0);
    EXPECT_EQ(sc.ymax, 1000.0);
    EXPECT_EQ(sc.num_smells, 0);
    EXPECT_EQ(sc.num_fat, 0);
    const DispFlags d;
    EXPECT_EQ(sc.dispflags.show_circles, d.show_circles);
    EXPECT_EQ(sc.dispflags.show_smell, 1);
    EXPECT_EQ(sc.dispflags.show_sight, 0);

    // The same two draws by hand: the start direction, then one forced turn.
    set_random_state(1);
    // The first draw picks one of a hundred directions round the circle: 25, for example, gives a
    // quarter turn, pi / 2.
    double dir = random(100) * 2.0 * std::numbers::pi / 100.0;
    const int a = random(10000);
    // The turn shrinks as the draw grows: 0 gives +0.1, 5000 gives nothing and 7500 gives -0.05.
    // The results are compared with EXPECT_EQ, bit for bit, so an algebraically equal rewrite of
    // this expression could fail on the last digit.
    dir += (1.0 - a / 5000.0) * 0.1;
    EXPECT_EQ(sc.wind_dir, dir);
    EXPECT_EQ(sc.wind_cos, std::cos(dir));
    // The drift of the smells is the wind's direction scaled to a length of 0.02, so it has to be
    // recomputed whenever the wind turns.
    EXPECT_EQ(sc.smell_cos, std::cos(dir) * 0.02);
    EXPECT_EQ(sc.smell_sin, std::sin(dir) * 0.02);
}

// One scene body and the complete settings expected after reading it, including those the body
// does not mention. The rows are filled by position, so a new field must go in at the same place
// in every row.
struct SettingsCase {
    const char* body;
    int back_color;
    double angle;
    double xmax, ymax;
    int show_circles, show_smell, show_fat, show_status, show_sound, hear_sound, show_sight,
        show_probes;
};

// Each case starts from a scene whose settings are back_color 3, angle 0.5, 1000 x 1000 and
// every flag 1: what the body does not set keeps its value.
const SettingsCase kSettings[] = {
    {"endscenario", 3, 0.5, 1000, 1000, 1, 1, 1, 1, 1, 1, 1, 1},
    {"max 200 100 endscenario", 3, 0.5, 200, 100, 1, 1, 1, 1, 1, 1, 1, 1},
    {"back_color 7 optical_min_angle 0.25 endscenario", 7, 0.25, 1000, 1000, 1, 1, 1, 1, 1, 1, 1,
     1},
    {"show_circles 0 show_smell 0 show_fat 0 show_status 0 show_sound 0 hear_sound 0 "
     "show_sight 0 show_probes 0 endscenario",
     3, 0.5, 1000, 1000, 0, 0, 0, 0, 0, 0, 0, 0},
    // Words the reader does not know are skipped, values and all that follow them as words.
    {"wibble 12 show_fat 0 future_setting endscenario", 3, 0.5, 1000, 1000, 1, 1, 0, 1, 1, 1, 1, 1},
    // A position before any object of its kind has nothing to move and is dropped.
    {"boardoxy 1 2 beastxy 3 4 endscenario", 3, 0.5, 1000, 1000, 1, 1, 1, 1, 1, 1, 1, 1},
};

TEST(ScenarioFile, SettingsTable) {
    for (const SettingsCase& c : kSettings) {
        SCOPED_TRACE(c.body);
        Scenario sc;
        // These values differ from what the constructor gives (back_color 0, an angle of 5
        // degrees, show_sight 0). A reader that fell back to the defaults instead of keeping the
        // current settings would therefore be noticed.
        sc.back_color = 3;
        sc.optical_min_angle = 0.5;
        DispFlags all{1, 1, 1, 1, 1, 1, 1, 1};
        sc.dispflags = all;
        add_boardo(sc, 1, 1);
        Stream in(c.body);
        // The stream overload takes the body alone, without the word "scenariofile" that opens a
        // scene file on disk.
        ASSERT_EQ(sc.read_file(in.get()), 0);
        EXPECT_EQ(sc.boardos, nullptr);  // the old contents go first
        EXPECT_EQ(sc.back_color, c.back_color);
        // Exact comparison works because 0.5 and 0.25 have exact binary forms.
        EXPECT_EQ(sc.optical_min_angle, c.angle);
        EXPECT_EQ(sc.xmax, c.xmax);
        EXPECT_EQ(sc.ymax, c.ymax);
        const DispFlags& f = sc.dispflags;
        EXPECT_EQ(f.show_circles, c.show_circles);
        EXPECT_EQ(f.show_smell, c.show_smell);
        EXPECT_EQ(f.show_fat, c.show_fat);
        EXPECT_EQ(f.show_status, c.show_status);
        EXPECT_EQ(f.show_sound, c.show_sound);
        EXPECT_EQ(f.hear_sound, c.hear_sound);
        EXPECT_EQ(f.show_sight, c.show_sight);
        EXPECT_EQ(f.show_probes, c.show_probes);
    }
}

// Any failure while reading gives 3 and an empty scene, whether it comes at the first word or
// after some objects have been read. The last body, for example, holds two good objects but no end
// word, and neither of them may stay.
TEST(ScenarioFile, BadBodiesFailAndLeaveTheSceneEmpty) {
    const std::string bad[] = {
        "",                                                        // no end
        "back_color",                                              // value missing at the end
        "back_color red endscenario",                              // not a number
        "max 200 endscenario",                                     // second value missing
        "optical_min_angle x endscenario",                         //
        boardo_at(1) + "boardoxy 4 endscenario",                   // half a position
        boardo_at(1) + "boardofile /no/such/dir/OBJ endscenario",  // unreadable reference
        "beastfile /no/such/dir/B.BST endscenario",                //
        "boardo xy 1 1 wings endboardo endscenario",               // bad embedded object
        "beast boardo xy 1 1 endboardo num_neurons 1 bogus endbeast endscenario",
        boardo_at(1) + boardo_at(2),  // objects, then no end
    };
    for (const std::string& body : bad) {
        SCOPED_TRACE(body);
        Scenario sc;
        // The scene gets something of every kind first, so that the empty lists below are the work
        // of the failed read and not just the state of a new scene.
        add_boardo(sc, 1, 1);
        add_beast(sc, 2, 2);
        sc.add_fat(1, 1, 0.5f);
        sc.add_smell(1, 1, 0.5f);
        Stream in(body);
        EXPECT_EQ(sc.read_file(in.get()), 3);
        EXPECT_EQ(sc.boardos, nullptr);
        EXPECT_EQ(sc.beasts, nullptr);
        EXPECT_EQ(sc.num_fat, 0);
        EXPECT_EQ(sc.num_smells, 0);
        // The list heads are checked besides the counts, because a count of 0 with a head still
        // set would send a walk along the list into old particles.
        EXPECT_EQ(sc.fat, nullptr);
        EXPECT_EQ(sc.smells, nullptr);
    }
}

// The path overloads tell two kinds of failure apart: 1 when the file cannot be opened or created,
// 3 when its content is wrong.
TEST(ScenarioFile, FileLevelResults) {
    const std::string dir = vtest::temp_dir();
    Scenario sc;
    EXPECT_EQ(sc.read_file((dir + "/MISSING.SCN").c_str()), 1);
    // On Linux fopen can open a directory for reading and the reads fail afterwards. The expected
    // 1 means this counts as a file that cannot be opened, not as bad content.
    EXPECT_EQ(sc.read_file(dir.c_str()), 1);  // a directory is no scene file

    vtest::write_text(dir + "/WRONG.SCN", "beastfile endscenario\n");
    // An object to lose: wrong content empties the scene here just as it does for a stream.
    add_boardo(sc, 1, 1);
    EXPECT_EQ(sc.read_file((dir + "/WRONG.SCN").c_str()), 3);
    EXPECT_EQ(sc.boardos, nullptr);

    vtest::write_text(dir + "/OK.SCN",
                      "scenariofile\nmax 50 60\n" + boardo_at(3) + "endscenario\n");
    EXPECT_EQ(sc.read_file((dir + "/OK.SCN").c_str()), 0);
    EXPECT_EQ(sc.xmax, 50.0);
    EXPECT_EQ(count(sc.boardos), 1);

    EXPECT_EQ(sc.write_file((dir + "/no/such/dir/X.SCN").c_str(), 0), 1);
    EXPECT_EQ(sc.write_file((dir + "/OUT.SCN").c_str(), 0), 0);
    const std::string text = vtest::read_text(dir + "/OUT.SCN");
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with these two lines. OK.SCN sets no back_color, hence the 0.
    EXPECT_EQ(text.rfind("scenariofile\nback_color 0\n", 0), 0u) << text;
}

TEST(ScenarioFile, WriterPutsSettingsInOrder) {
    Scenario sc;
    sc.back_color = 2;
    sc.optical_min_angle = 0.125;
    sc.xmax = 200;
    sc.ymax = 100;
    // Alternating flags make two swapped neighbours show up in the text.
    sc.dispflags = DispFlags{1, 0, 1, 0, 1, 0, 1, 0};
    // The stream overload writes no "scenariofile" line; the path overload puts it in front. The
    // inner EXPECT_EQ checks the writer's result, since written_text hands back just the text.
    EXPECT_EQ(written_text([&](FILE* fp) { EXPECT_EQ(sc.write_file(fp, 0), 0); }),
              "back_color 2\noptical_min_angle 0.125000\nmax 200.000000 100.000000\n"
              "show_circles 1\nshow_smell 0\nshow_fat 1\nshow_status 0\nshow_sound 1\n"
              "hear_sound 0\nshow_sight 1\nshow_probes 0\nendscenario\n");
}

TEST(ScenarioFile, ObjectsComeOutReversedOnEveryLoadAndSave) {
    Scenario sc;
    // Reading leaves the last object at the head of the list, and writing goes from the head on.
    // Objects 1 2 3 thus become 3 2 1 in memory and in the saved text, and a second load turns
    // them back to 1 2 3.
    Stream in(boardo_at(1) + boardo_at(2) + boardo_at(3) + kEmbeddedBeast +
              "beast boardo xy 7 8 radi 1 endboardo endbeast\nendscenario\n");
    ASSERT_EQ(sc.read_file(in.get()), 0);
    ASSERT_EQ(count(sc.boardos), 3);
    EXPECT_EQ(sc.boardos->x, 3.0f);
    EXPECT_EQ(sc.boardos->next->x, 2.0f);
    EXPECT_EQ(sc.boardos->next->next->x, 1.0f);
    ASSERT_EQ(count(sc.beasts), 2);
    EXPECT_EQ(sc.beasts->x, 7.0f);
    EXPECT_EQ(sc.beasts->next->x, 5.0f);

    const std::string text = written_text([&](FILE* fp) { EXPECT_EQ(sc.write_file(fp, 0), 0); });
    const auto p3 = text.find("xy 3.000000");
    const auto p2 = text.find("xy 2.000000");
    const auto p1 = text.find("xy 1.000000");
    // One check for npos is enough for the three positions: npos is the largest value, so with p1
    // found, p3 < p2 < p1 can hold only if the other two were found as well.
    ASSERT_NE(p1, std::string::npos);
    EXPECT_LT(p3, p2);
    EXPECT_LT(p2, p1);
    EXPECT_LT(text.find("xy 7.000000"), text.find("xy 5.000000"));

    Scenario again;
    Stream back(text);
    ASSERT_EQ(again.read_file(back.get()), 0);
    EXPECT_EQ(again.boardos->x, 1.0f);  // reversed once more
    EXPECT_EQ(again.beasts->x, 5.0f);
    ASSERT_NE(again.beasts->next, nullptr);
    EXPECT_EQ(static_cast<Beast*>(again.beasts)->ncount, 2);
    // left_motor is a pointer into the beast's own neurons, but the file holds an index. After the
    // round trip it must point into the new beast's array, not the old one.
    EXPECT_EQ(again.beasts->left_motor, &again.beasts->brain[1]);
}

TEST(ScenarioFile, ReferencesAndEmbedding) {
    const std::string dir = vtest::temp_dir();
    const std::string obj = dir + "/ROCK.OBJ";
    // The file's own position, 40 50, differs from the 9 10 given in the scene, so the checks can
    // tell which of the two was used.
    vtest::write_text(obj,
                      "boardofile xy 40 50 radi 1 glyph np 2 xyc 0 0 -2 xyc 1 0 -2 "
                      "endglyph endboardo\n");
    Scenario sc;
    Stream in("boardofile " + obj + "\nboardoxy 9 10\nendscenario\n");
    ASSERT_EQ(sc.read_file(in.get()), 0);
    ASSERT_NE(sc.boardos, nullptr);
    // The name is kept with the object because it decides how the object is saved: by reference
    // when set, embedded otherwise.
    EXPECT_STREQ(sc.boardos->from_file, obj.c_str());
    EXPECT_EQ(sc.boardos->x, 9.0f);  // moved by the position line
    EXPECT_EQ(sc.boardos->y, 10.0f);

    // By reference: one line, the position is the file's.
    const std::string by_ref = written_text([&](FILE* fp) { EXPECT_EQ(sc.write_file(fp, 0), 0); });
    EXPECT_NE(by_ref.find("boardofile " + obj + "\n"), std::string::npos);
    // The search for "xy " would also hit "boardoxy ", so no position line of either form is
    // written. The move to 9 10 is lost in this form, and a reload would take 40 50 from the
    // object's file.
    EXPECT_EQ(by_ref.find("xy "), std::string::npos);

    // dumpit embeds every object, references or not.
    const std::string embedded =
        written_text([&](FILE* fp) { EXPECT_EQ(sc.write_file(fp, 1), 0); });
    EXPECT_EQ(embedded.find("boardofile"), std::string::npos);
    EXPECT_NE(embedded.find("boardo\nxy 9.000000 10.000000\n"), std::string::npos);

    // A beast with a file name is written the same way.
    Beast* b = add_beast(sc, 1, 1, 1);
    // This beast was built in code, yet a name in from_file is enough to have it written as a
    // reference.
    std::snprintf(b->from_file, sizeof b->from_file, "%s", "SEEKER.BST");
    const std::string beasts = written_text([&](FILE* fp) { EXPECT_EQ(sc.write_file(fp, 0), 0); });
    EXPECT_NE(beasts.find("beastfile SEEKER.BST\n"), std::string::npos);
    const std::string dumped = written_text([&](FILE* fp) { EXPECT_EQ(sc.write_file(fp, 1), 0); });
    EXPECT_NE(dumped.find("beast\nboardo\nxy 1.000000 1.000000\n"), std::string::npos);
}

TEST(ScenarioFile, BeastFilesAreReadByReference) {
    const std::string seeker = std::string(VORLAN_DIST_DIR) + "/SEEKER.BST";
    // A separate read of the same file supplies the expected values, so the test does not depend
    // on numbers copied out of SEEKER.BST.
    Beast direct;
    ASSERT_EQ(direct.read_file(seeker.c_str(), 0), 0);
    Scenario sc;
    Stream in("beastfile " + seeker + " beastxy 30 40 beastfile " + seeker + " endscenario");
    ASSERT_EQ(sc.read_file(in.get()), 0);
    ASSERT_EQ(count(sc.beasts), 2);
    // Only the last beast read takes the position.
    EXPECT_EQ(sc.beasts->x, direct.x);
    // The first beast was the last one read when beastxy came, so it moved; the second was read
    // later and went in front of it with the position from its file.
    EXPECT_EQ(sc.beasts->next->x, 30.0f);
    EXPECT_EQ(sc.beasts->next->y, 40.0f);
    EXPECT_EQ(sc.beasts->ncount, direct.ncount);
}

TEST(ScenarioFile, DrawingsAreStoredAtUnitScale) {
    Scenario sc;
    BoardO* bo = add_boardo(sc, 0, 0, 4.0f);
    // Dividing by the radius gives the stored form: the corner at -4 with radius 4 becomes -1. The
    // beast below has radius 2, so its points (2, 0) and (-2, 1) become (1, 0) and (-1, 0.5).
    // Powers of two keep the way there and back exact.
    stest::square_drawing(bo->glyph, 4.0f, 3);
    Beast* b = add_beast(sc, 5, 5, 0, 2.0f);
    b->glyph.add_point(2.0f, 0.0f, -2);
    b->glyph.add_point(-2.0f, 1.0f, -2);

    const std::string text = written_text([&](FILE* fp) { EXPECT_EQ(sc.write_file(fp, 0), 0); });
    EXPECT_NE(text.find("xyc -1.000000 -1.000000 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("xyc 1.000000 0.000000 -2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("xyc -1.000000 0.500000 -2\n"), std::string::npos) << text;
    // The drawings in memory are back at their scale.
    EXPECT_EQ(bo->glyph.points[0], -4.0f);
    EXPECT_EQ(b->glyph.points[0], 2.0f);

    Scenario back;
    Stream in(text);
    ASSERT_EQ(back.read_file(in.get()), 0);
    ASSERT_EQ(back.boardos->glyph.num_points, 5);
    EXPECT_EQ(back.boardos->glyph.points[0], -4.0f);
    // points holds x and y in turn, so index 3 is the y of the second point: stored as 0.5, times
    // radius 2, gives 1 again.
    EXPECT_EQ(back.beasts->glyph.points[3], 1.0f);
}

TEST(ScenarioFile, ZeroRadiusDrawingIsWrittenAsItStands) {
    Scenario sc;
    // With radius 0 the scaling would turn 3 into infinity, and scaling back would multiply
    // infinity by 0 and leave NaN in the drawing. Such a drawing must skip both steps.
    BoardO* bo = add_boardo(sc, 0, 0, 0.0f);
    bo->glyph.add_point(3.0f, 0.0f, 1);
    const std::string text = written_text([&](FILE* fp) { EXPECT_EQ(sc.write_file(fp, 0), 0); });
    EXPECT_NE(text.find("xyc 3.000000 0.000000 1\n"), std::string::npos);
    EXPECT_EQ(bo->glyph.points[0], 3.0f);  // no NaN left behind
}

TEST(ScenarioFile, FailedWriteRestoresTheDrawing) {
    Scenario sc;
    BoardO* bo = add_boardo(sc, 0, 0, 4.0f);
    bo->glyph.add_point(4.0f, 0.0f, 1);
    // Linux offers this device, where every write fails as on a full disk. Elsewhere it may not
    // exist, hence the skip.
    FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);  // every write reaches the device and fails
    // The drawing is scaled down in place for writing, from 4 to 1 here, so the failure path must
    // scale it up again before returning 3. An early return that left this out would shrink the
    // object in memory.
    EXPECT_EQ(sc.write_file(full, 1), 3);
    std::fclose(full);
    EXPECT_EQ(bo->glyph.points[0], 4.0f);
    EXPECT_EQ(sc.write_file("/dev/full", 0), 1);  // a device is never saved over
}

// ---------------------------------------------------------------------------------------------
// Contents

TEST(ScenarioModel, NearestSearches) {
    Scenario sc;
    // With no objects there is no fallback either, so callers must be ready for null.
    EXPECT_EQ(sc.nearest(0, 0), nullptr);
    EXPECT_EQ(sc.nearest_boardo(0, 0), nullptr);
    EXPECT_EQ(sc.nearest_beast(0, 0), nullptr);

    // Distances are to the drawings: a point at each object's position.
    BoardO* bo = add_boardo(sc, 10, 0);
    // Drawing points are relative to their object, so a point at 0, 0 lies exactly at the object's
    // position.
    bo->glyph.add_point(0, 0, 1);
    Beast* b = add_beast(sc, 0, 10);
    b->glyph.add_point(0, 0, 1);
    EXPECT_EQ(sc.nearest(0, 0), b);  // a tie goes to the beast
    EXPECT_EQ(sc.nearest(9, 0), bo);
    EXPECT_EQ(sc.nearest(0, 9), b);

    BoardO* far = add_boardo(sc, 3, 3);
    far->glyph.add_point(0, 0, 1);
    // The new object is 1 away from (3, 4) and the one at (10, 0) about 8; from (10, 1) it is the
    // other way round, 1 against about 7.3.
    EXPECT_EQ(sc.nearest_boardo(3, 4), far);
    EXPECT_EQ(sc.nearest_boardo(10, 1), bo);

    // Nothing within 50000: the head of the list.
    Scenario empty_drawings;
    // These objects have no points and so no distance. Even a search exactly at the first object's
    // position falls back to the head, which is the object added last.
    BoardO* first = add_boardo(empty_drawings, 0, 0);
    add_boardo(empty_drawings, 5, 5);
    EXPECT_EQ(empty_drawings.nearest_boardo(0, 0), empty_drawings.boardos);
    EXPECT_NE(empty_drawings.boardos, first);
}

TEST(ScenarioModel, RemoveUnlinksFromEitherListOnly) {
    Scenario sc;
    BoardO* a = add_boardo(sc, 1, 0);
    BoardO* b = add_boardo(sc, 2, 0);
    Beast* e = add_beast(sc, 3, 0);
    Beast* f = add_beast(sc, 4, 0);
    // An object on the stack that belongs to no list: remove must leave it alone, as it must null.
    BoardO stranger;
    sc.remove(&stranger);
    sc.remove(nullptr);
    EXPECT_EQ(count(sc.boardos), 2);
    EXPECT_EQ(count(sc.beasts), 2);

    sc.remove(a);  // the tail
    EXPECT_EQ(sc.boardos, b);
    EXPECT_EQ(b->next, nullptr);
    sc.remove(f);  // the head
    EXPECT_EQ(sc.beasts, e);
    EXPECT_EQ(count(sc.beasts), 1);
}

// Identities let a holder ask for an object later without keeping a pointer that may have gone
// stale. find searches both lists, while find_beast answers null for a plain board object.
TEST(ScenarioModel, FindTakesAnIdentityToTheObjectOnlyWhileItIsInTheScene) {
    Scenario sc;
    BoardO* a = add_boardo(sc, 1, 0);
    BoardO* b = add_boardo(sc, 2, 0);
    Beast* e = add_beast(sc, 3, 0);
    Beast* f = add_beast(sc, 4, 0);
    const BoardO stranger;
    struct Case {
        std::uint64_t identity;
        const BoardO* found;
        const Beast* beast;
    };
    const Case cases[] = {
        {a->identity, a, nullptr},  // board objects are not beasts
        {b->identity, b, nullptr}, {e->identity, e, e},
        {f->identity, f, f},       {stranger.identity, nullptr, nullptr},  // an object of no scene
        {0, nullptr, nullptr},                                             // nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sc.find(c.identity), c.found) << c.identity;
        EXPECT_EQ(sc.find_beast(c.identity), c.beast) << c.identity;
    }

    // Gone objects are not found again, not even through a new object made in their place.
    const std::uint64_t gone_beast = e->identity, gone_object = a->identity;
    sc.remove(e);
    sc.remove(a);
    // New objects may land at the addresses of the removed ones, so an identity must not be
    // derived from the address.
    Beast* g = add_beast(sc, 3, 0);
    BoardO* h = add_boardo(sc, 1, 0);
    EXPECT_EQ(sc.find(gone_beast), nullptr);
    EXPECT_EQ(sc.find_beast(gone_beast), nullptr);
    EXPECT_EQ(sc.find(gone_object), nullptr);
    EXPECT_EQ(sc.find(g->identity), g);
    EXPECT_EQ(sc.find_beast(g->identity), g);
    EXPECT_EQ(sc.find(h->identity), h);
    EXPECT_EQ(sc.find(f->identity), f);
}

TEST(ScenarioModel, DeallocateKeepsSettings) {
    Scenario sc;
    sc.back_color = 5;
    sc.xmax = 20;
    // The wind direction comes from the random source, so the value to compare with has to be
    // taken beforehand.
    const double wind = sc.wind_dir;
    add_boardo(sc, 1, 1);
    add_beast(sc, 1, 1);
    sc.add_fat(1, 1, 1);
    sc.add_smell(1, 1, 1);
    sc.deallocate(0);
    EXPECT_EQ(sc.boardos, nullptr);
    EXPECT_EQ(sc.beasts, nullptr);
    // Counts are not negative, so a sum of 0 means both are 0.
    EXPECT_EQ(sc.num_fat + sc.num_smells, 0);
    EXPECT_EQ(sc.back_color, 5);
    EXPECT_EQ(sc.xmax, 20.0);
    EXPECT_EQ(sc.wind_dir, wind);
}

TEST(ScenarioModel, ResetAllNeuronsResetsEveryBeast) {
    Scenario sc;
    Beast* a = add_beast(sc, 1, 1, 2);
    Beast* b = add_beast(sc, 5, 5, 3);
    // The last neuron of each beast is changed, so a loop that stopped one neuron or one beast
    // short would be caught.
    a->brain[1].charge = 2.0f;
    b->brain[2].stimin = 1.5f;
    sc.reset_all_neurons();
    EXPECT_EQ(a->brain[1].charge, 0.0f);
    // stimin goes back to the neuron's own stimin_seek, not to 0 as the charge does.
    EXPECT_EQ(b->brain[2].stimin, b->brain[2].stimin_seek);
}

}  // namespace
