#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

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

namespace {

std::function<void(const std::string&)>& open_hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

}  // namespace

void set_open_hook(std::function<void(const std::string&)> hook) {
    open_hook() = std::move(hook);
}

std::FILE* open_for_reading(const std::string& path) {
    std::optional<std::string> host_path = to_host(path);
    if (!host_path) {
        errno = ENOENT;
        return nullptr;
    }
    if (open_hook()) open_hook()(*host_path);
    // Non-blocking, so that a FIFO without a writer cannot hold the program in open().
    int fd = ::open(host_path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* fp = fdopen(fd, "r");
    if (!fp) ::close(fd);
    return fp;
}

namespace {

std::string& save_error() {
    static std::string reason;
    return reason;
}

/// Records the reason of the failing call (errno) unless a writer already gave one.
void note_failure(int error) {
    if (!save_error().empty()) return;
    save_error() = std::strerror(error != 0 ? error : EIO);
}

/// Runs the writer and pushes everything to the disk; false (reason noted) on any failure.
bool fill_temporary(int fd, const SaveWriter& write) {
    std::FILE* fp = fdopen(fd, "w");
    if (!fp) {
        note_failure(errno);
        ::close(fd);
        return false;
    }
    errno = 0;
    int result = write(fp);
    bool ok = result == 0 && !std::ferror(fp);
    if (!ok) note_failure(errno);
    if (ok && std::fflush(fp) != 0) {
        note_failure(errno);
        ok = false;
    }
    if (ok && fsync(fd) != 0) {
        note_failure(errno);
        ok = false;
    }
    if (std::fclose(fp) != 0 && ok) {
        note_failure(errno);
        ok = false;
    }
    return ok;
}

}  // namespace

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// The name a save really replaces: for a link being followed, the file it points to.
std::string save_target(const std::string& host_path, SaveLinks links) {
    struct stat st;
    if (links == SaveLinks::replace || lstat(host_path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return host_path;
    std::unique_ptr<char, decltype(&std::free)> real(realpath(host_path.c_str(), nullptr),
                                                     &std::free);
    return real ? std::string(real.get()) : host_path;
}

/// Creates a fresh temporary file beside `target`; -1 (errno set) when the directory refuses.
int create_temporary(const std::string& target, std::string& temp_name) {
    static unsigned counter = 0;
    std::size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_name = dir + "." + base + "." + std::to_string(getpid()) + "." +
                    std::to_string(++counter) + ".tmp";
        int fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

const std::string& last_save_error() {
    return save_error();
}

void set_save_error(const std::string& reason) {
    save_error() = reason;
}

bool may_write(const std::string& host_path) {
    return faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

int save_file(const std::string& path, const SaveWriter& write, SaveLinks links) {
    save_error().clear();
    std::optional<std::string> host_path = to_host(path);
    if (!host_path) {
        note_failure(ENOENT);
        return 1;
    }
    const std::string target = save_target(*host_path, links);
    struct stat old;
    const bool exists = lstat(target.c_str(), &old) == 0;
    // Renaming over a device or a directory would destroy it, not save into it.
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        set_save_error("Not a regular file");
        return 1;
    }
    // A temporary renamed over the name would get past the protection that opening the file
    // for writing meets: a file the user may not write is not replaced.
    if (exists && S_ISREG(old.st_mode) && !may_write(target)) {
        note_failure(errno);
        return 1;
    }
    std::string temp_name;
    int fd = create_temporary(target, temp_name);
    if (fd < 0) {
        note_failure(errno);
        return 1;
    }
    // A file saved again keeps its permissions; a new one gets the usual 0666 less umask.
    if (exists && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
    if (!fill_temporary(fd, write)) {
        ::unlink(temp_name.c_str());
        return 3;
    }
    if (std::rename(temp_name.c_str(), target.c_str()) != 0) {
        note_failure(errno);
        ::unlink(temp_name.c_str());
        return 3;
    }
    // The new name must survive a crash as well as the data: sync the directory entry too.
    int dir_fd = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        ::close(dir_fd);
    }
    return 0;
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
