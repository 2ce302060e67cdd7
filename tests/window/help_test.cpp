// The hypertext help viewer: page drawing, links, [Done] and [Back], the history of eight
// pages, keys, and the warnings for missing pages and bad tags.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/graphics.h"
#include "screen_check.h"
#include "support/test_support.h"
#include "window/global.h"
#include "window/window.h"

namespace fs = std::filesystem;

namespace {

// Where [Done] and [Back] stand (the tests of following links and of ending from any page
// click them there); elsewhere they are found by caption.
const char* const DONE = "click 590 339\n";
const char* const BACK = "click 530 339\n";
const std::string BACK_BY_CAPTION = vtest::click_widget("[Back]");
const char* const SPACE = "key \\x20\n";
/// The button of the viewer's warnings.
const std::string WARN_OK = vtest::click_widget("OK");
/// The first link on the second line of a page ("<L topic next>" at its start).
const char* const LINE2_LINK = "click 10 27\n";

class Help : public ::testing::Test {
  protected:
    void SetUp() override {
        main_ = vtest::temp_dir();
        fs::create_directories(fs::path(main_) / "help");
        std::snprintf(maindir, HOST_PATH_MAX, "%s", main_.c_str());
    }
    void TearDown() override { maindir[0] = '\0'; }

    void page(const std::string& topic, const std::string& text) {
        vtest::write_text(main_ + "/help/" + topic, text);
    }
    /// A page titled with its topic whose second line links to `next`.
    void chain_page(const std::string& topic, const std::string& next) {
        page(topic, "Title " + topic + "\n<L " + next + " next>\n");
    }
    /// Runs the viewer; true when it returned, false when the script ran out while it polled.
    bool run(const std::string& topic, const std::string& script) {
        backend_ = &vtest::headless(script);
        try {
            help(topic.c_str());
        } catch (const host::ScriptEnded&) {
            return false;
        }
        return true;
    }
    static bool showing(const std::string& topic) {
        return wtest::shows_text(5, 12, "Title " + topic, LIGHTGREEN);
    }
    static bool back_shown() { return wtest::shows_text(523, 336, "[Back]", YELLOW); }

