// The help pages shipped in data/help: every topic a screen opens exists, every link leads to
// a page, every tag is one the viewer knows, and every page fits the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string HELP_DIR = std::string(VORLAN_DIST_DIR) + "/help";

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// Text the viewer draws for one line (tabs as four spaces, tags without their markup), or an
/// error message; link targets are collected.
std::string visible_text(const std::string& line, std::vector<std::string>& targets,
                         std::string& error) {
    std::string shown;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            shown += "    ";
        } else if (line[i] != '<') {
            shown += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == 'L') {
            std::size_t p = line.find_first_not_of(" \t", i + 2);
            const std::size_t end_target = line.find_first_of(" \t>", p);
            const std::size_t close = line.find('>', end_target);
            if (p == std::string::npos || end_target == std::string::npos ||
                close == std::string::npos) {
                error = "unclosed link";
                return shown;
            }
            targets.push_back(line.substr(p, end_target - p));
            p = line.find_first_not_of(" \t", end_target);
            shown += line.substr(p, close - p);
            i = close;
        } else {
            error = "tag other than a link";
            return shown;
        }
    }
    return shown;
}

class ShippedHelp : public testing::TestWithParam<std::string> {};

TEST_P(ShippedHelp, PageIsWellFormedAndFitsTheScreen) {
    const std::string path = HELP_DIR + "/" + GetParam();
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    const std::vector<std::string> lines = lines_of(path);
    ASSERT_FALSE(lines.empty());
    // Lines start at y = 12 and step by 12; [Done] sits at y = 336.
    EXPECT_LE(lines.size(), 27u);
    int links = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::vector<std::string> targets;
        std::string error;
        const std::string shown = visible_text(lines[n], targets, error);
        EXPECT_TRUE(error.empty()) << GetParam() << ":" << n + 1 << ": " << error;
        // 78 characters from x = 5 end inside the 640-pixel screen.
        EXPECT_LE(shown.size(), 78u) << GetParam() << ":" << n + 1;
        for (const std::string& t : targets) {
            ++links;
            EXPECT_TRUE(std::filesystem::is_regular_file(HELP_DIR + "/" + t))
                << GetParam() << ":" << n + 1 << " links to missing page " << t;
        }
    }
    EXPECT_GT(links, 0) << "every page leads somewhere";
    EXPECT_LE(links, 28) << "the viewer holds 30 links with [Done] and [Back]";
}

// The topics the program's screens open with F1, and the pages they link to.
INSTANTIATE_TEST_SUITE_P(Help, ShippedHelp,
                         testing::Values("main", "choosefl", "eglyph", "glyph", "boardo", "beast",
                                         "scnprp", "scnflg", "escene", "rscene", "ebeast",
                                         "ioinfo"));

}  // namespace
