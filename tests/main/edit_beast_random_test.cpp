// The beast editor under a long run of random clicks, drags, deletions and keys: after every
// mouse reading each connection end must still name a group of the design, and the saved
// file must read back and compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "edit_beast_support.h"
#include "support/streams.h"

namespace {

using namespace betest;

/// A world point of the first view. Most points lie on a small lattice that groups placed
/// there snap around, so that clicks often land inside groups (ends, probes, deletions).
std::pair<double, double> somewhere(vtest::Gen& gen) {
    if (gen.below(10) < 8) return {gen.below(4) - 2 + 0.3, gen.below(3) - 1 + 0.3};
    return {gen.range(-5.0f, 5.0f), gen.range(-4.0f, 4.0f)};
}

/// One random action. Actions that may warn are followed by a click on the warning's single
/// button (or anywhere, for the grid warning); with no warning up, that click merely selects.
std::string random_action(vtest::Gen& gen, bool change_view = true) {
    // New Connection comes up most: nets and their ends are what can go wrong.
    static const char* const MODES[] = {"Move", "New Neuron", "New Connection", "New Connection",
                                        "Set Probe"};
    // A view change and its inverse with other actions between: once the view is back, the
    // lattice lands on the groups again.
    static const char* const VIEW_PAIRS[][2] = {{"PGUP", "PGDN"},
                                                {"PGDN", "PGUP"},
                                                {"UP", "DOWN"},
                                                {"LEFT", "RIGHT"},
                                                {"CENTER", "CENTER"}};
    // Where a warning's single button stands: a click there answers any warning and, with none
    // up, lands in the editor. A caption could not do both.
    const std::string close_warning = "wait 1\nclick 320 220\n";
    const auto [x, y] = somewhere(gen);
    const int kind = gen.below(100);
    if (kind < 6) return new_group(x, y);
    if (kind < 21) return pick(x, y);
    if (kind < 41) return right(x, y);
    if (kind < 51) {
        std::vector<std::pair<double, double>> path{{x, y}};
        for (int i = 0, n = 1 + gen.below(4); i < n; ++i) path.push_back(somewhere(gen));
        return drag(path);
    }
    if (kind < 59) return widget(MODES[gen.below(5)]);
    if (kind < 71) {
        // A net: "Set Probe" always ends ticked, so the next click surely ticks New Connection.
        std::string s = widget("Set Probe") + widget("New Connection") + pick(x, y);
        for (int i = 0, n = 1 + gen.below(4); i < n; ++i) {
            const auto [rx, ry] = somewhere(gen);
            s += right(rx, ry);
        }
        return s;
    }
    if (kind < 78) return pick(x, y) + widget("Delete Red") + close_warning;
    if (kind < 81) return widget("Delete Red") + close_warning;
    if (kind < 87) return widget("Delete Point") + close_warning;
    if (kind < 89) return "ext DEL\n" + close_warning;
    if (kind < 91) return widget("Snap to Grid");
    if (kind < 93) return widget("Show Grid") + close_warning;
    if (!change_view) return pick(x, y);
    const auto& pair = VIEW_PAIRS[gen.below(5)];
    std::string s = std::string("ext ") + pair[0] + "\n" + close_warning;
    for (int i = 0, n = 1 + gen.below(4); i < n; ++i) s += random_action(gen, false);
    return s + "ext " + pair[1] + "\n" + close_warning;
}

TEST(EditBeastRandom, NoSequenceLeavesAnEndOnAMissingGroup) {
    constexpr int ACTIONS = 2000;
    vtest::Gen gen(20240607u);
    std::string script = NEW_BEAST;
    // A few groups first, so that nets have somewhere to go.
    for (int i = 0; i < 4; ++i) script += new_group(-6.0 + 4.0 * i, -2.0 + i);
    for (int i = 0; i < ACTIONS; ++i) script += random_action(gen);
    // Two more groups, so that the saved design is never empty.
    script += widget("Move") + new_group(-1.0, -1.0) + new_group(1.0, 1.0);
    script += save_as("RANDOM") + widget("Quit");

    // The editor's runner would copy the screen at every mouse reading; the invariants alone
    // are checked here, which keeps the long run quick in the sanitizer build too.
    EditorRun ed;
    Beast b;
    int readings = 0, broken_at = -1;
    std::size_t most_nets = 0, most_ends = 0;
    menutest::ProbeBackend& probe = menutest::start_probe(script);
    probe.on_read = [&] {
        ++readings;
        most_nets = std::max(most_nets, nets(b).size());
        std::size_t e = 0;
        for (CGlyph* c : nets(b))
            for (CConn* t = c->to; t; t = t->next) ++e;
        most_ends = std::max(most_ends, e);
        bool probe_found = b.probe_nglyph == nullptr;
        for (NGlyph* g : groups(b)) probe_found = probe_found || g == b.probe_nglyph;
        if (broken_at < 0 && (!ends_all_attached(b) || !probe_found)) broken_at = readings;
    };
    bool returned = true;
    vtest::stderr_of([&] {  // what the editor reports on the way is not checked here
        try {
            edit_beast_loop(b, 0);
        } catch (const host::ScriptEnded&) {
            returned = false;
        }
    });
    ASSERT_TRUE(returned);
    EXPECT_TRUE(probe.script_done());
    EXPECT_EQ(broken_at, -1) << "a dangling end or probe at mouse reading " << broken_at;
    // The run did build nets along the way.
    EXPECT_GE(most_nets, 5u);
    EXPECT_GE(most_ends, 5u);
    EXPECT_GE(groups(b).size(), 2u);

    Beast reread;
    ASSERT_EQ(reread.read_file((ed.dir + "/RANDOM.BST").c_str(), 0), 0);
    EXPECT_EQ(groups(reread).size(), groups(b).size());
    EXPECT_EQ(nets(reread).size(), nets(b).size());
    EXPECT_TRUE(ends_all_attached(reread));
    const std::string compile_err =
        vtest::stderr_of([&] { EXPECT_EQ(reread.compile_design(), 0); });
    EXPECT_EQ(compile_err.find("No such index"), std::string::npos) << compile_err;
    EXPECT_EQ(compile_err.find("Out of range"), std::string::npos) << compile_err;
    std::int64_t neurons = 0;
    for (NGlyph* g : groups(reread)) neurons += std::int64_t(g->xreps) * g->yreps * g->zreps;
    EXPECT_EQ(reread.ncount, neurons);
}

}  // namespace