    std::string main_;
    host::HeadlessBackend* backend_ = nullptr;
};

TEST_F(Help, FollowLinksAndGoBack) {
    chain_page("p1", "p2");
    chain_page("p2", "p3");
    chain_page("p3", "p1");
    const std::string two_links = std::string(LINE2_LINK) + LINE2_LINK;
    EXPECT_FALSE(run("p1", ""));
    EXPECT_TRUE(showing("p1"));
    EXPECT_FALSE(back_shown());
    EXPECT_TRUE(wtest::shows_text(586, 336, "[Done]", YELLOW));
    EXPECT_FALSE(run("p1", two_links));
    EXPECT_TRUE(showing("p3"));
    EXPECT_TRUE(back_shown());
    EXPECT_FALSE(run("p1", two_links + BACK));
    EXPECT_TRUE(showing("p2"));
    EXPECT_FALSE(run("p1", two_links + BACK + BACK));
    EXPECT_TRUE(showing("p1"));
    EXPECT_FALSE(back_shown());
    // "b" on the first page ends the viewer
    EXPECT_TRUE(run("p1", two_links + BACK + BACK + "key b\n"));
    EXPECT_TRUE(backend_->script_done());
}

TEST_F(Help, HistoryKeepsTheLastEightPages) {
    // Built with insert: g++ 12 at -O3 warns falsely (restrict) on "q" + std::to_string(i).
    auto topic = [](int i) { return std::to_string(i).insert(0, 1, 'q'); };
    for (int i = 0; i <= 9; ++i) chain_page(topic(i), topic(i + 1));
    std::string script;
    for (int i = 0; i < 9; ++i) script += LINE2_LINK;
    EXPECT_FALSE(run("q0", script));
    EXPECT_TRUE(showing("q9"));
    for (int i = 0; i < 8; ++i) script += BACK_BY_CAPTION;
    EXPECT_FALSE(run("q0", script));
    EXPECT_TRUE(showing("q1"));  // q0 was pushed out of the history
    EXPECT_FALSE(back_shown());
    EXPECT_TRUE(run("q0", script + "key B\n"));
}

TEST_F(Help, MissingLinkTargetReturnsToTheLinkingPage) {
    chain_page("home", "nowhere");
    EXPECT_FALSE(run("home", LINE2_LINK));
    EXPECT_TRUE(wtest::shows_text(179, 159, "The help file is not available", BLACK));
    // The path, too long for the box, keeps its start and its end.
    const std::string page = main_ + "\\help\\nowhere";
    ASSERT_GT(page.size(), 35u);
    EXPECT_TRUE(wtest::shows_text(
        179, 174, page.substr(0, 16) + "..." + page.substr(page.size() - 16), BLACK));
    EXPECT_FALSE(run("home", std::string(LINE2_LINK) + WARN_OK));
    EXPECT_TRUE(showing("home"));
    EXPECT_FALSE(back_shown());  // the failed page left nothing in the history
    // the move lets the page start waiting before the key: keys typed ahead are discarded
    EXPECT_TRUE(run("home", std::string(LINE2_LINK) + WARN_OK + "move 0 0\n" + SPACE));
}

TEST_F(Help, MissingFirstPageEndsAfterTheWarning) {
    EXPECT_TRUE(run("absent", WARN_OK));
    EXPECT_TRUE(backend_->script_done());
}

TEST_F(Help, LinkTextInYellowBetweenGreenText) {
    page("start", "Press <L next the next page> now\n");
    chain_page("next", "start");
    EXPECT_FALSE(run("start", ""));
    EXPECT_TRUE(wtest::shows_text(5, 12, "Press ", LIGHTGREEN));
    EXPECT_TRUE(wtest::shows_text(53, 12, "the next page", YELLOW));
    EXPECT_TRUE(wtest::shows_text(53 + 13 * 8, 12, " now", LIGHTGREEN));
    // a click on the visible letters opens the topic; the words around it are not a link
    EXPECT_FALSE(run("start", "click 20 15\nclick 60 15\n"));
    EXPECT_TRUE(showing("next"));
}

TEST_F(Help, LinkBoxIncludesItsEdges) {
    page("start", "<L next abc>\n");
    chain_page("next", "start");
    struct Case {
        int x, y;
        bool opens;
    };
    // box: x 5 .. 5 + 3 * 8, y 12 .. 12 + 8, both ends included
    const Case cases[] = {{5, 12, true},   {29, 20, true},  {4, 15, false},
                          {30, 15, false}, {10, 11, false}, {10, 21, false}};
    for (const auto& k : cases) {
        run("start", "click " + std::to_string(k.x) + " " + std::to_string(k.y) + "\n");
        EXPECT_EQ(showing("next"), k.opens) << k.x << "," << k.y;
    }
}

TEST_F(Help, TabIndentsByFourCharacters) {
    page("tabs", "\tX\n");
    EXPECT_FALSE(run("tabs", ""));
    EXPECT_TRUE(wtest::shows_text(5, 12, "    X", LIGHTGREEN));
}

TEST_F(Help, PictureTagIsSkippedWithoutMovingTheText) {
    page("pic", "A<G  drawing.gly ignored words>B\n<Gx.gly>C\n");
    EXPECT_FALSE(run("pic", ""));
    EXPECT_TRUE(wtest::shows_text(5, 12, "AB", LIGHTGREEN));
    EXPECT_TRUE(wtest::shows_text(5, 24, "C", LIGHTGREEN));
}

TEST_F(Help, BadTagWarnsAndEndsTheViewer) {
    page("bad", "Fine text\nThen <Q oops> here\n");
    EXPECT_FALSE(run("bad", ""));
    EXPECT_TRUE(wtest::shows_text(179, 159, "Bad Hypertext link tag in file", BLACK));
    EXPECT_TRUE(wtest::shows_text(179, 174, "bad", BLACK));
    EXPECT_TRUE(run("bad", WARN_OK));
    // a "<" at the end of a line is a bad tag too
    page("bad", "dangling <\n");
    EXPECT_TRUE(run("bad", WARN_OK));
    EXPECT_TRUE(wtest::shows_text(179, 159, "Bad Hypertext link tag in file", BLACK));
}

TEST_F(Help, AtMostThirtyLinksIncludingDone) {
    std::string page_text = "Title many\n";
    for (int i = 0; i < 29; ++i) page_text += "<L many x>\n";
    page("many", page_text);
    EXPECT_FALSE(run("many", ""));  // 29 links and [Done] fit
    EXPECT_TRUE(showing("many"));
    page("many", page_text + "<L many x>\n");
    EXPECT_FALSE(run("many", ""));
    EXPECT_TRUE(wtest::shows_text(179, 159, "Too many links in file", BLACK));
    EXPECT_TRUE(wtest::shows_text(179, 174, "many", BLACK));
    EXPECT_TRUE(run("many", WARN_OK));
}

TEST_F(Help, SpaceAndDoneEndFromAnyPage) {
    chain_page("p1", "p2");
    chain_page("p2", "p3");
    EXPECT_TRUE(run("p1", std::string(LINE2_LINK) + SPACE));
    EXPECT_TRUE(run("p1", std::string(LINE2_LINK) + DONE));
    // a click beside every link waits for another choice
    EXPECT_TRUE(run("p1", std::string("click 300 200\n") + DONE));
    EXPECT_TRUE(backend_->script_done());
}

TEST_F(Help, KeyFPrintsTheFileNameAndActsAtThePointer) {
    chain_page("p1", "p2");
    chain_page("p2", "p1");
    testing::internal::CaptureStdout();
    const bool ended = run("p1", "move 10 27\nkey f\n");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ended);
    EXPECT_EQ(out, "Hypertext file is [" + main_ + "\\help\\p1]\n");
    EXPECT_TRUE(showing("p2"));
}

