/*
 * Runs the install dialogue from the drive prompt to the final verdict, and does the copying
 * behind it. Destinations are handled as DOS-style names such as C:\VORLAN, which the paths module
 * turns into host directories just before they are used. Quitting and ended input travel as a
 * thrown InstallExit that run turns into an exit status, while copy problems are printed and
 * counted so that the remaining files still get their turn. The two directories are created before
 * anything is copied, because copying requires its target directory to exist.
 */
#include "install/installer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/paths.h"

namespace install {
namespace fs = std::filesystem;

namespace {

// Both codes are accepted as Enter, since a terminal or a script may deliver either a carriage
// return or a line feed.
constexpr int kEnterCr = 13;
constexpr int kEnterLf = 10;
constexpr int kDefaultDrive = 'C' - 'A';

// Formats twice: the first pass only measures, the second writes. The measuring pass uses up its
// va_list, so it gets a copy and args stays fresh for the second. A format error or an empty
// result gives an empty string.
std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    // One byte more than the text, because vsnprintf also writes a terminating zero; the resize
    // below drops it again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

/// The path made absolute and free of "." / ".." / symlinks as far as it exists.
fs::path normalised(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) return p.lexically_normal();
    fs::path canon = fs::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal() : canon;
}

/// Number of path elements of `root` if `dir` lies at or below it, otherwise -1.
int prefix_depth(const fs::path& root, const fs::path& dir) {
    // Compares whole path elements, not characters: root /mnt/c against /mnt/c/work matches "/",
    // "mnt" and "c" and gives 3, while /mnt/cd gives -1.
    int depth = 0;
    auto d = dir.begin();
    for (const fs::path& part : root) {
        if (part.empty()) continue;  // a trailing separator
        if (d == dir.end() || *d != part) return -1;
        ++d;
        ++depth;
    }
    return depth;
}

bool equal_ignoring_case(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    // Both strings must end together, so "HELP" does not match "HELPER".
    return i == a.size() && !b[i];
}

}  // namespace

int current_drive(const fs::path& dir) {
    const fs::path here = normalised(dir);
    // A root that does not hold the directory has depth -1 and can never beat this start value.
    // Only a strictly deeper root replaces the best, so if A and C map to the same directory, A
    // wins.
    int best = -1, best_depth = -1;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::optional<std::string> root = paths::drive_root(letter);
        if (!root || root->empty()) continue;
        // Both sides go through the same normalisation; otherwise a root reached through a symlink
        // would not match element by element.
        int depth = prefix_depth(normalised(*root), here);
        if (depth > best_depth) {
            best = letter - 'A';
            best_depth = depth;
        }
    }
    return best < 0 ? kDefaultDrive : best;
}

std::optional<fs::path> find_subdir(const fs::path& dir, const char* name) {
    std::error_code ec;
    if (fs::is_directory(dir / name, ec)) return dir / name;
    std::optional<fs::path> found;
    // A directory that cannot be read ends the loop through ec, and whatever was found up to then
    // is returned.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!equal_ignoring_case(it->path().filename().string(), name)) continue;
        std::error_code type_ec;
        if (!it->is_directory(type_ec)) continue;
        // Several spellings ("help", "Help"): take the first by name so runs repeat.
        if (!found || it->path().filename() < found->filename()) found = it->path();
    }
    return found;
}

namespace {

/// Streams the bytes of `file` into `out`; non-zero (with the reason given to the save) when
/// a read or a write fails.
int copy_bytes(const fs::path& file, std::FILE* out) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(file.c_str(), "rb"),
                                                          &std::fclose);
    if (!in) {
        paths::set_save_error(std::strerror(errno));
        return 3;
    }
    char chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
        // A short count means the write failed, for example on a full disk.
        if (std::fwrite(chunk, 1, n, out) != n) {
            paths::set_save_error(std::strerror(errno != 0 ? errno : EIO));
            return 3;
        }
    }
    // fread returns 0 both at the end of the file and on a read error; without this test a
    // truncated copy would pass as complete.
    if (std::ferror(in.get())) {
        paths::set_save_error(std::strerror(errno != 0 ? errno : EIO));
        return 3;
    }
    return 0;
}

