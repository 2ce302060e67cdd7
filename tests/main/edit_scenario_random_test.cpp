// The scenario editor and its run loop under a long run of random picks, drags, keys, fields,
// dialogs, files and runs. Each action is chosen when the editor polls again after the one
// before, from what the editor then holds (the picked object, the beast under edit, unsaved
// work, the default body), so that it closes every dialog and warning it opens; only the two
// warnings no action can foresee are closed as they are seen. An action that leaves any other
// screen polling ends the script, which fails the test (a hang). After every mouse reading the
// scene's lists must be sound and everything the editor and the run hold must be part of the
// scene; at the end the saved scene must read back and run.
// By hand: VORLAN_MONKEY_SEED=N runs sequence N instead, VORLAN_MONKEY_SHOT=FILE.png keeps a
// picture of the screen that stalled.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "edit_scenario_support.h"
#include "main/run_scene.h"
#include "platform/graphics.h"
#include "scena/sim.h"
#include "support/streams.h"

namespace {

using namespace sctest;

/// The sequence's seed: VORLAN_MONKEY_SEED, when set, explores others by hand.
std::uint32_t seed_or_override(std::uint32_t seed) {
    const char* text = std::getenv("VORLAN_MONKEY_SEED");
    return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : seed;
}

/// The characters a number field holds.
constexpr int FIELD_CHARS = 80;

/// More objects than any run here makes: a walk that goes on longer has found a cycle.
constexpr int MOST_OBJECTS = 100000;

/// What is wrong with the scene's lists ("" when nothing): every object reachable through
/// `next` without a cycle, identities unique, positions and radius finite.
std::string scene_fault(const Scenario& sc) {
    std::set<std::uint64_t> identities;
    const auto walk = [&](const BoardO* head, const char* list) -> std::string {
        int n = 0;
        for (const BoardO* bo = head; bo != nullptr; bo = bo->next) {
            if (++n > MOST_OBJECTS) return std::string("a cycle in the ") + list;
            if (!identities.insert(bo->identity).second)
                return std::string("an identity twice, in the ") + list;
            if (!std::isfinite(bo->x) || !std::isfinite(bo->y) || !std::isfinite(bo->radi))
                return std::string("a position or radius not finite in the ") + list + ": " +
                       std::to_string(bo->x) + " " + std::to_string(bo->y) + " " +
                       std::to_string(bo->radi);
        }
        return "";
    };
    std::string fault = walk(sc.boardos, "objects");
    return fault.empty() ? walk(sc.beasts, "beasts") : fault;
}

bool has_identity(const BoardO* head, std::uint64_t id) {
    for (const BoardO* bo = head; bo != nullptr; bo = bo->next)
        if (bo->identity == id) return true;
    return false;
}

/// What the editor or a run holds that is not part of the scene ("" when nothing). The
/// editor's holds are checked as its own poll publishes them: before it, a dialog may have
/// removed what it holds, which its next pass lets go.
std::string held_fault(const Scenario& sc) {
    const ScenarioEditorStatus& st = scenario_editor_status();
    if (st.polling) {
        if (st.picked != 0 && !has_identity(sc.boardos, st.picked) &&
            !has_identity(sc.beasts, st.picked))
            return "the picked object is not in the scene";
        if (st.under_edit != 0 && !has_identity(sc.beasts, st.under_edit))
            return "the beast under edit is not in the scene";
    }
    const RunStatus& run = run_status();
    if (run.running && run.followed != 0 && !has_identity(sc.boardos, run.followed) &&
        !has_identity(sc.beasts, run.followed))
        return "the followed object is not in the scene";
    return "";
}

// Numbers typed into fields: usable ones, odd ones the program must survive, and texts that
// are no number a field can hold (the field refuses them with a one-button warning).
const char* const NUMBERS[] = {"2", "0.5", "1", "3", "-1", "0", "-0.25", "1e30"};
const char* const NOT_NUMBERS[] = {"nan", "1e400", "", "abc"};
const char* const CANVAS_KEYS[] = {"UP", "DOWN", "LEFT", "RIGHT", "PGUP", "PGDN", "HOME", "CENTER"};
const char* const RUN_TOGGLES[] = {"c", "s", "f", "d", "e", "v", "i", "+", "-"};

/// Chooses and scripts the actions, one whenever the editor polls with the script used up.
class Monkey {
  public:
    Monkey(EditorRun& ed, Scenario& sc, std::uint32_t seed, int actions)
        : ed_(ed), sc_(sc), actions_(actions), gen_(seed_or_override(seed)) {}

