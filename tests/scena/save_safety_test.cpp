// Saving never costs the old file: a write that fails partway (here: the file-size limit, the
// same failure a full disk gives) leaves the previous file byte for byte, no temporary file
// behind, and the reason of the failing call for the warning. One table over the five kinds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "beast/beast.h"
#include "nglyph/nglyph.h"
#include "platform/paths.h"
#include "scena/scena.h"
#include "support/test_support.h"

namespace {

/// Limits the size of every file this process writes while it lives; writes beyond the limit
/// fail with EFBIG, as they would with ENOSPC on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit saved_{};
    sighandler_t old_handler_{};
};

/// A drawing long enough to pass any small limit; `c` tells versions apart.
void fill_drawing(BoardGlyph& g, int c) {
    for (int i = 0; i < 40; ++i) g.add_point(static_cast<float>(i), static_cast<float>(-i), c);
}

struct SaveCase {
    const char* kind;
    const char* file;
    /// Writes version `v` of an object of this kind to `path`; returns the writer's result.
    std::function<int(const std::string& path, int v)> save;
};

const SaveCase save_cases[] = {
    {"drawing", "A.GLY",
     [](const std::string& p, int v) {
         BoardGlyph g;
         fill_drawing(g, v);
         return g.write_file(p.c_str(), 0);
     }},
    {"board_object", "A.BO",
     [](const std::string& p, int v) {
         BoardO bo;
         bo.radi = static_cast<float>(v);
         fill_drawing(bo.glyph, v);
         return bo.write_file(p.c_str(), 1);
     }},
    {"beast", "A.BST",
     [](const std::string& p, int v) {
         Beast b;
         b.fat = static_cast<float>(v);
         fill_drawing(b.glyph, v);
         return b.write_file(p.c_str(), 1);
     }},
    {"scenario", "A.SCN",
     [](const std::string& p, int v) {
         Scenario sc;
         auto* bo = new BoardO;
         fill_drawing(bo->glyph, v);
         sc.boardos = bo;
         return sc.write_file(p.c_str(), 1);
     }},
    {"design_glyph", "A.NG",
     [](const std::string& p, int v) {
         NGlyph g;
         g.xreps = static_cast<short>(v);
         std::snprintf(g.label, sizeof g.label, "%s", std::string(60, 'x').c_str());
         std::snprintf(g.label2, sizeof g.label2, "%s", std::string(60, 'y').c_str());
         return g.write_file(p.c_str());
     }},
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.kind;
}

class SaveSafety : public ::testing::TestWithParam<SaveCase> {};

std::size_t entries_in(const std::string& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST_P(SaveSafety, FailedWriteKeepsTheOldFileAndTellsWhy) {
    const std::string dir = vtest::temp_dir();
    const std::string path = dir + "/" + GetParam().file;
    ASSERT_EQ(GetParam().save(path, 1), 0);
    const std::string before = vtest::read_text(path);
    ASSERT_GT(before.size(), 100u);
    {
        FileSizeLimit limit(64);
        EXPECT_EQ(GetParam().save(path, 2), 3);
    }
    EXPECT_EQ(vtest::read_text(path), before);
    EXPECT_EQ(entries_in(dir), 1u) << "a temporary file was left behind";
    EXPECT_EQ(paths::last_save_error(), std::strerror(EFBIG));

    // Once the limit is gone the same save replaces the file.
    EXPECT_EQ(GetParam().save(path, 2), 0);
    EXPECT_NE(vtest::read_text(path), before);
    EXPECT_TRUE(paths::last_save_error().empty());
    EXPECT_EQ(entries_in(dir), 1u);
}

TEST_P(SaveSafety, MissingDirectoryAndDevicesAreRefusedUntouched) {
    const std::string dir = vtest::temp_dir();
    EXPECT_EQ(GetParam().save(dir + "/no/such/" + GetParam().file, 1), 1);
    EXPECT_EQ(paths::last_save_error(), std::strerror(ENOENT));
    // A device is never renamed over; the save is refused before anything is written.
    EXPECT_EQ(GetParam().save("/dev/null", 1), 1);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

INSTANTIATE_TEST_SUITE_P(FileKinds, SaveSafety, ::testing::ValuesIn(save_cases),
                         [](const auto& param_info) { return std::string(param_info.param.kind); });

}  // namespace
