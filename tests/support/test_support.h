// Shared helpers for the test programs.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace vtest {

/// Installs a fresh headless backend fed with `script` (script language of headless.h),
/// enters graphics (both pages cleared) and returns the backend for further steps.
host::HeadlessBackend& headless(const std::string& script = "");

/// Script text that clicks the widget captioned `caption` on the screen polling when the step
/// comes up (a field's caption ends before its "%s": "Grid:"). The step waits until that
/// screen polls for input, so a click right after a screen change reaches the new screen.
inline std::string click_widget(const std::string& caption) {
    return "widget " + caption + "\n";
}

/// A new empty directory under the system temporary directory, removed at program exit.
std::string temp_dir();

/// The names in directory `dir`, sorted.
std::vector<std::string> names_in(const std::string& dir);

/// Whole content of a file ("" if it cannot be read).
std::string read_text(const std::string& path);
/// Writes `text` to `path`, replacing it.
void write_text(const std::string& path, const std::string& text);

/// Runs `body` in a child process that is killed after `seconds`; returns the child's exit
/// code (`body`'s result), or -1 when it was killed or crashed. Lets a test catch a hang as a
/// failure instead of hanging itself.
int in_child_within(int seconds, const std::function<int()>& body);

/// The user id of "nobody", whom tests run as an ordinary user.
inline constexpr unsigned NOBODY = 65534;

/// As in_child_within, with the child running as an ordinary user: one who runs the tests as
/// root (whom file permissions do not stop) becomes "nobody" in the child first. Files the
/// child must reach need to be open to others. -1 also when the user could not be changed.
int as_ordinary_user(int seconds, const std::function<int()>& body);

/// A small generator of its own, so random test cases do not depend on the program's random
/// source (and do not disturb it).
class Gen {
  public:
    explicit Gen(std::uint32_t seed) : s_(seed) {}
    float unit() {
        s_ = s_ * 1664525u + 1013904223u;
        return static_cast<float>(s_ >> 8) / 16777216.0f;
    }
    float range(float lo, float hi) { return lo + unit() * (hi - lo); }
    int below(int n) { return static_cast<int>(unit() * n); }

  private:
    std::uint32_t s_;
};

/// True when two floats are the same bit pattern (NaNs and signed zeros included).
inline bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace vtest
