// Saving from an editor onto a file its user may not write: the warning, and the chooser again.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "edit_scenario_support.h"

namespace {

using namespace sctest;

TEST(SaveProtected, ScenarioEditorWarnsAndChoosesAgainForAnOrdinaryUser) {
    EditorRun ed;
    ASSERT_EQ(chmod(ed.dir.c_str(), 0777), 0);
    vtest::write_text(ed.dir + "/REF.SCN", scene_text(boardo_section(1, 1, 1)));
    const std::string prot = ed.dir + "/PROT.SCN";
    vtest::write_text(prot, "protected\n");
    ASSERT_EQ(chmod(prot.c_str(), 0444), 0);
    // What the child saw, as flags in its exit code.
    enum : int { WARNED = 1, SAVED_ELSEWHERE = 2, FINISHED = 4 };
    const int seen = vtest::as_ordinary_user(60, [&] {
        Scenario sc;
        std::string s = choose("REF") + widget("Save...") + choose("PROT") + edtest::WARN_ANY;
        s += choose("OTHER") + widget("Quit");
        int flags = run_editor(ed, sc, s) ? FINISHED : 0;
        if (!ed.warnings.empty() && warning_reads(ed.warnings[0], "Unable to write the file",
                                                  nullptr, "(Permission denied)"))
            flags |= WARNED;
        if (vtest::read_text(ed.dir + "/OTHER.SCN").rfind("scenariofile", 0) == 0)
            flags |= SAVED_ELSEWHERE;
        return flags;
    });
    EXPECT_EQ(seen, WARNED | SAVED_ELSEWHERE | FINISHED);
    EXPECT_EQ(vtest::read_text(prot), "protected\n");
}

}  // namespace