    /// Steps that bring the editor up on the first scene.
    std::string first_steps() {
        label_ = "loading the first scene";
        return choose("START");
    }

    /// Runs on every mouse reading.
    void on_read() {
        note_fault(scene_fault(sc_));
        note_fault(held_fault(sc_));
        if (finished_ || !ed_.probe->script_done()) return;
        if (scenario_editor_status().polling) {
            closers_ = settles_ = 0;
            ed_.probe->add_script(next_steps());
            return;
        }
        // Two warnings an action cannot foresee: too fine a grid for the view warns whenever
        // the scene is drawn with the grid on, and a field refuses a text that is no number.
        const std::string closer = closer_of_warning();
        if (closers_ < 3 && !closer.empty()) {
            ++closers_;
            settles_ = 0;
            ed_.probe->add_script(closer + "wait 1\n");
            return;
        }
        // A warning is drawn only after its first mouse reading: one more pass to look again.
        if (settles_ < 2) {
            ++settles_;
            ed_.probe->add_script("wait 1\n");
            return;
        }
        // Anything else: nothing more is scripted, so the screen that polls ends the run
        // (VORLAN_MONKEY_SHOT names a picture of that screen, for whoever looks into it).
        if (const char* shot = std::getenv("VORLAN_MONKEY_SHOT"))
            gfx::save_page_png(getvisualpage(), shot);
    }

    int done() const { return done_; }
    int grid_warnings() const { return grid_warnings_; }
    int refused_numbers() const { return refused_numbers_; }
    const std::string& first_fault() const { return fault_; }
    /// The action in progress: what it is and its steps.
    std::string label() const { return label_ + "\n" + steps_; }
    bool finished() const { return finished_; }
    int runs() const { return runs_; }
    int most_objects() const { return most_objects_; }

  private:
    void note_fault(const std::string& fault) {
        if (fault.empty() || !fault_.empty()) return;
        fault_ = fault + " (action " + std::to_string(done_) + ": " + label_ + ")";
    }

    /// The steps that close the warning shown, when it is one of those foreseen.
    std::string closer_of_warning() {
        const menutest::Frame f = menutest::copy_page(getvisualpage());
        if (!edtest::warning_shown(f)) return "";
        if (edtest::warning_line(f, 0, "Grid spaceing too")) {
            ++grid_warnings_;
            return edtest::WARN_ANY;
        }
        // A number the field took but Scale cannot use (0 or below) is refused at the press.
        if (edtest::warning_line(f, 0, "Must be a number.") ||
            edtest::warning_line(f, 0, "The scale factor must be")) {
            ++refused_numbers_;
            return widget("O.K.");
        }
        return "";
    }

    std::string next_steps() {
        most_objects_ = std::max(most_objects_, count(sc_.boardos) + count(sc_.beasts));
        if (done_ == actions_) {
            ++done_;
            label_ = "the last save";
            return widget("Save...") + choose("FINAL") + "wait 1\n";
        }
        if (done_ > actions_) {
            finished_ = true;
            label_ = "quitting";
            return widget("Quit");
        }
        ++done_;
        steps_ = random_action() + "wait 1\n";
        return steps_;
    }

    // --- the pieces of actions

    /// A point of the canvas, inside its trim.
    std::string canvas_point() {
        return std::to_string(4 + gen_.below(505)) + " " + std::to_string(4 + gen_.below(342));
    }
    /// Replaces a field's text: a huge number fills the whole field, so every character it
    /// can hold is erased before typing.
    static std::string set_field(const char* caption, const std::string& text) {
        std::string s = widget(caption);
        for (char c : std::string(FIELD_CHARS, '\b') + text + "\n")
            s += c == '\n'   ? "key \\n\n"
                 : c == '\b' ? "key \\x08\n"
                             : "key " + std::string(1, c) + "\n";
        return s;
    }

