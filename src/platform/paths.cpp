#include "platform/paths.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace paths {
namespace {

std::string env_value(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

std::string home_directory() {
    std::string home = env_value("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

/// Both separators become '/', runs of separators become one, a trailing one is dropped.
std::string normalize_separators(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '\\') c = '/';
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool name_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

/// The entry of `dir` equal to `name` ignoring ASCII case; the smallest such name when
/// several differ only in case, so the choice does not depend on the listing order.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& name) {
    std::unique_ptr<DIR, DirCloser> d(opendir(dir.empty() ? "." : dir.c_str()));
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(d.get())) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
        if (!best || entry->d_name < *best) best = entry->d_name;
    }
    return best;
}

/// Resolves each component from the left: the exact name when it exists, else a name
/// differing only in case; from the first component found neither way, the rest is kept.
std::string resolve_case(const std::string& path) {
    std::string out;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool resolving = true;
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(pos, end - pos);
        std::string candidate = out + component;
        if (resolving && !name_exists(candidate)) {
            std::optional<std::string> match = find_ignoring_case(out, component);
            if (match) {
                candidate = out + *match;
            } else {
                resolving = false;
            }
        }
        out = candidate;
        if (end < path.size()) out += '/';
        pos = end + 1;
    }
    return out;
}

}  // namespace

std::optional<std::string> drive_root(char letter) {
    if (!std::isalpha(static_cast<unsigned char>(letter))) return std::nullopt;
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    std::string root = env_value(std::string("VORLAN_DRIVE_") + drive);
    if (root.empty() && drive == 'C') root = home_directory();
    if (root.empty()) return std::nullopt;
    return root;
}

bool has_drive(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::optional<std::string> to_host(const std::string& path) {
    std::string host_path = path;
    if (has_drive(path)) {
        std::optional<std::string> root = drive_root(path[0]);
        if (!root) return std::nullopt;
        // "c:name" (no separator) is taken from the drive's root as well.
        host_path = *root + "/" + path.substr(2);
    }
    return resolve_case(normalize_separators(host_path));
}

std::optional<std::string> resolve_existing(const std::string& path) {
    std::optional<std::string> host_path = to_host(path);
    if (!host_path || !name_exists(*host_path)) return std::nullopt;
    return host_path;
}

std::FILE* open_file(const std::string& path, const char* mode) {
    std::optional<std::string> host_path = to_host(path);
    if (!host_path) {
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(host_path->c_str(), mode);
}

bool make_directory(const std::string& path) {
    std::optional<std::string> host_path = to_host(path);
    if (!host_path) {
        errno = ENOENT;
        return false;
    }
    return mkdir(host_path->c_str(), 0777) == 0;
}

bool extension_matches(const std::string& name, const std::string& ext) {
    if (ext.empty()) return true;
    std::size_t last_sep = name.find_last_of("/\\");
    std::size_t start = last_sep == std::string::npos ? 0 : last_sep + 1;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < start) return false;
    return strcasecmp(name.c_str() + dot + 1, ext.c_str()) == 0;
}

}  // namespace paths
