// The keyword-file word reader, name quoting, bad-command report and latching writer.
#include "kwfile/kwfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "support/streams.h"
#include "support/test_support.h"

namespace {

using vtest::TextStream;

/// Every word kw::read_word gives for `text` with a buffer of `size` bytes.
std::vector<std::string> words_of(const std::string& text, int size) {
    TextStream in(text);
    std::vector<std::string> words;
    // The buffer has exactly size bytes, terminator included, so size must not be negative: the
    // cast would turn it into a huge count. Each word is copied out as a string before the next
    // read overwrites the buffer.
    std::vector<char> buf(static_cast<std::size_t>(size));
    while (kw::read_word(in.get(), buf.data(), size)) words.emplace_back(buf.data());
    return words;
}

// One row of the read_word table. size counts the terminating zero, so a word keeps at most size -
// 1 characters: with 12 bytes, twelve x's and "beast" come back as eleven x's. With 1 byte each
// word still counts but comes back empty.
struct WordCase {
    const char* name;
    const char* text;
    int size;
    std::vector<std::string> words;
};

class ReadWord : public testing::TestWithParam<WordCase> {};

// Comparing the whole list also checks the number of words, so a tail returned as an extra word
// fails just as a wrong word does.
TEST_P(ReadWord, GivesTheWordsOfTheText) {
    EXPECT_EQ(words_of(GetParam().text, GetParam().size), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadWord,
    testing::Values(WordCase{"empty", "", 16, {}}, WordCase{"only_space", " \n\t ", 16, {}},
                    WordCase{
                        "line_breaks_mean_nothing", "np\n2\txyc  1", 16, {"np", "2", "xyc", "1"}},
                    // An overlong word is cut, and its tail is not a word of its own: a
                    // reader that skips unknown words must never see "beast" here.
                    WordCase{"long_word_is_cut_not_split",
                             "xxxxxxxxxxxxbeast endscenario",
                             12,
                             {"xxxxxxxxxxx", "endscenario"}},
                    WordCase{"exact_fit", "abcdefg", 8, {"abcdefg"}},
                    WordCase{"one_byte_buffer", "abc def", 1, {"", ""}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Four bytes hold "abc" and the terminator. "def" is consumed and dropped, but the newline stays
// in the stream, so whatever reads next still sees where the word ended.
TEST(ReadWord, TellsWhenAWordWasCutAndLeavesTheSeparatorUnread) {
    TextStream in("abcdef\nnext");
    char buf[4];
    bool cut = false;
    ASSERT_TRUE(kw::read_word(in.get(), buf, sizeof buf, cut));
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(cut);
    EXPECT_EQ(in.rest(), "\nnext");
}

TEST(ReadWord, EndOfFileEmptiesTheBuffer) {
    TextStream in("   ");
    // Starts with old contents to show that a failed read clears the buffer, so a caller that
    // ignores the result does not act on the previous word again.
    char buf[8] = "junk";
    EXPECT_FALSE(kw::read_word(in.get(), buf, sizeof buf));
    EXPECT_STREQ(buf, "");
}

TEST(Keywords, IsWordIsExactAndEndTagsAreTheWordsBeginningWithEnd) {
    EXPECT_TRUE(kw::is_word("np", "np"));
    // The two refusals cover both directions: a longer word that starts with the keyword, and a
    // shorter one that the keyword starts with.
    EXPECT_FALSE(kw::is_word("np2", "np"));
    EXPECT_FALSE(kw::is_word("n", "np"));
    EXPECT_TRUE(kw::is_end_tag("endfoo"));
    EXPECT_TRUE(kw::is_end_tag("end"));
    EXPECT_FALSE(kw::is_end_tag("en"));
    EXPECT_FALSE(kw::is_end_tag("xend"));
}

TEST(Keywords, BadCommandReportKeepsTheFilesMessage) {
    EXPECT_EQ(vtest::stderr_of([] { kw::report_bad_command("BoardO::read_file", "colour"); }),
              "BoardO::read_file:: Bad command [colour]\n");
    // A word that begins with "end" gets the "(odd end tag)" wording, while other unknown words
    // get the plain report above.
    EXPECT_EQ(vtest::stderr_of([] { kw::report_bad_command("Beast::read_file", "endfoo"); }),
              "Beast::read_file: (odd end tag): Bad command [endfoo]\n");
}

// One row of the read_name table. rest pins down where reading stops, since the caller goes on to
// read the next keyword from that point.
struct NameCase {
    const char* name;
    const char* text;
    const char* read;  // the name read
    const char* rest;  // what is left unread
};

class ReadName : public testing::TestWithParam<NameCase> {};

TEST_P(ReadName, ReadsPlainQuotedAndOldNames) {
    TextStream in(GetParam().text);
    char buf[64];
    ASSERT_TRUE(kw::read_name(in.get(), buf, sizeof buf, "test"));
    EXPECT_STREQ(buf, GetParam().read);
    EXPECT_EQ(in.rest(), GetParam().rest);
}

// An opening quote alone does not make a name quoted. In "a"b.gly the second quote is followed by
// b, not by space or the end of the file, so the whole word is the name, quotes included.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadName,
    testing::Values(
        NameCase{"plain", " c:\\VORLAN\\ROCK.GLY\nendboardo", "c:\\VORLAN\\ROCK.GLY",
                 "\nendboardo"},
        NameCase{"quoted_with_spaces", "\"/home/a b/my rock.gly\"\nendboardo",
                 "/home/a b/my rock.gly", "\nendboardo"},
        NameCase{"quoted_at_end_of_file", "\"a b\"", "a b", ""},
        // Written before names were quoted: a plain word that begins with a quote.
        NameCase{"old_word_opening_a_quote", "\"ROCK.GLY\nendboardo", "\"ROCK.GLY", "\nendboardo"},
        NameCase{"old_word_holding_quotes", "\"a\"b.gly\nendboardo", "\"a\"b.gly", "\nendboardo"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Unlike read_word, which cuts a long word, read_name fails, because a shortened file name would
// point to a different file. Both the plain and the quoted form are tried.
TEST(ReadName, RefusesANameLongerThanTheBuffer) {
    for (const char* text : {"abcdefghij", "\"abc defghij\""}) {
        TextStream in(text);
        char buf[8];
        // Starts true, so the check below passes only if read_name really returned false.
        bool ok = true;
        const std::string err =
            vtest::stderr_of([&] { ok = kw::read_name(in.get(), buf, sizeof buf, "Who"); });
        EXPECT_FALSE(ok) << text;
        EXPECT_NE(err.find("Who: the file name"), std::string::npos) << err;
        // The limit in the message leaves out the terminator: 8 bytes give 7 characters.
        EXPECT_NE(err.find("longer than 7 characters"), std::string::npos) << err;
    }
}

TEST(Names, WrittenNamesReadBackAsThemselves) {
    for (const char* name : {"ROCK.GLY", "c:\\VORLAN\\A.GLY", "/tmp/my dir/rock one.gly",
                             "tab\there.gly", "a\"b.gly", "x y"}) {
        // Starts at -1, which is neither success (0) nor the writer's failure code (3), so a
        // result that was never stored cannot pass.
        int r = -1;
        const std::string text = vtest::written_text(
            [&](FILE* fp) {
                kw::Writer out(fp);
                out.name_line("glyphfile", name, "test");
                out.put("endboardo\n");
                return out.result();
            },
            &r);
        ASSERT_EQ(r, 0) << name;
        TextStream in(text);
        char buf[64];
        ASSERT_TRUE(kw::read_word(in.get(), buf, sizeof buf));
        EXPECT_STREQ(buf, "glyphfile");
        ASSERT_TRUE(kw::read_name(in.get(), buf, sizeof buf, "test"));
        EXPECT_STREQ(buf, name) << text;
        // Reading the next keyword shows that read_name consumed the name and its closing quote
        // and nothing beyond.
        ASSERT_TRUE(kw::read_word(in.get(), buf, sizeof buf));
        EXPECT_STREQ(buf, "endboardo");
    }
}

TEST(Names, OnlyNamesWithSpaceOrALeadingQuoteAreQuoted) {
    // A quote matters only at the front, where the reader would take it for the start of a quoted
    // name. Inside a word without spaces it is an ordinary character.
    EXPECT_FALSE(kw::name_needs_quotes("c:\\VORLAN\\ROCK.GLY"));
    EXPECT_FALSE(kw::name_needs_quotes("a\"b"));
    EXPECT_TRUE(kw::name_needs_quotes("a b"));
    EXPECT_TRUE(kw::name_needs_quotes("\"ab"));
    const std::string text = vtest::written_text([](FILE* fp) {
        kw::Writer out(fp);
        out.name_line("beastfile", "ANT.BST", "test");
        out.name_line("beastfile", "my ant.bst", "test");
    });
    EXPECT_EQ(text, "beastfile ANT.BST\nbeastfile \"my ant.bst\"\n");
}

TEST(Names, ANameThatCannotReadBackIsRefusedAndFailsTheWrite) {
    // The first two need quoting, for a space or a leading quote, yet hold a quote themselves; the
    // third holds a line break. None of them would survive a write and a read.
    for (const char* name : {"a \"b\".gly", "\"quoted", "line\nbreak here"}) {
        int r = -1;
        std::string text;
        const std::string err = vtest::stderr_of([&] {
            text = vtest::written_text(
                [&](FILE* fp) {
                    kw::Writer out(fp);
                    out.name_line("glyphfile", name, "BoardO::write_file");
                    out.put("endboardo\n");
                    return out.result();
                },
                &r);
        });
        EXPECT_EQ(r, 3) << name;
        // The refused line leaves no partial keyword behind, and the put after it is skipped too,
        // because the refusal latches the writer like a failed write.
        EXPECT_EQ(text, "") << name;
        EXPECT_NE(err.find("BoardO::write_file: the file name"), std::string::npos) << err;
        EXPECT_NE(err.find("would not read back"), std::string::npos) << err;
    }
}

TEST(Writer, RemembersTheFirstFailureAndSkipsEveryLaterWrite) {
    const std::string path = vtest::temp_dir() + "/READONLY.TXT";
    vtest::write_text(path, "");
    FILE* fp = std::fopen(path.c_str(), "r");  // every write to it fails
    ASSERT_NE(fp, nullptr);
    kw::Writer out(fp);
    EXPECT_TRUE(out.ok());
    EXPECT_FALSE(out.put("np %d\n", 2));
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(out.result(), 3);
    // Counts calls of the section callback. After a failure, part must return false without
    // running it, so the count stays 0.
    int parts_run = 0;
    EXPECT_FALSE(out.part([&](FILE*) {
        ++parts_run;
        return 0;
    }));
    EXPECT_EQ(parts_run, 0);
    std::fclose(fp);
}

TEST(Writer, KeepsTheFailureOfASectionWriter) {
    int later_parts = 0;
    const std::string text = vtest::written_text([&](FILE* fp) {
        kw::Writer out(fp);
        out.put("glyph\n");
        // The section writes nothing and only returns a nonzero code. That is enough to latch the
        // writer, and result() later hands back the same 3.
        out.part([](FILE*) { return 3; });
        out.part([&](FILE*) {
            ++later_parts;
            return 0;
        });
        out.put("endboardo\n");
        EXPECT_EQ(out.result(), 3);
    });
    // Text written before the failure stays in the file; only what follows is suppressed. A caller
    // therefore has to check result() to know that the file is incomplete.
    EXPECT_EQ(text, "glyph\n");
    EXPECT_EQ(later_parts, 0);
}

// snprintf with %.*g serves as the reference, so Line has to match it character for character,
// including the sign of -0, infinities and NaN.
TEST(Line, WritesTheCharactersOfPrintf) {
    // Every value a beast or a running state may hold, written with the digits the files use.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.1,
                             1.0 / 3.0,
                             123456.0,
                             1234567.0,
                             1e-5,
                             1e-4,
                             -2.5e17,
                             1e300,
                             4.9e-324,
                             1.17549435e-38,
                             3.4028234663852886e38,
                             0.999999949,
                             100000.5,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    // 6 is the default precision of %g, 9 significant digits are enough to restore any float, and
    // 17 any double.
    for (const int digits : {6, 9, 17}) {
        // Several values sit where %g changes form. At 6 digits 123456 stays as it is but 1234567
        // becomes 1.23457e+06, 1e-4 gives 0.0001 but 1e-5 gives 1e-05, and 0.999999949 rounds up
        // to 1.
        for (const double v : values) {
            kw::Line line;
            line.start("connect");
            line.whole(-42);
            line.number(v, digits);
            // The smallest long has no positive counterpart, so code that negates the number
            // before taking its digits would overflow here.
            line.whole(std::numeric_limits<long>::min());
            char expected[256];
            std::snprintf(expected, sizeof expected, "connect %ld %.*g %ld\n", -42L, digits, v,
                          std::numeric_limits<long>::min());
            EXPECT_STREQ(line.end(), expected) << "digits " << digits << ", value " << v;
        }
    }
}

TEST(Writer, PutLineWritesTheLineAndKeepsAFailure) {
    const std::string text = vtest::written_text([&](FILE* fp) {
        kw::Writer out(fp);
        kw::Line line;
        line.start("num_stims");
        line.whole(3);
        EXPECT_TRUE(out.put_line(line.end()));
        // The same Line is used again: start drops the previous text, so the second line does not
        // repeat "num_stims 3". The first line must be written out before this call.
        line.start("stimin_leak");
        line.number(0.25, 6);
        EXPECT_TRUE(out.put_line(line.end()));
    });
    EXPECT_EQ(text, "num_stims 3\nstimin_leak 0.25\n");

    const std::string path = vtest::temp_dir() + "/READONLY_LINE.TXT";
    vtest::write_text(path, "");
    FILE* fp = std::fopen(path.c_str(), "r");  // every write to it fails
    ASSERT_NE(fp, nullptr);
    kw::Writer out(fp);
    // put_line latches a failure with the same code as put, so callers can mix the two and check
    // result() once at the end.
    EXPECT_FALSE(out.put_line("fat 1\n"));
    EXPECT_EQ(out.result(), 3);
    std::fclose(fp);
}

}  // namespace