TEST_F(Help, OtherKeyActsAtThePointer) {
    chain_page("p1", "p2");
    chain_page("p2", "p1");
    EXPECT_FALSE(run("p1", "move 10 27\nkey x\n"));
    EXPECT_TRUE(showing("p2"));
}

TEST_F(Help, LongTopicIsCutTo31Characters) {
    const std::string topic(45, 't');
    page("start", "Title start\n<L " + topic + " go>\n");
    chain_page(topic.substr(0, 31), "start");
    EXPECT_FALSE(run("start", LINE2_LINK));
    EXPECT_TRUE(showing(topic.substr(0, 31)));
}

TEST_F(Help, LongLinesContinueOnTheNextScreenLine) {
    page("long", std::string(600, 'x') + "END\nTitle after\n");
    EXPECT_FALSE(run("long", ""));
    EXPECT_TRUE(wtest::shows_text(5, 12, std::string(78, 'x'), LIGHTGREEN));
    // 255 + 255 characters, then the last 90 and END on the third screen line
    EXPECT_TRUE(wtest::shows_text(5, 36, std::string(90, 'x') + "END", LIGHTGREEN));
    EXPECT_TRUE(wtest::shows_text(5, 48, "Title after", LIGHTGREEN));
}

TEST_F(Help, CarriageReturnLineEndsAreDropped) {
    page("dos", "Title dos\r\nsecond\r\n");
    EXPECT_FALSE(run("dos", ""));
    EXPECT_TRUE(showing("dos"));
    EXPECT_TRUE(wtest::shows_text(5, 24, "second", LIGHTGREEN));
    EXPECT_EQ(wtest::px(5 + 6 * 8 + 3, 27), BLUE);
}

TEST_F(Help, PageFoundThroughCaseInsensitiveLookup) {
    page("Main", "Title Main\n");
    EXPECT_FALSE(run("main", ""));
    EXPECT_TRUE(showing("Main"));
}

}  // namespace

namespace {

TEST_F(Help, PageThatIsAFifoIsNotAvailableInsteadOfHanging) {
    ASSERT_EQ(mkfifo((main_ + "/help/pipe").c_str(), 0600), 0);
    // In a child that is killed if opening the page waits for a writer.
    const int r = vtest::in_child_within(10, [&] {
        const bool ended = run("pipe", WARN_OK);
        return ended && wtest::shows_text(179, 159, "The help file is not available", BLACK) ? 0
                                                                                             : 2;
    });
    EXPECT_EQ(r, 0);
}

TEST_F(Help, TopicsOutsideTheHelpDirectoryAreNotAvailable) {
    // A page beside the help directory and one a level further up: reachable only by a name
    // that leads out of the help directory.
    vtest::write_text(main_ + "/secret", "Title secret\n");
    fs::create_directories(fs::path(main_) / "help" / "sub");
    page("sub/inner", "Title inner\n");
    for (const char* topic : {"../secret", "..\\secret", "sub/inner", "sub\\inner", "..", "."}) {
        EXPECT_TRUE(run(topic, WARN_OK)) << topic;
        EXPECT_TRUE(wtest::shows_text(179, 159, "The help file is not available", BLACK)) << topic;
        EXPECT_FALSE(showing("secret")) << topic;
    }
    // A link leading out is refused the same way and returns to the linking page.
    chain_page("home", "../secret");
    EXPECT_FALSE(run("home", std::string(LINE2_LINK) + WARN_OK));
    EXPECT_TRUE(showing("home"));
}

}  // namespace
