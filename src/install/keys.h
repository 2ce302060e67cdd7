// Single-key input for the installer's console dialogue.
#pragma once

#include <termios.h>

namespace install {

/// Where the installer's keys come from: a non-blocking test and a read without echo.
class KeySource {
  public:
    virtual ~KeySource() = default;
    /// True if a key is already waiting (it would be read without blocking).
    virtual bool key_waiting() = 0;
    /// Next key byte (0..255); blocks until one arrives. -1 once input has ended.
    virtual int read_key() = 0;
};

/// Keys from a file descriptor. On a terminal the terminal is switched to non-canonical mode
/// without echo for the lifetime of the object (and restored afterwards, also on the usual
/// termination signals). Anything else (a pipe, a file) is read one byte after another and
/// never reports a key as waiting, so typed-ahead input is never thrown away and a dialogue
/// can be scripted.
class TerminalKeys : public KeySource {
  public:
    explicit TerminalKeys(int fd);
    ~TerminalKeys() override;
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    bool key_waiting() override;
    int read_key() override;

    /// True if the descriptor is a terminal (and was put into raw mode).
    bool is_terminal() const { return terminal_; }

  private:
    int fd_;
    bool terminal_ = false;
    termios saved_{};
};

}  // namespace install
