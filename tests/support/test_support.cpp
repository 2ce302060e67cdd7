/*
 * Gives tests a scripted graphics backend, temporary directories, small file helpers and child
 * processes with a time limit. Directories are recorded in one process-wide list and removed when
 * the program exits normally; children leave through `_Exit`, so they never run that removal on
 * directories their parent still uses.
 */
#include "support/test_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/graphics.h"

namespace vtest {
namespace {

struct TempDirs {
    std::vector<std::filesystem::path> made;
    ~TempDirs() {
        std::error_code ec;
        // The `error_code` overload reports a failed removal without throwing, which in a
        // destructor would end the program.
        for (const auto& p : made) std::filesystem::remove_all(p, ec);
    }
};
TempDirs& temp_dirs() {
    static TempDirs dirs;
    return dirs;
}

}  // namespace

host::HeadlessBackend& headless(const std::string& script) {
    auto backend = std::make_unique<host::HeadlessBackend>();
    backend->add_script(script);
    // Taken before the move, which leaves `backend` null; the object itself stays at the same
    // address.
    host::HeadlessBackend& ref = *backend;
    host::set_backend(std::move(backend));
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    return ref;
}

std::string temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlan-test-XXXXXX").string();
    // `mkdtemp` writes the chosen name over the X's, so it needs a writable buffer ending in a
    // null.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    temp_dirs().made.emplace_back(buf.data());
    return buf.data();
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

int in_child_within(int seconds, const std::function<int()>& body) {
    // Empties the stdio buffers first, or the child would inherit pending text and could print it
    // again.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // SIGALRM's default action kills a child that overruns, so `WIFEXITED` is false below and
        // the result is -1.
        alarm(static_cast<unsigned>(seconds));
        std::_Exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int as_ordinary_user(int seconds, const std::function<int()>& body) {
    return in_child_within(seconds, [&] {
        // Groups go first and the user last, since giving up root also gives up the right to
        // change groups. Someone who isn't root skips all this.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 ||
                               setuid(NOBODY) != 0 || geteuid() == 0))
            return -1;
        return body();
    });
}

}  // namespace vtest
