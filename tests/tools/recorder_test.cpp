// vorlan-sim's neuron recorder: the selection syntax, the rows against the neurons' own state,
// beasts that leave the scene, and the mistakes it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "scena/sim.h"
#include "support/test_support.h"
#include "tools/recorder.h"
#include "tools/sim_support.h"

namespace {

using simtest::fields_of;
using simtest::rows_of;
using simtest::run_sim;

// A single index is a range of one, so "3:7" gives first = last = 7. Both ends of a range are
// inclusive.
TEST(RecordSel, ParsesTheThreeForms) {
    const struct {
        const char* text;
        long beast;
        bool probes;
        long first, last;
    } cases[] = {
        {"0:10-19", 0, false, 10, 19},
        {"3:7", 3, false, 7, 7},
        {"12:probes", 12, true, 0, 0},
        {"0:0-0", 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sim::RecordSel sel;
        std::string error;
        ASSERT_TRUE(sim::parse_record_sel(c.text, sel, error)) << error;
        EXPECT_EQ(sel.beast, c.beast);
        EXPECT_EQ(sel.probes, c.probes);
        // With probes set, the selection is not a range, so first and last are left unchecked and
        // the zeros in the table mean nothing.
        if (!c.probes) {
            EXPECT_EQ(sel.first, c.first);
            EXPECT_EQ(sel.last, c.last);
        }
    }
}

// Each message must hold both the reason and the text as typed. "0:9-3" has two good numbers and
// fails only on their order, while "0:99999999999" is refused although a 64-bit long could hold
// it.
TEST(RecordSel, RefusesMalformedText) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "no ':'"},
        {"5", "no ':'"},
        {":3", "bad beast"},
        {"x:3", "bad beast"},
        {"-1:3", "bad beast"},
        {"0:", "bad neuron"},
        {"0:a-b", "bad neuron"},
        {"0:3-", "bad neuron"},
        {"0:-3", "bad neuron"},
        {"0:1-2-3", "bad neuron"},
        {"0:probe", "bad neuron"},
        {"0:9-3", "runs backwards"},
        {"0:99999999999", "bad neuron"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sim::RecordSel sel;
        std::string error;
        EXPECT_FALSE(sim::parse_record_sel(c.text, sel, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
}

/// The recorder's row fields by (tick, beast, neuron), in file order.
using Key = std::tuple<long, long, long>;
// The key repeats the first three columns, and the full row stays beside it, so values begin at
// index 3 of the fields. A row without exactly eight fields fails the test and is skipped, which
// keeps the fixed indexes used here and by callers within bounds.
std::vector<std::pair<Key, std::vector<std::string>>> record_rows(const std::string& path) {
    std::vector<std::pair<Key, std::vector<std::string>>> rows;
    for (const std::string& row : rows_of(vtest::read_text(path))) {
        std::vector<std::string> f = fields_of(row);
        EXPECT_EQ(f.size(), 8u) << row;
        if (f.size() != 8u) continue;
        rows.emplace_back(Key{std::stol(f[0]), std::stol(f[1]), std::stol(f[2])}, f);
    }
    return rows;
}

/// The learning weights that end at `target`, summed over the brain by source, then link.
double incoming_learning(const Beast& b, const Neuron* target) {
    // The result is compared exactly with the recorder's column, so the order of adding matters:
    // floating-point sums taken in another order can round differently.
    double sum = 0.0;
    for (std::int32_t i = 0; i < b.ncount; ++i)
        for (const Stim& st : b.brain[i])
            if (st.learns() && st.ptr == target) sum += st.w;
    return sum;
}

// Counts positions in the list as it stands now and returns null past its end. Once an earlier
// beast has left, the later ones move up, so an index from the start of a run fits only while no
// beast before it is gone.
const Beast* beast_at(const Scenario& sc, long index) {
    const BoardO* o = sc.beasts;
    while (o != nullptr && index-- > 0) o = o->next;
    return static_cast<const Beast*>(o);
}

/// Rows checked, and of them those of a neuron that fired or has learning links coming in.
struct Checked {
    // Callers use fired and learned to show that the compared values were not all idle zeros.
    int rows = 0, fired = 0, learned = 0;
};

/// Steps `scene` in-process and checks that each row at tick t holds the state that neuron has
/// after t ticks.
Checked check_rows_against_run(const std::string& scene, const std::string& record, long ticks,
                               long every) {
    // The recorded run and this one are separate, so they agree only if both start from the same
    // random state, read the same scene and take the same steps. The state is set before the scene
    // is read.
    const auto rows = record_rows(record);
    set_random_state(random_start_state);
    Scenario sc;
    EXPECT_EQ(sc.read_file(scene.c_str()), 0);
    sc.check_all_beasts_in_bounds();
    Canvas can = sim::run_canvas();
    // A cursor that moves only forward through the rows, which therefore must be in rising tick
    // order. A row with an unexpected tick stops it for good, and the count after the loop then
    // falls short.
    std::size_t next = 0;
    Checked checked;
    for (long t = 0; t <= ticks; ++t) {
        // Tick 0 is the state before any step, so the loop looks at ticks + 1 states but steps
        // only ticks times.
        if (t > 0) sim::step(sc, can);
        if (t % every != 0) continue;
        for (; next < rows.size() && std::get<0>(rows[next].first) == t; ++next) {
            const auto& [key, f] = rows[next];
            const Beast* b = beast_at(sc, std::get<1>(key));
            EXPECT_NE(b, nullptr);
            if (b == nullptr) continue;
            // The neuron index comes from the file and is not checked here against the size of the
            // brain.
            const Neuron& n = b->brain[std::get<2>(key)];
            SCOPED_TRACE(testing::Message() << "tick " << t << " neuron " << std::get<2>(key));
            // Bits are compared, not nearby values: the printed decimal must have enough digits to
            // give back the very same float.
            EXPECT_TRUE(vtest::same_bits(std::strtof(f[3].c_str(), nullptr), n.stimin));
            EXPECT_TRUE(vtest::same_bits(std::strtof(f[4].c_str(), nullptr), n.charge));
            EXPECT_EQ(std::stoi(f[5]), n.fired);
            const double in = incoming_learning(*b, &n);
            EXPECT_EQ(std::strtod(f[6].c_str(), nullptr), in);
            EXPECT_TRUE(vtest::same_bits(std::strtof(f[7].c_str(), nullptr), n.input));
            checked.fired += n.fired != 0;
            checked.learned += in != 0.0;
            ++checked.rows;
        }
    }
    EXPECT_EQ(next, rows.size()) << "rows for ticks that were not recorded";
    return checked;
}

TEST(Recorder, RowsHoldTheNeuronsOwnStateAtThoseTicks) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    const std::string record = dir + "/r.csv";
    // Overlapping choices of one beast are merged; the rows go by beast, then neuron.
    const auto r = run_sim({scene, "--ticks", "40", "--every", "8", "--record", "2:0-9", "--record",
                            "0:28-29", "--record", "2:4", "--record-file", record});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vtest::read_text(record).rfind(sim::record_header, 0), 0u);
    const auto rows = record_rows(record);
    // The selection 2:4 lies within 2:0-9 and adds nothing, so each tick has 10 rows of beast 2
    // and 2 of beast 0, making 72 in all.
    ASSERT_EQ(rows.size(), 6u * 12u);  // ticks 0, 8, ..., 40; 10 + 2 neurons
    EXPECT_EQ(rows[0].first, Key(0, 2, 0));
    EXPECT_EQ(rows[9].first, Key(0, 2, 9));
    // Beast 2 comes before beast 0, as on the command line, not by rising index.
    EXPECT_EQ(rows[10].first, Key(0, 0, 28));
    EXPECT_EQ(rows.back().first, Key(40, 0, 29));
    const Checked checked = check_rows_against_run(scene, record, 40, 8);
    EXPECT_EQ(checked.rows, 72);
    // The rows show a brain at work, or the comparison would prove little.
    EXPECT_GT(checked.fired, 0);
    EXPECT_GT(checked.learned, 0);
}

TEST(Recorder, ProbesAreTheBeastsProbeNeurons) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = std::string(VORLAN_DIST_DIR) + "/LEARN.SCN";
    const std::string record = dir + "/p.csv";
    const auto r = run_sim(
        {scene, "--ticks", "60", "--every", "20", "--record", "0:probes", "--record-file", record});
    ASSERT_EQ(r.status, 0) << r.err;

