// Helpers for the design-glyph tests: text streams and section text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gtest_util {

/// A temporary stream holding `text`, positioned at its start. Closed on destruction.
class TextStream {
  public:
    explicit TextStream(const std::string& text) : fp_(std::tmpfile()) {
        if (fp_) {
            std::fwrite(text.data(), 1, text.size(), fp_);
            std::rewind(fp_);
        }
    }
    ~TextStream() {
        if (fp_) std::fclose(fp_);
    }
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;

    std::FILE* get() const { return fp_; }

    /// What is left unread.
    std::string rest() const {
        std::string s;
        for (int c = std::fgetc(fp_); c != EOF; c = std::fgetc(fp_)) s.push_back(char(c));
        return s;
    }

  private:
    std::FILE* fp_;
};

/// Runs `write(fp)` into a temporary stream and returns what it wrote; `result` gets the
/// writer's result.
template <class Writer>
std::string written_text(Writer write, int* result = nullptr) {
    TextStream out("");
    const int r = write(out.get());
    if (result) *result = r;
    std::fflush(out.get());
    std::rewind(out.get());
    return out.rest();
}

/// Runs `read(fp)` over `text` with the standard error stream captured.
struct ReadOutcome {
    int result;
    std::string err;
};
template <class Reader>
ReadOutcome read_text_capturing(const std::string& text, Reader read) {
    TextStream in(text);
    testing::internal::CaptureStderr();
    const int r = read(in.get());
    return {r, testing::internal::GetCapturedStderr()};
}

}  // namespace gtest_util
