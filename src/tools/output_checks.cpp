#include "tools/output_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "kwfile/kwfile.h"
#include "platform/paths.h"
#include "tools/frames.h"
#include "window/global.h"

namespace sim {
namespace {

std::string leaf_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<FileKey> key_of_existing(const std::string& host) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return std::nullopt;
    return FileKey{st.st_dev, st.st_ino, ""};
}

/// Files named in one file are looked into this deep: a scene names beasts and board objects,
/// which name drawings.
constexpr int NAMING_DEPTH = 4;

void add_named_files(const std::string& file, int depth, std::vector<std::string>& names,
                     std::set<std::string>& seen) {
    if (depth > NAMING_DEPTH || !seen.insert(file).second) return;
    const paths::FilePtr fp(paths::open_for_reading(file));
    if (!fp) return;
    char word[HOST_PATH_MAX];
    // The first word says what the file is ("beastfile" heads a beast file, naming nothing).
    if (!kw::read_word(fp.get(), word, sizeof word)) return;
    while (kw::read_word(fp.get(), word, sizeof word)) {
        if (!kw::is_word(word, "boardofile") && !kw::is_word(word, "beastfile") &&
            !kw::is_word(word, "glyphfile"))
            continue;
        if (!kw::read_name(fp.get(), word, sizeof word, "vorlan-sim")) return;
        names.emplace_back(word);
        add_named_files(word, depth + 1, names, seen);
    }
}

/// One output as the checks name it.
struct Output {
    std::string what;  ///< "the trace file out/t.csv of run SEEKER"
    std::string path;
    enum class Kind { file, save, frames } kind;
};

std::vector<Output> outputs_of(const std::vector<RunFiles>& runs, const std::string& summary) {
    const bool many = runs.size() > 1;
    std::vector<Output> all;
    for (const RunFiles& r : runs) {
        const std::string of = many ? " of run " + r.run : "";
        const RunOutputs& o = r.outputs;
        if (!o.trace.empty())
            all.push_back({"the trace file " + o.trace + of, o.trace, Output::Kind::file});
        if (!o.record.empty())
            all.push_back({"the record file " + o.record + of, o.record, Output::Kind::file});
        if (!o.frames.empty())
            all.push_back(
                {"the frames directory " + o.frames + of, o.frames, Output::Kind::frames});
        for (const SaveAt& s : o.saves)
            all.push_back({"the --save-at " + std::to_string(s.tick) + " file " + s.file + of,
                           s.file, Output::Kind::save});
    }
    if (!summary.empty())
        all.push_back({"the summary file " + summary, summary, Output::Kind::file});
    return all;
}

/// Every input of every run by its key, with the words that name it in a message.
std::map<FileKey, std::string> inputs_of(const std::vector<RunFiles>& runs) {
    std::map<FileKey, std::string> inputs;
    std::set<std::string> scenes;
    for (const RunFiles& r : runs) {
        if (!scenes.insert(r.scene).second) continue;
        const std::string reader =
            runs.size() > 1 ? "which run " + r.run + " reads" : "which the scene is read from";
        for (const std::string& name : scene_inputs(r.scene))
            if (const auto key = file_key(name)) inputs.emplace(*key, name + ", " + reader);
    }
    return inputs;
}

/// Why `out` may not replace what stands under its name, or nothing.
std::optional<std::string> cannot_replace(const Output& out) {
    const std::optional<std::string> host = paths::to_host(out.path);
    if (!host) return std::nullopt;  // its drive is reported when it is written
    const std::string target = paths::save_target(*host, paths::SaveLinks::follow);
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return std::nullopt;
    if (out.kind == Output::Kind::frames)
        return S_ISDIR(st.st_mode) ? std::nullopt
                                   : std::optional<std::string>("it is not a directory");
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    // A saved scene is always a file of its own; a trace may go to a device or a pipe.
    if (out.kind == Output::Kind::save && !S_ISREG(st.st_mode))
        return "it is not a regular file, and a saved scene can only be one";
    // The user's own permission, as a plain open for writing would meet it (one who may
    // write every file, as root may, is not stopped).
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return "it is write-protected";
    return std::nullopt;
}

}  // namespace

std::optional<FileKey> file_key(const std::string& name) {
    if (const auto existing = paths::resolve_existing(name))
        if (const auto key = key_of_existing(*existing)) return key;
    const std::optional<std::string> host = paths::to_host(name);
    if (!host) return std::nullopt;
    // A name not there yet (or a link to one): its directory and the name in it.
    const std::string target = paths::save_target(*host, paths::SaveLinks::follow);
    if (const auto key = key_of_existing(target)) return key;
    const auto dir = paths::resolve_existing(paths::directory_of(target));
    if (!dir) return std::nullopt;
    auto key = key_of_existing(*dir);
    if (key) key->leaf = leaf_of(target);
    return key;
}

std::vector<std::string> scene_inputs(const std::string& scene) {
    std::vector<std::string> names{scene};
    std::set<std::string> seen;
    add_named_files(scene, 0, names, seen);
    return names;
}

bool check_outputs(const std::vector<RunFiles>& runs, const std::string& summary, FILE* err) {
    const std::map<FileKey, std::string> inputs = inputs_of(runs);
    std::map<FileKey, std::string> written;
    for (const Output& out : outputs_of(runs, summary)) {
        if (const auto key = file_key(out.path)) {
            if (const auto in = inputs.find(*key); in != inputs.end()) {
                std::fprintf(err, "vorlan-sim: %s would overwrite %s\n", out.what.c_str(),
                             in->second.c_str());
                return false;
            }
            const auto [at, added] = written.emplace(*key, out.what);
            if (!added) {
                std::fprintf(err, "vorlan-sim: %s and %s name the same file\n", at->second.c_str(),
                             out.what.c_str());
                return false;
            }
        }
        if (const auto why = cannot_replace(out)) {
            std::fprintf(err, "vorlan-sim: %s cannot be written: %s\n", out.what.c_str(),
                         why->c_str());
            return false;
        }
    }
    return true;
}

std::optional<std::string> protected_frame(const std::string& dir, Tick count) {
    std::error_code ec;
    std::optional<std::string> first;
    Tick first_number = 0;
    // The directory may hold many frames of earlier runs: its entries are looked at once each.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame", 0) != 0) continue;
        const Tick n = std::strtoll(name.c_str() + 5, nullptr, 10);
        if (n < 1 || n > count || frame_name(n) != name) continue;
        if (paths::may_write(entry.path().string()) || (first && first_number < n)) continue;
        first = entry.path().string();
        first_number = n;
    }
    return first;
}

}  // namespace sim
