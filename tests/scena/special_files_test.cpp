// Every reader by name meets names of things that are not regular files: a FIFO nobody
// writes to, an endless device, a directory. Each must give up at once with "cannot open"
// (1) instead of waiting in open() or reading for ever, also when a scene names them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "beast/beast.h"
#include "nglyph/nglyph.h"
#include "scena/scena.h"
#include "support/test_support.h"

namespace {

struct ReaderCase {
    const char* kind;
    std::function<int(const std::string& name)> read;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.kind;
}

const ReaderCase reader_cases[] = {
    {"scenario", [](const std::string& n) { return Scenario().read_file(n.c_str()); }},
    {"beast", [](const std::string& n) { return Beast().read_file(n.c_str(), 0); }},
    {"board_object", [](const std::string& n) { return BoardO().read_file(n.c_str()); }},
    {"drawing", [](const std::string& n) { return BoardGlyph().read_file(n.c_str()); }},
    {"neuron_group", [](const std::string& n) { return NGlyph().read_file(n.c_str()); }},
    {"connection", [](const std::string& n) { return CGlyph().read_file(n.c_str()); }},
};

class SpecialFiles : public ::testing::TestWithParam<ReaderCase> {
  protected:
    void SetUp() override {
        dir = vtest::temp_dir();
        fifo = dir + "/PIPE";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    std::string dir;
    std::string fifo;
};

TEST_P(SpecialFiles, AreRefusedWithoutWaiting) {
    for (const std::string& name : {fifo, std::string("/dev/zero"), dir}) {
        // The read runs in a child that is killed if it hangs.
        EXPECT_EQ(vtest::in_child_within(10, [&] { return GetParam().read(name); }), 1) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, SpecialFiles, ::testing::ValuesIn(reader_cases),
                         [](const auto& param_info) { return std::string(param_info.param.kind); });

TEST(SpecialFilesInAScene, ReferencesToThemFailTheScene) {
    const std::string dir = vtest::temp_dir();
    const std::string fifo = dir + "/PIPE";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* word : {"beastfile", "boardofile"}) {
        for (const std::string& target : {fifo, std::string("/dev/zero")}) {
            const std::string scene = dir + "/S.SCN";
            vtest::write_text(
                scene, "scenariofile\n" + std::string(word) + " " + target + "\nendscenario\n");
            const int r =
                vtest::in_child_within(10, [&] { return Scenario().read_file(scene.c_str()); });
            EXPECT_EQ(r, 3) << word << " " << target;
        }
    }
}

}  // namespace
