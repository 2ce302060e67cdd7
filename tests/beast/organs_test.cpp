// The organ tables: each organ is bound by the compiler from its tag, written and read back by
// the beast file, moved by swap_contents and dropped with the brain, all by walking one row; the
// neuron-group dialog sorts every organ's tag as an input or an output.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "beast/organs.h"
#include "beast_test_util.h"
#include "support/test_support.h"

namespace {

using btest::add_group;

/// An organ as written out by hand: a label that binds it, the line the file then writes for
/// a binding to neuron 2, where the beast keeps its first neuron and whether it is an output.
struct OrganCase {
    const char* label;
    const char* file_line;
    std::function<Neuron*(const Beast&)> first;
    bool output;
};

Neuron* first_of(const std::unique_ptr<Neuron*[]>& refs, short n) {
    return n > 0 ? refs[0] : nullptr;
}

const std::vector<OrganCase>& organ_cases() {
    static const std::vector<OrganCase> cases = {
        {"$Wheel Left", "left_motor 2\n", [](const Beast& b) { return b.left_motor; }, true},
        {"$Wheel Right", "right_motor 2\n", [](const Beast& b) { return b.right_motor; }, true},
        {"$Jaws", "jaws 2\n", [](const Beast& b) { return b.jaws; }, true},
        {"$Taste", "taste 2\n", [](const Beast& b) { return b.taste; }, false},
        {"$Jaws Tired", "jaws_tired 2\n", [](const Beast& b) { return b.jaws_tired; }, false},
        {"$Pain", "pain 2\n", [](const Beast& b) { return b.pain; }, false},
        {"$Hunger", "hunger 2\n", [](const Beast& b) { return b.hunger; }, false},
        {"$Wind Left", "left_wind 2\n", [](const Beast& b) { return b.left_wind; }, false},
        {"$Wind Right", "right_wind 2\n", [](const Beast& b) { return b.right_wind; }, false},
        {"$Nose 0.5", "    nose 2 0.5\n",
         [](const Beast& b) { return first_of(b.nose, b.num_nose); }, false},
        {"$Smell 0.5", "    smell 2 0.5\n",
         [](const Beast& b) { return first_of(b.smell, b.num_smell); }, true},
        {"$Ear Left 0.5", "    left_ear 2 0.5\n",
         [](const Beast& b) { return first_of(b.left_ears, b.num_left_ears); }, false},
        {"$Ear Right 0.5", "    right_ear 2 0.5\n",
         [](const Beast& b) { return first_of(b.right_ears, b.num_right_ears); }, false},
        {"$Voice 0.5", "    voice 2 0.5\n",
         [](const Beast& b) { return first_of(b.voice, b.num_voice); }, true},
    };
    return cases;
}

/// True when `text` holds `line` (with its line end) as a whole line.
bool has_line(const std::string& text, const char* line) {
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        if (at == 0 || text[at - 1] == '\n') return true;
    }
    return false;
}

/// A compiled beast whose only organ is the one of `c`, bound to neuron 2.
void compile_with(Beast& b, const OrganCase& c) {
    add_group(b, "plain", 2);
    add_group(b, c.label);
    int result = -1;
    vtest::stderr_of([&] { result = b.compile_design(); });
    ASSERT_EQ(result, 0) << c.label;
}

TEST(Organs, EachIsBoundWrittenReadMovedAndDroppedByItsRow) {
    vtest::headless("");
    for (const OrganCase& c : organ_cases()) {
        SCOPED_TRACE(c.label);
        Beast b;
        compile_with(b, c);
        ASSERT_EQ(c.first(b), &b.brain[2]);
        EXPECT_EQ(b.brain[2].is_out, c.output ? 1 : 0);

        const std::string text = btest::written_text([&](FILE* fp) { return b.write_file(fp, 1); });
        EXPECT_TRUE(has_line(text, c.file_line)) << text;

        Beast read;
        ASSERT_EQ(btest::read_body(read, text).result, 0);
        ASSERT_EQ(c.first(read), &read.brain[2]);
        EXPECT_EQ(read.brain[2].is_out, c.output ? 1 : 0);

        Beast other;
        other.swap_contents(read);
        EXPECT_EQ(c.first(other), &other.brain[2]);
        EXPECT_EQ(c.first(read), nullptr);

        other.drop_neuron_refs();
        EXPECT_EQ(c.first(other), nullptr);
        b.deallocate_neurons();
        EXPECT_EQ(c.first(b), nullptr);
    }
}

TEST(Organs, TheGroupDialogSortsEveryTagByDirection) {
    for (const OrganCase& c : organ_cases())
        EXPECT_EQ(nglyph_io_prefix_type(c.label), c.output ? 'o' : 'i') << c.label;
    for (const GroupOrganTag& t : {eye_tag, whisker_tag})
        EXPECT_EQ(nglyph_io_prefix_type(t.design_tag), 'i') << t.design_tag;
}

TEST(Organs, EveryRowOfTheTablesHasACaseHere) {
    auto has_case = [](const std::string& tag) {
        for (const OrganCase& c : organ_cases()) {
            const std::string label = c.label;
            if (label == tag || label.rfind(tag + " ", 0) == 0) return true;
        }
        return false;
    };
    for (const ScalarOrgan& s : scalar_organs) EXPECT_TRUE(has_case(s.design_tag)) << s.design_tag;
    for (const TargetOrgan& t : target_organs) EXPECT_TRUE(has_case(t.design_tag)) << t.design_tag;
}

}  // namespace
