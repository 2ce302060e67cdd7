// The screenshot key (F12), handled by every backend below all screens: it writes the
// visible page as VORLnnnn.PNG into the directory the program names at start-up and puts
// nothing on the screen, so the picture is clean.
#pragma once

#include <string>

namespace host {

/// Scan-code byte of F12 after the extended-key 0 (the console's code 134).
inline constexpr int SCREENSHOT_SCAN = 0x86;

/// The directory screenshots go to: a host path or a drive path ("c:\VORLAN").
void set_screenshot_dir(const std::string& dir);
const std::string& screenshot_dir();

/// Host path of the first name VORL0000.PNG ... VORL9999.PNG not yet taken in `host_dir`
/// (names compared without regard to case); empty when all are taken.
std::string next_screenshot_path(const std::string& host_dir);

/// Writes the visible page to the next free name in the screenshot directory. Returns the
/// path written, or an empty string after reporting the failure on the error stream.
std::string take_screenshot();

}  // namespace host
