// Stopping a vorlan-sim call from outside: SIGINT, SIGTERM and SIGHUP end the runs at the next
// tick, every temporary file is removed and no output is put under its name; the exit status
// is 128 + the signal's number, as a shell reports a command a signal ended.
#pragma once

namespace sim {

/// While one lives, the three signals only note that they came; the handlers there were
/// before come back when it goes.
class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

/// The signal that asked the runs to stop, or 0.
int interrupted();

/// The exit status of a call stopped by `signal`.
inline int interrupted_status(int signal) {
    return 128 + signal;
}

}  // namespace sim