    /// Types a random number, or a text that is none, into the field of that caption. In a
    /// dialog the field's refusal is closed here, before the dialog's next step; in the
    /// editor's panel a redraw can put the grid warning first, so the closer takes both.
    std::string type_number(const char* caption, bool in_dialog) {
        if (gen_.below(3) != 0) return set_field(caption, NUMBERS[gen_.below(std::size(NUMBERS))]);
        const std::string s = set_field(caption, NOT_NUMBERS[gen_.below(std::size(NOT_NUMBERS))]);
        return in_dialog ? s + widget("O.K.") : s;
    }
    /// The chooser answered with NAME in the test directory. The chooser opens where the last
    /// one left (after Def. Glyph, the main directory): the name field, which shows that
    /// directory, is cleared and the whole path typed.
    std::string choose(const std::string& name) const {
        const std::string clear(std::strlen(dirpop.load_dir_name) + 2, '\b');
        return edtest::type_at(300, 8, clear + ed_.dir + "/" + name + "\n") + "wait 1\n";
    }
    bool picked() const { return scenario_editor_status().picked != 0; }
    bool under_edit() const { return scenario_editor_status().under_edit != 0; }
    bool body_readable() const { return default_beast_glyph[0] != '\0'; }
    /// Closes the one-button warning of an action that needs a picked object, when none is.
    std::string unless_picked(const std::string& action) {
        return action + (picked() ? "" : widget("O.K."));
    }

    std::string random_action() {
        const int kind = gen_.below(100);
        if (kind < 10) return pick();
        if (kind < 16) return sweep();
        if (kind < 28) return right_drag();
        if (kind < 31) return set("toggling snap", widget("Snap to Grid"));
        if (kind < 37) return rotate();
        if (kind < 41) return set("scaling", unless_picked(widget("Scale")));
        if (kind < 47) return field();
        if (kind < 52) return check_box();
        if (kind < 55) return set("deleting", unless_picked(widget("Delete")));
        if (kind < 61) return add_object();
        if (kind < 66) return add_beast();
        if (kind < 68) return default_glyph();
        if (kind < 72) return props();
        if (kind < 74) return scene_props();
        if (kind < 83) return set("view key", ext(CANVAS_KEYS[gen_.below(8)]));
        if (kind < 87) return run();
        if (kind < 90) return edit_beast();
        if (kind < 93) return load();
        if (kind < 96)
            return set("saving", widget(gen_.below(2) ? "Save..." : "Wrap...") + choose("RANDOM"));
        if (kind < 98)
            return set("default colour",
                       widget("Def. Color...") + edtest::color_cell(gen_.below(18) - 2));
        return set("back colour", widget("Back Color...") + edtest::color_cell(gen_.below(17)));
    }

    std::string set(const std::string& label, const std::string& steps) {
        label_ = label;
        return steps;
    }

    std::string pick() { return set("left click", "click " + canvas_point() + " 1\n"); }

    std::string sweep() {
        std::string s = "move " + canvas_point() + "\npress 1\n";
        for (int i = 0, n = 1 + gen_.below(3); i < n; ++i) s += "move " + canvas_point() + "\n";
        return set("sweep", s + "release 1\n");
    }

