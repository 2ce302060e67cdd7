#include "install/keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace install {
namespace {

// The signal handler must put the terminal back as it found it; it can only reach plain
// globals. Only one TerminalKeys owns the terminal at a time.
termios g_saved_mode;
int g_saved_fd = -1;
volatile std::sig_atomic_t g_raw_active = 0;

const int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restore_and_reraise(int sig) {
    if (g_raw_active) tcsetattr(g_saved_fd, TCSANOW, &g_saved_mode);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

TerminalKeys::TerminalKeys(int fd) : fd_(fd) {
    if (!isatty(fd_) || tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    // Keys arrive one at a time and unechoed; signals (Ctrl-C) keep working.
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_saved_mode = saved_;
    g_saved_fd = fd_;
    for (int sig : kRestoreSignals) std::signal(sig, restore_and_reraise);
    if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
        for (int sig : kRestoreSignals) std::signal(sig, SIG_DFL);
        return;
    }
    g_raw_active = 1;
    terminal_ = true;
}

TerminalKeys::~TerminalKeys() {
    if (!terminal_) return;
    tcsetattr(fd_, TCSANOW, &saved_);
    g_raw_active = 0;
    for (int sig : kRestoreSignals) std::signal(sig, SIG_DFL);
}

bool TerminalKeys::key_waiting() {
    // Scripted input is never "already waiting": discarding it would lose the answers.
    if (!terminal_) return false;
    pollfd p{fd_, POLLIN, 0};
    int n;
    do {
        n = poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & POLLIN);
}

int TerminalKeys::read_key() {
    unsigned char byte;
    for (;;) {
        ssize_t n = read(fd_, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

}  // namespace install
