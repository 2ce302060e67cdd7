// The help pages shipped in data/help: every topic a screen opens exists and is reached from
// "main" by following links, every link leads to a page, every picture to a drawing, every tag
// is one the viewer knows, and every page fits the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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
                         std::string& error, std::vector<std::string>* pictures = nullptr) {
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
        } else if (i + 1 < line.size() && line[i + 1] == 'G') {
            // A picture draws nothing into the line; its name runs to white space or ">".
            const std::size_t p = line.find_first_not_of(" \t", i + 2);
            const std::size_t close = line.find('>', i + 2);
            if (p == std::string::npos || close == std::string::npos) {
                error = "unclosed picture";
                return shown;
            }
            const std::size_t end_name = std::min(line.find_first_of(" \t>", p), close);
            if (pictures) pictures->push_back(line.substr(p, end_name - p));
            i = close;
        } else {
            error = "tag other than a link or a picture";
            return shown;
        }
    }
    return shown;
}

/// Every page file of the help directory (drawings for pictures excluded).
std::vector<std::string> shipped_pages() {
    std::vector<std::string> pages;
    for (const auto& entry : std::filesystem::directory_iterator(HELP_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && entry.path().extension().empty()) pages.push_back(name);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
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
        std::vector<std::string> targets, pictures;
        std::string error;
        const std::string shown = visible_text(lines[n], targets, error, &pictures);
        EXPECT_TRUE(error.empty()) << GetParam() << ":" << n + 1 << ": " << error;
        // 78 characters from x = 5 end inside the 640-pixel screen.
        EXPECT_LE(shown.size(), 78u) << GetParam() << ":" << n + 1;
        for (const std::string& t : targets) {
            ++links;
            EXPECT_TRUE(std::filesystem::is_regular_file(HELP_DIR + "/" + t))
                << GetParam() << ":" << n + 1 << " links to missing page " << t;
        }
        for (const std::string& g : pictures)
            EXPECT_TRUE(std::filesystem::is_regular_file(HELP_DIR + "/" + g))
                << GetParam() << ":" << n + 1 << " shows missing drawing " << g;
    }
    EXPECT_GT(links, 0) << "every page leads somewhere";
    EXPECT_LE(links, 28) << "the viewer holds 30 links with [Done] and [Back]";
}

INSTANTIATE_TEST_SUITE_P(Help, ShippedHelp, testing::ValuesIn(shipped_pages()));

/// The topics the program's code opens: every help("topic") call and every entry of the beast
/// editor's letter table ({'b', "whisk"}), read from the sources.
std::set<std::string> topics_the_code_opens() {
    const std::filesystem::path src = std::filesystem::path(VORLAN_DIST_DIR) / ".." / "src";
    const std::regex call(R"re(\bhelp\("([^"]+)"\))re");
    const std::regex letter(R"re(\{'[a-z]',\s*"([a-z]+)"\})re");
    std::set<std::string> topics;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (const std::regex* re : {&call, &letter})
            for (auto it = std::sregex_iterator(s.begin(), s.end(), *re);
                 it != std::sregex_iterator(); ++it)
                topics.insert((*it)[1].str());
    }
    return topics;
}

TEST(HelpWalk, MainLeadsToEveryTopicAndEveryPage) {
    // Breadth-first from "main" through every link, remembering where each page was found.
    std::map<std::string, std::string> reached{{"main", "(start)"}};
    std::deque<std::string> queue{"main"};
    while (!queue.empty()) {
        const std::string page = queue.front();
        queue.pop_front();
        const std::string path = HELP_DIR + "/" + page;
        if (!std::filesystem::is_regular_file(path)) {
            ADD_FAILURE() << "page " << page << " (linked from " << reached[page]
                          << ") does not exist";
            continue;
        }
        for (const std::string& line : lines_of(path)) {
            std::vector<std::string> targets;
            std::string error;
            visible_text(line, targets, error);
            EXPECT_TRUE(error.empty()) << page << ": " << error;
            for (const std::string& t : targets)
                if (reached.emplace(t, page).second) queue.push_back(t);
        }
    }

    const std::set<std::string> opened = topics_the_code_opens();
    // The screens and the beast editor's ten letter keys at least; a broken scan finds none.
    EXPECT_GE(opened.size(), 20u);
    for (const char* t : {"main", "ebeast", "whisk", "windi", "choosefl"})
        EXPECT_EQ(opened.count(t), 1u) << t;
    for (const std::string& t : opened)
        EXPECT_EQ(reached.count(t), 1u) << "the program opens " << t << ", no link reaches it";
    for (const std::string& p : shipped_pages())
        EXPECT_EQ(reached.count(p), 1u) << "page " << p << " is reached by no link from main";
}

TEST(ShippedHelp, EachEditorsPageListsItsAddedKeys) {
    // The keys added to the editors: show all, undo, redo.
    for (const char* page : {"eglyph", "escene", "ebeast"}) {
        std::string text;
        for (const std::string& line : lines_of(HELP_DIR + "/" + page)) text += line + "\n";
        for (const char* key : {"A shows", "Ctrl+Z", "Ctrl+Y"})
            EXPECT_NE(text.find(key), std::string::npos) << page << " does not name " << key;
    }
}

}  // namespace
