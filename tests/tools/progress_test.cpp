// The progress line: its text, shown on a terminal only, and only for a run that takes a
// while.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/progress.h"

namespace {

/// A pseudo-terminal: the program side as a stream, and what arrives on the other side.
class Terminal {
  public:
    Terminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char* name = ptsname(master_);
        if (name != nullptr) fp_ = std::fopen(name, "w");
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Terminal() {
        if (fp_ != nullptr) std::fclose(fp_);
        if (master_ >= 0) close(master_);
    }
    FILE* stream() const { return fp_; }
    /// What the program wrote since the last call.
    std::string take() {
        std::string s;
        char buf[512];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
        return s;
    }

  private:
    int master_ = -1;
    FILE* fp_ = nullptr;
};

TEST(Progress, LineText) {
    EXPECT_EQ(sim::Progress::line("tick", 500, 2000, 10.0),
              "tick 500/2000, 50.0 ticks per second, 0:30 left");
    EXPECT_EQ(sim::Progress::line("run", 1, 4, 2.0), "run 1/4, 0.5 runs per second, 0:06 left");
    EXPECT_EQ(sim::Progress::line("tick", 1000, 1000000, 1.0),
              "tick 1000/1000000, 1000.0 ticks per second, 16:39 left");
    EXPECT_EQ(sim::Progress::line("tick", 10, 1000000, 1.0),
              "tick 10/1000000, 10.0 ticks per second, 27:46:39 left");
    EXPECT_EQ(sim::Progress::line("tick", 0, 10, 3.0), "tick 0/10, 0.0 ticks per second, ? left");
}

TEST(Progress, OnATerminalAfterTheDelayThenCleared) {
    Terminal term;
    ASSERT_NE(term.stream(), nullptr);
    double now = 100.0;
    {
        sim::Progress p(
            term.stream(), 1000, "tick", [&now] { return now; }, 2.0);
        now += 1.5;
        p.update(100);
        EXPECT_EQ(term.take(), "");  // a short run shows nothing
        now += 2.5;
        p.update(400);
        const std::string shown = term.take();
        EXPECT_EQ(shown, "\rtick 400/1000, 100.0 ticks per second, 0:06 left");
        now += 0.1;
        p.update(410);
        EXPECT_EQ(term.take(), "");  // not redrawn more than a few times a second
        now += 1.0;
        p.update(900);
        EXPECT_EQ(term.take(), "\rtick 900/1000, 176.5 ticks per second, 0:01 left");
    }  // the end clears the line
    const std::string cleared = term.take();
    EXPECT_EQ(cleared, "\r" + std::string(48, ' ') + "\r");
}

TEST(Progress, NothingWhenNotATerminal) {
    FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    double now = 0.0;
    {
        sim::Progress p(
            fp, 1000, "tick", [&now] { return now; }, 2.0);
        for (long t = 1; t <= 1000; ++t) {
            now += 0.1;
            p.update(t);
        }
    }
    EXPECT_EQ(std::ftell(fp), 0L);
    std::fclose(fp);
}

}  // namespace