    // Reads the scene a second time to work out the expected neurons from the beast itself,
    // independently of the recorder's output.
    set_random_state(random_start_state);
    Scenario sc;
    ASSERT_EQ(sc.read_file(scene.c_str()), 0);
    std::vector<long> probes;
    // A probe is a pointer into the brain array, so subtracting the start of the array gives its
    // neuron index. Empty probe slots are null and are skipped.
    for (int i = 0; i < sc.beasts->num_probes; ++i)
        if (sc.beasts->probes[i] != nullptr)
            probes.push_back(sc.beasts->probes[i] - sc.beasts->brain.get());
    // The recorder lists each probed neuron once and by rising index, even if two probes point at
    // the same one.
    std::sort(probes.begin(), probes.end());
    probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
    // With no probes, zero rows would match zero expected rows and the test would prove nothing.
    ASSERT_FALSE(probes.empty());
    const auto rows = record_rows(record);
    // Ticks 0, 20, 40 and 60 are recorded, each with one row per probe, so the expected index
    // repeats with the period probes.size().
    ASSERT_EQ(rows.size(), 4 * probes.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(std::get<2>(rows[i].first), probes[i % probes.size()]);
    EXPECT_EQ(check_rows_against_run(scene, record, 60, 20).rows, static_cast<int>(rows.size()));
}

TEST(Recorder, ABeastThatDiesGetsNoMoreRows) {
    const std::string dir = vtest::temp_dir();
    bench_scene::Layout layout;
    layout.beasts = 3;
    layout.objects = 0;
    layout.neurons = 20;
    Scenario made;
    bench_scene::fill(made, layout);
    made.beasts->dammage = 0.0f;  // dead from the start: it leaves the scene in the first tick
    const std::string scene = dir + "/DYING.SCN";
    ASSERT_EQ(made.write_file(scene.c_str(), 1), 0);
    // The dead beast is looked up by its position in the scene as read back, since that is the
    // index --record uses, and it need not match its place in the list that was written.
    Scenario read;
    ASSERT_EQ(read.read_file(scene.c_str()), 0);
    long dead = -1, index = 0;
    for (const BoardO* o = read.beasts; o != nullptr; o = o->next, ++index)
        if (!(static_cast<const Beast*>(o)->dammage > 0.0f)) dead = index;
    ASSERT_GE(dead, 0);
    // Picks one of the other two beasts: 2 if the dead one is 0, else 0. When it is 2, its rows
    // must keep that index although a beast before it has gone.
    const long alive = dead == 0 ? 2 : 0;

    const std::string record = dir + "/d.csv";
    const auto r = run_sim({scene, "--ticks", "4", "--record", std::to_string(dead) + ":0-1",
                            "--record", std::to_string(alive) + ":5", "--record-file", record});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("beasts alive: 2\n"), std::string::npos) << r.out;
    std::map<long, int> dead_rows, alive_rows;
    for (const auto& [key, f] : record_rows(record)) {
        if (std::get<1>(key) == dead) ++dead_rows[std::get<0>(key)];
        if (std::get<1>(key) == alive) ++alive_rows[std::get<0>(key)];
    }
    // Tick 0 is recorded before the first step, so the dead beast still gives one row for each of
    // its two neurons there, and none from tick 1 on.
    EXPECT_EQ(dead_rows, (std::map<long, int>{{0, 2}}));
    EXPECT_EQ(alive_rows, (std::map<long, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}));
}

