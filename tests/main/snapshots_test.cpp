// The editors' snapshots: every sample written into memory and read back is the object it
// was, as its own file writer sees it (lists in the same order, the names of the files its
// parts came from), and the history keeps, drops and hands back its steps in order.
#include <gtest/gtest.h>

#include <string>

#include "main/snapshots.h"
#include "main/undo_history.h"
#include "support/test_support.h"
#include "undo_support.h"

namespace {

using undotest::file_text;
using undotest::samples;

TEST(Snapshots, EverySampleDrawingComesBackAsItWas) {
    const std::vector<std::string> files = samples(".GLY");
    ASSERT_GE(files.size(), 4u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        BoardGlyph bg;
        ASSERT_EQ(bg.read_file(path.c_str()), 0);
        // Scaled by the editor's factor: more digits than the file keeps.
        bg.scale(0.8f);
        bg.scale(0.8f);
        const BoardGlyph kept(bg);
        const std::string before = file_text(bg);
        const std::string snap = drawing_snapshot(bg);
        bg.deallocate();
        bg.add_point(1.0f, 2.0f, 3);
        ASSERT_TRUE(restore_drawing(bg, snap));
        EXPECT_EQ(file_text(bg), before);
        ASSERT_EQ(bg.num_points, kept.num_points);
        for (int i = 0; i < 2 * kept.num_points; ++i)
            EXPECT_TRUE(vtest::same_bits(bg.points[i], kept.points[i])) << i;
    }
}

TEST(Snapshots, EverySampleBeastComesBackInPlaceAsItWas) {
    const std::vector<std::string> files = samples(".BST");
    ASSERT_GE(files.size(), 5u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Beast b;
        ASSERT_EQ(b.read_file(path.c_str(), 1), 0);
        // The body by name, so the name must come back for Save to write it so again.
        std::snprintf(b.glyph.from_file, sizeof b.glyph.from_file, "%s", "BODY.GLY");
        ASSERT_NE(b.n_design, nullptr);
        // A beast of a scene: placed, fed and worn, its body at its radius, none of it round
        // in the six decimals its file keeps.
        b.x = 0.12345678f;
        b.y = 987.654321f;
        b.heading = 1.0 / 3.0;
        b.fat = 0.333333343f;
        b.dammage = 0.7777777f;
        b.glyph.scale(1.2345679f);
        const BoardGlyph body(b.glyph);
        const std::string before = file_text(b);
        const std::string snap = beast_snapshot(b);
        const std::uint64_t identity = b.identity;
        b.deallocate(1);
        b.x = b.y = b.fat = 0.0f;
        ASSERT_TRUE(restore_beast(b, snap));
        EXPECT_EQ(b.identity, identity);
        EXPECT_EQ(file_text(b), before);
        EXPECT_TRUE(vtest::same_bits(b.x, 0.12345678f));
        EXPECT_TRUE(vtest::same_bits(b.y, 987.654321f));
        EXPECT_EQ(b.heading, 1.0 / 3.0);
        EXPECT_TRUE(vtest::same_bits(b.fat, 0.333333343f));
        EXPECT_TRUE(vtest::same_bits(b.dammage, 0.7777777f));
        ASSERT_EQ(b.glyph.num_points, body.num_points);
        for (int i = 0; i < 2 * body.num_points; ++i)
            EXPECT_TRUE(vtest::same_bits(b.glyph.points[i], body.points[i])) << i;
    }
}

TEST(Snapshots, EverySampleSceneComesBackAsItWasWithTheMarkedBeast) {
    const std::vector<std::string> files = samples(".SCN");
    ASSERT_GE(files.size(), 5u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Scenario sc;
        ASSERT_EQ(sc.read_file(path.c_str()), 0);
        // A beast under edit keeps its design beside its brain.
        Beast extra;
        ASSERT_EQ(extra.read_file((std::string(VORLAN_DIST_DIR) + "/SEEKER.BST").c_str(), 1), 0);
        ASSERT_EQ(extra.compile_design(), 0);
        auto* held = new Beast;
        held->swap_contents(extra);
        held->next = sc.beasts;
        sc.beasts = held;
        const std::string before = file_text(sc);
        const std::string snap = scene_snapshot(sc, 0);
        sc.deallocate(1);
        int marked = -1;
        ASSERT_TRUE(restore_scene(sc, snap, marked));
        EXPECT_EQ(marked, 0);
        EXPECT_EQ(file_text(sc), before);
        // The snapshot of what came back is the same snapshot: nothing drifts step by step.
        EXPECT_EQ(scene_snapshot(sc, 0), snap);
    }
}

/// The states of a list of steps.
std::string states(const std::optional<UndoStep>& step) {
    return step ? step->state + "/" + step->note : "none";
}

TEST(UndoHistory, StepsGoBackAndForthInOrderAndANewChangeDropsTheRedo) {
    UndoHistory h(3);
    EXPECT_FALSE(h.record({"a", "1"}, "a"));  // another note alone is no change
    EXPECT_TRUE(h.record({"a", "1"}, "b"));
    EXPECT_TRUE(h.record({"b", "2"}, "c"));
    EXPECT_TRUE(h.record({"c", "3"}, "d"));
    EXPECT_TRUE(h.record({"d", "4"}, "e"));  // "a" falls off the end
    EXPECT_EQ(states(h.undo({"e", "5"})), "d/4");
    EXPECT_EQ(states(h.undo({"d", "x"})), "c/3");
    EXPECT_EQ(states(h.undo({"c", "y"})), "b/2");
    EXPECT_EQ(states(h.undo({"b", "z"})), "none");
    // Redo gives back the state with the note it had when it was undone.
    EXPECT_EQ(states(h.redo({"b", "z"})), "c/y");
    EXPECT_EQ(states(h.redo({"c", "y"})), "d/x");
    EXPECT_TRUE(h.record({"d", "x"}, "f"));
    EXPECT_EQ(states(h.redo({"f", ""})), "none");
    EXPECT_EQ(states(h.undo({"f", ""})), "d/x");
}

}  // namespace