/// Whether `target` is `file` itself (not through a link at `target`, which is replaced).
bool same_file(const fs::path& file, const fs::path& target) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) return false;
    // The existence test comes first, so a target that is not there yet simply counts as a
    // different file.
    return fs::exists(target, ec) && fs::equivalent(file, target, ec);
}

}  // namespace

CopyResult copy_files(const fs::path& from, const fs::path& to, const char* shown_to,
                      std::ostream& out, std::ostream& err) {
    CopyResult result;
    std::error_code ec;
    // The names are collected before the first copy, so files created while copying cannot turn up
    // in the listing.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code per entry: sharing ec would let one unreadable entry end the whole
        // listing.
        std::error_code type_ec;
        if (it->is_regular_file(type_ec)) files.push_back(it->path());
    }
    // A listing that broke off part way copies nothing and counts as one failure.
    if (ec) {
        err << "Unable to read " << from.string() << ": " << ec.message() << "\n";
        ++result.failed;
        return result;
    }
    // Directory order is unspecified; sorting makes the copy order and the printed names the same
    // on every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const fs::path target = to / file.filename();
        if (same_file(file, target)) {
            err << "Unable to copy " << file.filename().string() << " to " << shown_to
                << ": it is the same file\n";
            ++result.failed;
            continue;
        }
        // Through a temporary file renamed over the name only when all of it was written, so
        // a full disk leaves the old copy, and a link planted at the name is replaced, never
        // written through.
        const int saved = paths::save_file(
            target.string(), [&file](std::FILE* fp) { return copy_bytes(file, fp); },
            paths::SaveLinks::replace);
        if (saved != 0) {
            err << "Unable to copy " << file.filename().string() << " to " << shown_to << ": "
                << paths::last_save_error() << "\n";
            ++result.failed;
            continue;
        }
        out << "  " << file.filename().string() << "\n";
        ++result.copied;
    }
    out << format("        %d file(s) copied to %s\n", result.copied, shown_to);
    return result;
}

Installer::Installer(KeySource& keys, std::ostream& out, std::ostream& err, Sleeper sleep,
                     fs::path source)
    : keys_(keys), out_(out), err_(err), sleep_(std::move(sleep)), source_(std::move(source)) {}

void Installer::print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    out_ << vformat(fmt, args);
    va_end(args);
    out_.flush();  // prompts have no line end and must show before the key is read
}

void Installer::discard_waiting_keys() {
    while (keys_.key_waiting()) {
        // A descriptor at its end can still poll as readable, so this loop would spin forever
        // without the break.
        if (keys_.read_key() < 0) break;
    }
}

int Installer::read_upper_key() {
    int key = keys_.read_key();
    if (key < 0) {
        out_ << "\n";
        out_.flush();
        err_ << "install: input ended while waiting for a key; installation stopped.\n";
        throw InstallExit{1};
    }
    // The key is 0 to 255 here, a range toupper accepts, and callers never see -1.
    return std::toupper(key);
}

int Installer::getynq(int autoquit) {
    for (;;) {
        // Keys typed before the question was shown must not answer it. Piped input reports nothing
        // as waiting and loses nothing.
        discard_waiting_keys();
        int key = read_upper_key();
        if (key == 'Q') {
            if (autoquit) {
                print("\n");
                throw InstallExit{1};
            }
            return key;
        }
        if (key == 'Y' || key == 'N') return key;
    }
}

void Installer::choose_drive() {
    for (;;) {
        discard_waiting_keys();
        print("Enter destination drive letter [C]:");
        int key = read_upper_key();
        if (key == 'Q') {
            print("\n");
            throw InstallExit{0};
        }
        // Enter becomes the letter C and then takes the same path as a typed letter.
        if (key == kEnterCr || key == kEnterLf) key = 'A' + kDefaultDrive;
        if (key >= 'A' && key <= 'D') {
            // The letter becomes an index: 'd' was raised to 'D', which gives 3. Any other key
            // shows the prompt again.
            dstdrive = key - 'A';
            return;
        }
    }
}

