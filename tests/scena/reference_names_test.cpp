// Scenes that refer to drawings, board objects and beasts by file names holding spaces.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "scena_test_util.h"
#include "support/streams.h"
#include "support/test_support.h"

namespace {

/// A directory with a space in its name, holding a drawing, a board object and a beast that
/// all refer to each other by name.
struct SpacedFiles {
    // Members are initialised in the order they are declared, so dir must stay first: the other
    // paths are built from it.
    std::string dir = vtest::temp_dir() + "/my scenes";
    std::string drawing = dir + "/big rock.gly";
    std::string boardo = dir + "/a rock.bo";
    std::string beast = dir + "/my ant.bst";

    // The order matters: the directory must exist before anything is written, and the drawing
    // before the two objects read it. Reading it by name makes them write a reference to it. The
    // checks are EXPECT because a constructor cannot use ASSERT, which returns.
    SpacedFiles() {
        std::filesystem::create_directories(dir);
        vtest::write_text(drawing, "glyphfile np 2 xyc 0 0 15 xyc 1 0 15 endglyph\n");
        BoardO bo;
        bo.radi = 2.0f;
        EXPECT_EQ(bo.glyph.read_file(drawing.c_str()), 0);
        EXPECT_EQ(bo.write_file(boardo.c_str(), 0), 0);
        Beast b;
        b.radi = 1.0f;
        EXPECT_EQ(b.glyph.read_file(drawing.c_str()), 0);
        EXPECT_EQ(b.write_file(beast.c_str(), 0), 0);
    }
};

TEST(ReferenceNames, NamesWithSpacesAreQuotedAndReadBack) {
    SpacedFiles files;
    EXPECT_NE(vtest::read_text(files.boardo).find("glyphfile \"" + files.drawing + "\"\n"),
              std::string::npos);

    Scenario sc;
    BoardO* bo = stest::add_boardo(sc, 10.0f, 20.0f, 2.0f);
    ASSERT_EQ(bo->read_file(files.boardo.c_str()), 0);
    Beast* b = stest::add_beast(sc, 30.0f, 40.0f);
    // The name is set by hand and the beast file is not read here, so this beast has no drawing of
    // its own. The two points found after reading the scene back must have come through the beast
    // file and then the drawing file.
    std::snprintf(b->from_file, sizeof b->from_file, "%s", files.beast.c_str());
    const std::string scene = files.dir + "/the scene.scn";
    ASSERT_EQ(sc.write_file(scene.c_str(), 0), 0);
    const std::string text = vtest::read_text(scene);
    EXPECT_NE(text.find("boardofile \"" + files.boardo + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("beastfile \"" + files.beast + "\"\n"), std::string::npos) << text;

    Scenario back;
    // One read follows the whole chain of quoted names: scene to object files, object files to
    // drawing.
    ASSERT_EQ(back.read_file(scene.c_str()), 0);
    ASSERT_EQ(stest::count(back.boardos), 1);
    ASSERT_EQ(stest::count(back.beasts), 1);
    EXPECT_STREQ(back.boardos->from_file, files.boardo.c_str());
    EXPECT_STREQ(back.boardos->glyph.from_file, files.drawing.c_str());
    EXPECT_EQ(back.boardos->glyph.num_points, 2);
    EXPECT_STREQ(back.beasts->glyph.from_file, files.drawing.c_str());
    EXPECT_EQ(back.beasts->glyph.num_points, 2);
}

TEST(ReferenceNames, BeastGlyphfileLineTakesAQuotedName) {
    SpacedFiles files;
    Beast b;
    // The words after the closing quote check that reading goes on at the right place: fat must
    // still come out as 2.
    vtest::TextStream in("glyphfile \"" + files.drawing + "\" fat 2 endbeast");
    ASSERT_EQ(b.read_file(in.get(), 0), 0);
    EXPECT_STREQ(b.glyph.from_file, files.drawing.c_str());
    EXPECT_EQ(b.glyph.num_points, 2);
    EXPECT_FLOAT_EQ(b.fat, 2.0f);
}

TEST(ReferenceNames, ANameThatWouldNotReadBackIsRefusedAndTheOldSceneKept) {
    SpacedFiles files;
    const std::string scene = files.dir + "/kept.scn";
    // The target already exists with known contents, so a refused write that had emptied or
    // replaced it would show.
    vtest::write_text(scene, "scenariofile endscenario\n");
    Scenario sc;
    Beast* b = stest::add_beast(sc, 0.0f, 0.0f);
    // A double quote inside the name would end the quoted form early, so the name cannot be
    // written in a way that reads back.
    std::snprintf(b->from_file, sizeof b->from_file, "%s", (files.dir + "/say \"hi\".bst").c_str());
    int r = 0;
    const std::string err = vtest::stderr_of([&] { r = sc.write_file(scene.c_str(), 0); });
    EXPECT_EQ(r, 3);
    EXPECT_NE(err.find("Scenario::write_file: the file name"), std::string::npos) << err;
    // The name has to be checked before the target is touched; an error code alone would not save
    // the old scene.
    EXPECT_EQ(vtest::read_text(scene), "scenariofile endscenario\n");
}

TEST(ReferenceNames, OlderFilesWithPlainNamesStillRead) {
    SpacedFiles files;
    const std::string plain = vtest::temp_dir() + "/ROCK.GLY";
    vtest::write_text(plain, "glyphfile np 2 xyc 0 0 15 xyc 1 0 15 endglyph\n");
    BoardO bo;
    // The name stands without quotes and ends at the line break, with the closing word on the next
    // line.
    vtest::TextStream in("xy 1 2 glyphfile " + plain + "\nendboardo");
    ASSERT_EQ(bo.read_file(in.get()), 0);
    EXPECT_STREQ(bo.glyph.from_file, plain.c_str());
}

}  // namespace
