// Failure traps: signal catchers and the failed-allocation handler. The catchers run in the
// interrupted context, so they use only async-signal-safe calls (write, nanosleep, signal,
// raise).
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <new>

#include "main/app.h"

namespace {

void say(const char* line, std::size_t length) {
    // Nothing useful can be done if the console is gone; the pause and the exit still follow.
    ssize_t written = write(STDOUT_FILENO, line, length);
    (void)written;
}

template <std::size_t N>
void say(const char (&line)[N]) {
    say(line, N - 1);
}

/// A real one-second pause so the line can be read over the graphics screen; the virtual
/// clock of a scripted run must not shorten it.
void pause_one_second() {
    timespec left{1, 0};
    while (nanosleep(&left, &left) != 0) {
    }
}

/// Returning from a fault re-runs the faulting instruction, so after the pause the process
/// ends the way it would have without a catcher (and leaves a core if the system keeps one).
void end_with_default_action(int sig) {
    signal(sig, SIG_DFL);
    raise(sig);
}

void install(int sig, void (*catcher)(int)) {
    struct sigaction action {};
    action.sa_handler = catcher;
    sigemptyset(&action.sa_mask);
    // One-shot: a second signal of the same kind takes the default action.
    action.sa_flags = SA_RESETHAND;
    sigaction(sig, &action, nullptr);
}

}  // namespace

void sigcatchfpe(int sig) {
    say("Signal caught FPE\n");
    pause_one_second();
    end_with_default_action(sig);
}

void sigcatchill(int sig) {
    say("Signal caught ILL\n");
    pause_one_second();
    end_with_default_action(sig);
}

void sigcatchsegv(int sig) {
    say("Signal caught SEGV\n");
    pause_one_second();
    end_with_default_action(sig);
}

void sigcatchint(int) {
    say("Signal caught INT\n");
    pause_one_second();
}

void sigcatchabrt(int) {
    // abort() ends the process after this returns.
    say("Signal caught ABRT\n");
    pause_one_second();
}

void sigcatchterm(int) {
    say("Signal caught TERM\n");
    pause_one_second();
}

void my_new_failed() {
    say("Main: Out of memory, new failed\n");
    std::_Exit(EXIT_FATAL);
}

void install_traps() {
    install(SIGFPE, sigcatchfpe);
    install(SIGILL, sigcatchill);
    install(SIGINT, sigcatchint);
    install(SIGABRT, sigcatchabrt);
    install(SIGSEGV, sigcatchsegv);
    install(SIGTERM, sigcatchterm);
    std::set_new_handler(my_new_failed);
}