    std::string right_drag() {
        // Short moves mostly, as a hand drags; now and then across the canvas.
        const int x0 = 40 + gen_.below(430), y0 = 40 + gen_.below(270);
        std::string s = "move " + std::to_string(x0) + " " + std::to_string(y0) + "\npress 2\n";
        int x = x0, y = y0;
        for (int i = 0, n = 1 + gen_.below(4); i < n; ++i) {
            const bool far = gen_.below(5) == 0;
            x = std::clamp(x + (far ? gen_.below(400) - 200 : gen_.below(31) - 15), 4, 508);
            y = std::clamp(y + (far ? gen_.below(300) - 150 : gen_.below(31) - 15), 4, 345);
            s += "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
        return set("right drag", s + "release 2\n");
    }

    std::string rotate() {
        static const char* const KEYS[] = {"INS", "DEL", "END"};
        // With nothing picked the warning has no button: any click closes it.
        return set("rotate key",
                   ext(KEYS[gen_.below(3)]) + (picked() ? "" : std::string(edtest::WARN_ANY)));
    }

    std::string field() {
        static const char* const FIELDS[] = {"Scale:", "Rotate:", "Grid:"};
        return set("number field", type_number(FIELDS[gen_.below(3)], false));
    }

    std::string check_box() {
        static const char* const BOXES[] = {"Show Radius", "Show Grid", "Pick"};
        return set("check box", widget(BOXES[gen_.below(3)]));
    }

    /// A chooser answered with a file that cannot be added: the warning (no button), then
    /// the chooser again, cancelled.
    std::string refused(const std::string& name) {
        return choose(name) + edtest::WARN_ANY + widget("Cancel");
    }

    std::string add_object() {
        std::string s = widget("Add Object...");
        switch (gen_.below(5)) {
            case 0:
                return set("add object: missing file", s + refused("NOSUCH"));
            case 1:
                return set("add object: not a glyph file", s + refused("NOTGLY"));
            case 2:
                return set("add object: cancelled", s + widget("Cancel"));
            default:
                return set("add object", s + choose("ROCK"));
        }
    }

    std::string add_beast() {
        std::string s = widget("Add Beast...");
        switch (gen_.below(6)) {
            case 0:
                return set("add beast: missing file", s + refused("NOSUCH"));
            case 1:
                return set("add beast: not a beast file", s + refused("NOTBST"));
            // Read and failed: warned once, and the chooser is not shown again.
            case 2:
                return set("add beast: broken file", s + choose("BROKEN") + edtest::WARN_ANY);
            default:
                return set("add beast",
                           s + choose("SIMPLE") + (body_readable() ? "" : widget("O.K.")));
        }
    }

    std::string default_glyph() {
        return set("default glyph",
                   widget("Def. Glyph...") + widget(gen_.below(2) ? "Cancel" : "Default"));
    }

    std::string props() {
        if (!picked()) return set("props: nothing picked", widget("Props...") + widget("O.K."));
        static const char* const FIELDS[] = {"X:", "Y:", "Dammage:", "Armor:", "Heading:"};
        std::string s = widget("Props...");
        if (gen_.below(3) != 0) s += type_number(FIELDS[gen_.below(5)], true);
        return set("props", s + widget("Done"));
    }

    std::string scene_props() {
        static const char* const FIELDS[] = {"X Max:", "Y Max:"};
        static const char* const FLAGS[] = {
            "Show Circles:",        "Show Smell Particles:", "Show Fat Particles:",
            "Show Beast's Status:", "Show Sight Lines:",     "Show Probe Info:"};
        std::string s = widget("Scene Props..");
        if (gen_.below(2)) s += type_number(FIELDS[gen_.below(2)], true);
        if (gen_.below(2)) {
            s += widget("Edit Scene Properties List");
            for (int i = 0, n = 1 + gen_.below(3); i < n; ++i) s += widget(FLAGS[gen_.below(6)]);
            s += widget("Quit");
        }
        return set("scene props", s + widget("Quit"));
    }

    std::string run() {
        ++runs_;
        std::string s = widget("Run...") + widget("Go");
        for (int i = 0, n = 2 + gen_.below(8); i < n; ++i) {
            switch (gen_.below(8)) {
                case 0:
                    s += "key p\n" + ext(gen_.below(2) ? "LEFT" : "UP") + "key p\n";
                    break;
                case 1:
                    s += "click " + canvas_point() + " 1\n";
                    break;
                case 2:
                    s += "click " + canvas_point() + " 2\n";
                    break;
                case 3:
                    s += ext(CANVAS_KEYS[gen_.below(8)]);
                    break;
                case 4:
                    s += "wait 1\nwait 1\n";
                    break;
                default:
                    s += "key " + std::string(RUN_TOGGLES[gen_.below(9)]) + "\n";
                    break;
            }
            s += "wait 1\n";
        }
        return set("run", s + "key q\n");
    }

    std::string edit_beast() {
        if (under_edit()) return set("reedit beast", widget("ReEdit beast") + widget("Quit"));
        if (gen_.below(4) == 0)
            return set("edit beast: cancelled", widget("Edit Beast") + widget("Cancel"));
        const std::string after = body_readable() ? widget("Quit") : widget("O.K.");
        return set("edit beast", widget("Edit Beast") + choose("SIMPLE") + after);
    }

    std::string load() {
        std::string s = widget("Load...");
        if (unsaved_work) {
            if (gen_.below(3) == 0) return set("load: kept the edits", s + widget("Cancel"));
            s += widget("Load");
        }
        switch (gen_.below(6)) {
            case 0:
                return set("load: broken scene", s + refused("BAD"));
            case 1:
                return set("load: new scene", s + widget("New Scenario"));
            case 2:
                return set("load: cancelled", s + widget("Cancel"));
            case 3:
                if (std::filesystem::exists(ed_.dir + "/RANDOM.SCN"))
                    return set("load: the saved scene", s + choose("RANDOM"));
                [[fallthrough]];
            default:
                return set("load", s + choose(gen_.below(2) ? "START" : "DEMO"));
        }
    }

    EditorRun& ed_;
    Scenario& sc_;
    const int actions_;
    vtest::Gen gen_;
    int done_ = 0, closers_ = 0, settles_ = 0, grid_warnings_ = 0, refused_numbers_ = 0;
    int runs_ = 0;
    int most_objects_ = 0;
    bool finished_ = false;
    std::string label_, steps_, fault_;
};

/// The small files the actions add and load, in the test directory.
void write_files(const std::string& dir) {
    const std::string dist = VORLAN_DIST_DIR;
    vtest::write_text(dir + "/ROCK.GLY", std::string("glyphfile\n") + SQUARE);
    vtest::write_text(dir + "/SIMPLE.BST", vtest::read_text(dist + "/SIMPLE.BST"));
    vtest::write_text(dir + "/DEMO.SCN", vtest::read_text(dist + "/DEMO.SCN"));
    vtest::write_text(dir + "/NOTGLY.GLY", "beastfile\nendbeast\n");
    vtest::write_text(dir + "/NOTBST.BST", std::string("glyphfile\n") + SQUARE);
    vtest::write_text(dir + "/BROKEN.BST", "beastfile\nneurons twelve\n");
    vtest::write_text(dir + "/BAD.SCN", "scenariofile\nboardofile /no/such/file\nendscenario\n");
    vtest::write_text(dir + "/START.SCN",
                      scene_text(boardo_section(-4, -2, 2) + boardo_section(2, 1, 1) +
                                 "beastfile " + dir + "/SIMPLE.BST\n"));
}

// Both sequences found the scale that overflowed an object: 18 as an infinite radius, 20 as a
// saved scene that could no longer be loaded. Earlier forms of this run also found a grid
// warning left hidden behind a run's last frame, and one that came only at the next blink.
class EditScenarioRandom : public testing::TestWithParam<std::uint32_t> {};

TEST_P(EditScenarioRandom, NoSequenceCrashesHangsOrLeavesAnythingDangling) {
    constexpr int ACTIONS = 1500;
    EditorRun ed;
    write_files(ed.dir);
    set_random_state(1);
    Scenario sc;
    Monkey monkey(ed, sc, GetParam(), ACTIONS);
    ed.probe = &menutest::start_probe(monkey.first_steps());
    ed.probe->on_read = [&] { monkey.on_read(); };

    bool returned = false;
    std::string thrown;
    vtest::stderr_of([&] {  // what the editor reports on the way is not checked here
        try {
            edit_scenario_loop(sc);
            returned = true;
        } catch (const host::ScriptEnded&) {
        } catch (const std::runtime_error& e) {  // a widget step found no such widget
            thrown = e.what();
        }
    });
    ASSERT_TRUE(thrown.empty()) << thrown << " (action " << monkey.done() << ": " << monkey.label()
                                << ")";
    ASSERT_TRUE(returned) << "stalled in action " << monkey.done() << ": " << monkey.label();
    EXPECT_TRUE(monkey.finished());
    EXPECT_TRUE(ed.probe->script_done());
    EXPECT_EQ(monkey.first_fault(), "");
    // The run went through the editor's states: runs, a scene that grew, the grid warning.
    EXPECT_GE(monkey.runs(), 20);
    EXPECT_GE(monkey.most_objects(), 10);
    EXPECT_GE(monkey.grid_warnings(), 1);
    EXPECT_GE(monkey.refused_numbers(), 10);

    // The last save reads back whole, and the scene it holds runs as vorlan-sim runs it.
    Scenario reread;
    ASSERT_EQ(reread.read_file((ed.dir + "/FINAL.SCN").c_str()), 0);
    EXPECT_EQ(count(reread.boardos), count(sc.boardos));
    EXPECT_EQ(count(reread.beasts), count(sc.beasts));
    reread.check_all_beasts_in_bounds();
    Canvas can = sim::run_canvas();
    for (int t = 0; t < 100; ++t) sim::step(reread, can);
    EXPECT_EQ(scene_fault(reread), "");
}

INSTANTIATE_TEST_SUITE_P(EditScenario, EditScenarioRandom, testing::Values(18u, 20u));

}  // namespace