// Covers bad syntax, selections that do not fit this scene, and options that lack their partner or
// clash. All end with status 2, unlike outputs that fail in writing, which give 1. Neurons count
// from 0, so in 1:25-30 only the last index, 30, is out of range.
TEST(Recorder, BadSelectionsExitWithTwoAndWriteNothing) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);  // 3 beasts of 30 neurons, no probes
    const std::string record = dir + "/r.csv";
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--record", "0-3", "--record-file", record}, "--record: no ':'"},
        {{"--record", "0:1", "--record", "1:x", "--record-file", record}, "bad neuron index: 1:x"},
        {{"--record", "3:0-1", "--record-file", record}, "no beast 3 in the scene (it holds 3)"},
        {{"--record", "1:25-30", "--record-file", record}, "beast 1 has 30 neurons (0-29), not 30"},
        {{"--record", "0:probes", "--record-file", record}, "beast 0 has no probe neurons"},
        {{"--record", "0:1"}, "--record needs --record-file"},
        {{"--record-file", record}, "--record-file needs at least one --record"},
        {{"--record", "0:1", "--record-file", record, "--trace", record}, "name the same file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args{scene, "--ticks", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_sim(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Checked after each run, so a file left behind is blamed on the case that made it.
        EXPECT_FALSE(std::filesystem::exists(record));
    }
    // No temporary is left behind either: the directory holds the scene alone.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"SMALL.SCN"});
}

}  // namespace
