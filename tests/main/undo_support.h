// Helpers for the undo tests: what the editors' objects write to their files, as text, and
// the samples of the distribution.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "beast/beast.h"
#include "boardo/boardo.h"
#include "scena/scena.h"

namespace undotest {

/// What `write` puts into a stream.
inline std::string written(const std::function<int(std::FILE*)>& write) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* fp = open_memstream(&buffer, &size);
    if (fp == nullptr) return "(no stream)";
    const int r = write(fp);
    std::fclose(fp);
    std::string text(buffer ? buffer : "", size);
    std::free(buffer);
    return r == 0 ? text : "(write failed)";
}

/// The scene as Save and as Wrap write it.
inline std::string file_text(Scenario& sc) {
    return written([&](std::FILE* fp) { return sc.write_file(fp, 0); }) + "----\n" +
           written([&](std::FILE* fp) { return sc.write_file(fp, 1); });
}
/// The beast as Save writes it, and with its body embedded.
inline std::string file_text(Beast& b) {
    return written([&](std::FILE* fp) { return b.write_file(fp, 0); }) + "----\n" +
           written([&](std::FILE* fp) { return b.write_file(fp, 1); });
}
/// The drawing as Save writes it, with the name a save offers.
inline std::string file_text(const BoardGlyph& bg) {
    return std::string(bg.from_file) + "\n" +
           written([&](std::FILE* fp) { return bg.write_file(fp, 0); });
}

/// The distribution's files that end in `ending` (no case), sorted.
inline std::vector<std::string> samples(const std::string& ending) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(VORLAN_DIST_DIR)) {
        std::string name = e.path().filename().string();
        if (name.size() <= ending.size()) continue;
        std::string tail = name.substr(name.size() - ending.size());
        for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (tail == ending) out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

/// `s` written `n` times (script steps repeated).
inline std::string times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

/// Ctrl+Z and Ctrl+Y as a console delivers them, as script steps.
inline const std::string UNDO = "key \\x1a\n";
inline const std::string REDO = "key \\x19\n";

/// `text` with every mention of the test's directory `dir` written "DIR".
inline std::string without_dir(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find(dir)) != std::string::npos;)
        text.replace(at, dir.size(), "DIR");
    return text;
}

/// One kind of change an editor makes: its name and the script steps that make it.
struct ChangeCase {
    const char* name;
    std::string change;
};

/// After `change`, undo gives the text before it, redo the text after it, and undo again the
/// text before; `text_after(script)` is the edited object's file text after the script.
inline void expect_undo_round_trip(const std::function<std::string(const std::string&)>& text_after,
                                   const std::string& change) {
    const std::string before = text_after("");
    const std::string after = text_after(change);
    ASSERT_NE(after, before) << "the change changed nothing";
    EXPECT_EQ(text_after(change + UNDO), before);
    EXPECT_EQ(text_after(change + UNDO + REDO), after);
    EXPECT_EQ(text_after(change + UNDO + REDO + UNDO), before);
}

}  // namespace undotest
