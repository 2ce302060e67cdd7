// Text streams for reader and writer tests, and the capture of the error stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

namespace vtest {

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

    /// Everything in the stream from its start.
    std::string all() const {
        std::fflush(fp_);
        std::rewind(fp_);
        return rest();
    }

  private:
    std::FILE* fp_;
};

/// Runs `write(fp)` into a temporary stream and returns what it wrote; `result` gets the
/// writer's result when the writer returns one.
template <class Write>
std::string written_text(Write write, int* result = nullptr) {
    TextStream out("");
    if constexpr (std::is_void_v<decltype(write(out.get()))>) {
        write(out.get());
    } else {
        const int r = write(out.get());
        if (result) *result = r;
    }
    return out.all();
}

/// What `body()` printed on the standard error stream.
template <class Body>
std::string stderr_of(Body&& body) {
    testing::internal::CaptureStderr();
    std::forward<Body>(body)();
    return testing::internal::GetCapturedStderr();
}

/// A reader's result together with what it printed on the error stream.
struct ReadOutcome {
    int result;
    std::string err;
};

/// Runs `read(fp)` over `text` with the standard error stream captured.
template <class Reader>
ReadOutcome read_text_capturing(const std::string& text, Reader read) {
    TextStream in(text);
    int r = 0;
    std::string err = stderr_of([&] { r = read(in.get()); });
    return {r, std::move(err)};
}

}  // namespace vtest
