#include "tools/interrupt.h"

#include <signal.h>

#include <cstddef>

namespace sim {
namespace {

volatile sig_atomic_t stop_signal = 0;

constexpr int stopping_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[sizeof stopping_signals / sizeof stopping_signals[0]];

void note_signal(int signal) {
    stop_signal = signal;
}

}  // namespace

InterruptGuard::InterruptGuard() {
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for the runs of many returns at once to pass the signal on.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < sizeof stopping_signals / sizeof stopping_signals[0]; ++i)
        sigaction(stopping_signals[i], &action, &previous[i]);
}

InterruptGuard::~InterruptGuard() {
    for (std::size_t i = 0; i < sizeof stopping_signals / sizeof stopping_signals[0]; ++i)
        sigaction(stopping_signals[i], &previous[i], nullptr);
}

int interrupted() {
    return stop_signal;
}

}  // namespace sim
