#include "tools/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/paths.h"

namespace sim {
namespace {

std::string base_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string temporary_beside(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    return paths::directory_of(path) + "/." + base_of(path) + ".tmp" + std::to_string(::getpid()) +
           "_" + std::to_string(serial++);
}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const std::string& path) {
    discard();
    error_.clear();
    target_ = path;
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;  // through links
    if (exists && S_ISDIR(st.st_mode)) {
        error_ = "it is a directory";
        return false;
    }
    // A device or a pipe (/dev/stdout) cannot be replaced; it is written as it stands.
    if (exists && !S_ISREG(st.st_mode)) {
        fp_ = std::fopen(path.c_str(), "w");
        if (fp_ == nullptr) error_ = std::strerror(errno);
        return fp_ != nullptr;
    }
    // Saving over a link keeps the link and replaces the file it points to.
    target_ = paths::save_target(path, paths::SaveLinks::follow);
    // The rename at the end would get past a protection an open for writing meets.
    if (exists && !paths::may_write(target_)) {
        error_ = std::strerror(errno);
        return false;
    }
    const int fd = paths::create_temporary(target_, temp_);
    if (fd < 0) {
        error_ = std::strerror(errno);
        temp_.clear();
        return false;
    }
    // A file written again keeps its permissions; a new one gets 0666 less the umask.
    if (exists) ::fchmod(fd, st.st_mode & 07777);
    fp_ = ::fdopen(fd, "w");
    if (fp_ == nullptr) {
        error_ = std::strerror(errno);
        ::close(fd);
        discard();
        return false;
    }
    return true;
}

bool OutputFile::commit() {
    if (fp_ == nullptr) return false;
    bool ok = !std::ferror(fp_);
    if (!ok) error_ = "a write failed";
    errno = 0;
    if (ok && std::fflush(fp_) != 0) {
        error_ = std::strerror(errno);
        ok = false;
    }
    if (ok && !temp_.empty() && ::fsync(::fileno(fp_)) != 0) {
        error_ = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(fp_) != 0 && ok) {
        error_ = std::strerror(errno);
        ok = false;
    }
    fp_ = nullptr;
    if (ok && !temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = std::strerror(errno);
        ok = false;
    }
    if (ok) temp_.clear();
    discard();
    return ok;
}

void OutputFile::discard() {
    if (fp_ != nullptr) std::fclose(fp_);
    fp_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace sim