bool Installer::make_dir(const char* shown) {
    // Fails when the directory exists, the drive is unmapped (a missing drive) or the host
    // refuses; each is only a warning, as the copy that follows reports what it cannot do.
    return paths::make_directory(shown);
}

CopyResult Installer::copy_into(const fs::path& from, const char* shown) {
    std::optional<std::string> host = paths::to_host(shown);
    std::error_code ec;
    if (!host) {
        err_ << "Unable to copy into " << shown << ": drive " << shown[0] << ": is not mapped"
             << " (set VORLAN_DRIVE_" << shown[0] << ")\n";
        // Counted as one failed file, so that run reports the install as incomplete.
        return CopyResult{0, 1};
    }
    // This check, not the result of make_dir, decides whether copying can go ahead: make_dir also
    // fails when the directory is already there.
    if (!fs::is_directory(*host, ec)) {
        err_ << "Unable to copy into " << shown << ": no such directory\n";
        return CopyResult{0, 1};
    }
    CopyResult result = copy_files(from, *host, shown, out_, err_);
    out_.flush();
    return result;
}

int Installer::run() {
    // The try block spans the whole dialogue, so an InstallExit from any prompt ends up in the
    // handler below.
    try {
        print("\n\n\n\n\n");
        print("      Vorlan Install\n\n");
        print("\n");
        print("  Entering q or Q for any entries will quit the install.\n");
        print("\n");
        sleep_(2);
        // Serves only the confirmation text; the files themselves are read from source_.
        srcdrive = current_drive(source_);

        choose_drive();
        const char dst = static_cast<char>('A' + dstdrive);
        print("drive %c selected.\n", dst);
        print("\n");
        print("Vorlan will be installed from %c: to  %c:\\VORLAN   OK?(y/n/q):", 'A' + srcdrive,
              dst);
        // With autoquit set, Q throws, so only Y or N comes back here.
        int answer = getynq(1);
        print("\n");  // the answer is not echoed; end the prompt line
        if (answer == 'N') return 1;

        std::snprintf(blurb, sizeof blurb, "%c:\\VORLAN", dst);
        // Installing over an earlier copy also lands here, and the run goes on after the warning.
        if (!make_dir(blurb)) {
            print("WARNING -- Unable to create %c:\\VORLAN\n", dst);
            sleep_(2);
        }
        // The parent directory has to be made first. The shared buffer is overwritten here and
        // must be formatted anew before each use.
        std::snprintf(blurb, sizeof blurb, "%c:\\VORLAN\\HELP", dst);
        if (!make_dir(blurb)) {
            print("WARNING -- Unable to create %c:\\VORLAN\\HELP\n", dst);
            sleep_(2);
        }

        std::snprintf(blurb, sizeof blurb, "%c:\\VORLAN", dst);
        CopyResult main_copy = copy_into(source_, blurb);
        // Starts at zero copied and zero failed, so a source without a HELP directory does not
        // make the install incomplete.
        CopyResult help_copy;
        if (std::optional<fs::path> help = find_subdir(source_, "HELP")) {
            std::snprintf(blurb, sizeof blurb, "%c:\\VORLAN\\HELP", dst);
            help_copy = copy_into(*help, blurb);
        } else {
            print("No HELP directory in the source; help pages not copied.\n");
        }

        if (main_copy.failed + help_copy.failed > 0) {
            // Saying "complete" here would hide files that are missing from the install.
            print("    Vorlan install incomplete: some files were not copied (see above).\n");
            return 1;
        }
        print("    Vorlan install complete.\n");
        return 0;
    } catch (const InstallExit& exit) {
        out_.flush();
        return exit.status;
    }
}

}  // namespace install
