/*
 * Saves the visible page as a PNG under the lowest free number in a configured directory.
 * take_screenshot resolves the process-wide directory setting afresh for each picture, has
 * next_screenshot_path scan that directory, and passes the resulting path to gfx::save_page_png. A
 * directory that is not found, a full set of numbers or a failed write ends in a message on stderr
 * and an empty string.
 */
#include "platform/screenshot.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/graphics.h"
#include "platform/paths.h"

namespace host {
namespace {

// Four digits give 0 to 9999, so a number from shot_number always fits as an index into `taken`.
constexpr int kMaxShots = 10000;

std::string& dir_setting() {
    static std::string dir;
    return dir;
}

/// The number of a name "VORLnnnn.PNG" in any case, or -1.
int shot_number(const std::string& name) {
    if (name.size() != 12) return -1;
    static const char prefix[] = "vorl";
    static const char suffix[] = ".png";
    int n = 0;
    for (int i = 0; i < 12; ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        if (i < 4 && c != prefix[i]) return -1;
        if (i >= 8 && c != suffix[i - 8]) return -1;
        if (i >= 4 && i < 8) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
            // Digits accumulate from the left: "0042" gives 0, 0, 4, then 42.
            n = n * 10 + (c - '0');
        }
    }
    return n;
}

}  // namespace

void set_screenshot_dir(const std::string& dir) {
    dir_setting() = dir;
}

const std::string& screenshot_dir() {
    return dir_setting();
}

std::string next_screenshot_path(const std::string& host_dir) {
    std::vector<bool> taken(kMaxShots, false);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(host_dir, ec)) {
        const int n = shot_number(entry.path().filename().string());
        if (n >= 0) taken[n] = true;
    }
    // Gaps are filled first: with 0000 and 0002 taken, the result is 0001. The scan matters
    // because save_page_png opens with "wb", which would empty an existing picture.
    for (int n = 0; n < kMaxShots; ++n) {
        if (taken[n]) continue;
        char name[16];
        std::snprintf(name, sizeof name, "VORL%04d.PNG", n);
        return host_dir + "/" + name;
    }
    return "";
}

std::string take_screenshot() {
    // An empty setting falls back to the current directory.
    const std::string& dir = screenshot_dir();
    // The directory itself may differ in case from the name given, as every open allows.
    std::optional<std::string> host_dir = paths::resolve_existing(dir.empty() ? "." : dir);
    if (!host_dir) {
        std::fprintf(stderr, "vorlan: no screenshot: cannot find the directory %s\n", dir.c_str());
        return "";
    }
    const std::string path = next_screenshot_path(*host_dir);
    if (path.empty()) {
        std::fprintf(stderr, "vorlan: no screenshot: %s holds VORL0000.PNG to VORL9999.PNG\n",
                     host_dir->c_str());
        return "";
    }
    if (!gfx::save_page_png(getvisualpage(), path.c_str())) {
        std::fprintf(stderr, "vorlan: no screenshot: cannot write %s\n", path.c_str());
        return "";
    }
    return path;
}

}  // namespace host
