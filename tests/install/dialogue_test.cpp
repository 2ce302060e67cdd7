// The installer's questions: the yes/no/quit answer and the destination drive prompt.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "install/installer.h"
#include "install_fixture.h"

namespace {

using install::Installer;
using install::InstallExit;
using install_test::ScriptedKeys;

constexpr const char* kPrompt = "Enter destination drive letter [C]:";

struct Dialogue {
    explicit Dialogue(const std::string& typed) : keys(typed) {}
    ScriptedKeys keys;
    std::ostringstream out, err;
    Installer installer{keys, out, err, [](unsigned) {}, "."};
};

/// Result of a question: the answer returned, or the exit status it ended with.
struct Outcome {
    int answer = 0;
    int exit_status = -1;
};

Outcome ask_ynq(Dialogue& d, int autoquit) {
    Outcome o;
    try {
        o.answer = d.installer.getynq(autoquit);
    } catch (const InstallExit& e) {
        o.exit_status = e.status;
    }
    return o;
}

Outcome ask_drive(Dialogue& d) {
    Outcome o;
    try {
        d.installer.choose_drive();
        o.answer = 'A' + d.installer.dstdrive;
    } catch (const InstallExit& e) {
        o.exit_status = e.status;
    }
    return o;
}

std::string repeat(const char* text, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += text;
    return s;
}

struct YnqCase {
    const char* keys;
    int autoquit;
    int answer;        // 0 when the question ends the dialogue
    int exit_status;   // -1 when an answer is returned
    std::size_t left;  // keys not read afterwards
};

class GetynqTest : public ::testing::TestWithParam<YnqCase> {};

TEST_P(GetynqTest, AnswersOrEnds) {
    const YnqCase& c = GetParam();
    Dialogue d(c.keys);
    Outcome o = ask_ynq(d, c.autoquit);
    EXPECT_EQ(o.answer, c.answer);
    EXPECT_EQ(o.exit_status, c.exit_status);
    EXPECT_EQ(d.keys.unread(), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GetynqTest,
    ::testing::Values(YnqCase{"y", 1, 'Y', -1, 0}, YnqCase{"N", 1, 'N', -1, 0},
                      YnqCase{"Yn", 0, 'Y', -1, 1},  // stops at the first answer
                      YnqCase{"x1\r yq", 1, 'Y', -1, 1}, YnqCase{"q", 0, 'Q', -1, 0},
                      YnqCase{"Q", 1, 0, 1, 0}, YnqCase{"xq", 1, 0, 1, 0},
                      YnqCase{"", 1, 0, 1, 0},      // no input at all
                      YnqCase{"xz", 0, 0, 1, 0}));  // input ends without an answer

TEST(Getynq, IgnoredKeysPrintNothing) {
    Dialogue d("abc\r\n7y");
    EXPECT_EQ(ask_ynq(d, 1).answer, 'Y');
    EXPECT_EQ(d.out.str(), "");
    EXPECT_EQ(d.err.str(), "");
}

TEST(Getynq, DiscardsKeysAlreadyWaiting) {
    // "n" was typed before the question was asked; only the later "y" answers it.
    Dialogue d("y");
    d.keys.type_ahead("nq");
    EXPECT_EQ(ask_ynq(d, 1).answer, 'Y');
}

TEST(Getynq, EndOfInputSaysWhy) {
    Dialogue d("x");
    EXPECT_EQ(ask_ynq(d, 0).exit_status, 1);
    EXPECT_NE(d.err.str().find("input ended"), std::string::npos) << d.err.str();
}

struct DriveCase {
    const char* keys;
    int drive;        // letter chosen, 0 when the prompt ends the dialogue
    int exit_status;  // -1 when a drive is chosen
    int prompts;      // times the prompt was printed
};

class DrivePromptTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DrivePromptTest, ChoosesOrEnds) {
    const DriveCase& c = GetParam();
    Dialogue d(c.keys);
    Outcome o = ask_drive(d);
    EXPECT_EQ(o.answer, c.drive);
    EXPECT_EQ(o.exit_status, c.exit_status);
    // A repeated prompt continues the same line; leaving ends that line.
    std::string expected = repeat(kPrompt, c.prompts);
    if (c.exit_status >= 0) expected += "\n";
    EXPECT_EQ(d.out.str(), expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, DrivePromptTest,
                         ::testing::Values(DriveCase{"\r", 'C', -1, 1}, DriveCase{"\n", 'C', -1, 1},
                                           DriveCase{"d", 'D', -1, 1}, DriveCase{"A", 'A', -1, 1},
                                           DriveCase{"b", 'B', -1, 1}, DriveCase{"e1d", 'D', -1, 3},
                                           DriveCase{"z\x1b"
                                                     "c",
                                                     'C', -1,
                                                     3},  // letters past D and Escape re-ask
                                           DriveCase{"q", 0, 0, 1}, DriveCase{"eQ", 0, 0, 2},
                                           DriveCase{"", 0, 1, 1}, DriveCase{"ef", 0, 1, 3}));

TEST(DrivePrompt, DiscardsKeysTypedBeforeThePrompt) {
    // A "q" typed ahead must not end the dialogue; the "a" typed after the prompt counts.
    Dialogue d("a");
    d.keys.type_ahead("q");
    EXPECT_EQ(ask_drive(d).answer, 'A');
}

}  // namespace
