// Failure traps: each catcher's line, what happens after it, and the failed-allocation handler.
// Every case runs in a child process (death test), since the catchers end or pause it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "main/app.h"

namespace {

/// The catchers write to the console (stdout); death tests read stderr.
void console_to_stderr() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

struct FatalSignalCase {
    int sig;
    const char* line;
    bool through_abort;  // abort() ends the process even though its catcher returns
};

class FatalSignal : public testing::TestWithParam<FatalSignalCase> {};

TEST_P(FatalSignal, PrintsItsLineThenEndsWithTheSignal) {
    const FatalSignalCase c = GetParam();
    EXPECT_EXIT(
        {
            console_to_stderr();
            install_traps();
            if (c.through_abort) std::abort();
            raise(c.sig);
            std::fprintf(stderr, "still running\n");
            std::exit(0);
        },
        testing::KilledBySignal(c.sig), std::string("^") + c.line + "\n$");
}

INSTANTIATE_TEST_SUITE_P(Traps, FatalSignal,
                         testing::Values(FatalSignalCase{SIGFPE, "Signal caught FPE", false},
                                         FatalSignalCase{SIGILL, "Signal caught ILL", false},
                                         FatalSignalCase{SIGSEGV, "Signal caught SEGV", false},
                                         FatalSignalCase{SIGABRT, "Signal caught ABRT", true}));

// A genuine fault: returning from the catcher would re-run the faulting load for ever.
TEST(Traps, RealSegmentViolationEndsInsteadOfLooping) {
    EXPECT_EXIT(
        {
            console_to_stderr();
            install_traps();
            // Not null: the undefined-behaviour checker would report a null load itself.
            volatile int* volatile nowhere = reinterpret_cast<volatile int*>(16);
            std::fprintf(stderr, "%d", *nowhere);
            std::exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "^Signal caught SEGV\n$");
}

struct ContinuingSignalCase {
    int sig;
    const char* line;
};

class ContinuingSignal : public testing::TestWithParam<ContinuingSignalCase> {};

TEST_P(ContinuingSignal, PrintsItsLineAndTheProgramGoesOn) {
    const ContinuingSignalCase c = GetParam();
    EXPECT_EXIT(
        {
            console_to_stderr();
            install_traps();
            raise(c.sig);
            std::fprintf(stderr, "went on\n");
            std::exit(7);
        },
        testing::ExitedWithCode(7), std::string("^") + c.line + "\nwent on\n$");
}

TEST_P(ContinuingSignal, CatcherIsNotReinstalled) {
    const ContinuingSignalCase c = GetParam();
    EXPECT_EXIT(
        {
            console_to_stderr();
            install_traps();
            raise(c.sig);
            raise(c.sig);
            std::fprintf(stderr, "survived the second signal\n");
            std::exit(7);
        },
        testing::KilledBySignal(c.sig), std::string("^") + c.line + "\n$");
}

INSTANTIATE_TEST_SUITE_P(Traps, ContinuingSignal,
                         testing::Values(ContinuingSignalCase{SIGINT, "Signal caught INT"},
                                         ContinuingSignalCase{SIGTERM, "Signal caught TERM"}));

TEST(Traps, OutOfMemoryHandlerIsInstalledAndEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            console_to_stderr();
            install_traps();
            if (std::get_new_handler() != my_new_failed) std::exit(5);
            std::get_new_handler()();
        },
        testing::ExitedWithCode(1), "^Main: Out of memory, new failed\n$");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The sanitizers' allocators report an impossible size themselves instead of failing the new.
TEST(Traps, FailedAllocationReachesTheHandler) {
    EXPECT_EXIT(
        {
            console_to_stderr();
            install_traps();
            volatile std::size_t huge = static_cast<std::size_t>(-1) / 4;
            char* p = new char[huge];
            std::fprintf(stderr, "allocated %p\n", static_cast<void*>(p));
            std::exit(0);
        },
        testing::ExitedWithCode(1), "^Main: Out of memory, new failed\n$");
}
#endif

TEST(Traps, GraphicsFailureSaysWhyAndEndsWithStatusOneWithoutWaitingOffATerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EXIT(
        {
            console_to_stderr();
            // A pipe is not a terminal: no key is waited for, so this cannot hang.
            graphics_failed("no display", fds[0]);
        },
        testing::ExitedWithCode(1), "^Graphics error: no display\nPress any key to halt:\n$");
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
