// vorlan-sim's --save-at: parsing, the checks before a run, and the saving itself.
#include "tools/sim_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "boardo/vector.h"
#include "platform/paths.h"
#include "scena/scena.h"

namespace sim {

bool parse_save_at(const char* tick_text, const char* file, std::vector<SaveAt>& saves,
                   std::string& error) {
    char* end = nullptr;
    // Cleared because strtoll reports a number out of range only through errno and leaves an older
    // value in place otherwise.
    errno = 0;
    const long long tick = std::strtoll(tick_text, &end, 10);
    if (*tick_text == '\0' || *end != '\0' || errno != 0 || tick < 0) {
        error = std::string("--save-at: not a whole number of ticks: ") + tick_text;
        return false;
    }
    // Nothing is sorted or merged: write_due_saves goes through the whole list at each tick, so
    // order and repeated ticks don't matter to it.
    saves.push_back(SaveAt{static_cast<Tick>(tick), file});
    return true;
}

Tick first_tick(const Scenario& sc) {
    return sc.saved_run.tick.value_or(0);
}

void resume_random(const Scenario& sc) {
    // Without a saved state the generator is left as it is, so whatever the caller set before
    // stays in force.
    if (sc.saved_run.random) set_random_state(*sc.saved_run.random);
}

namespace {

/// Why a save to `file` could not even begin (its directory is missing or not writable, or it
/// names a directory), or nothing.
std::optional<std::string> unwritable(const std::string& file) {
    const std::optional<std::string> host = paths::to_host(file);
    if (!host) return "its drive is not mapped";
    struct stat st;
    // A failing stat is no obstacle here, since the file normally doesn't exist yet.
    if (stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a directory";
    const std::string dir = paths::directory_of(*host);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "its directory " + dir + " does not exist";
    // Creating a file in a directory takes both rights: write to add the entry and search to reach
    // it.
    if (access(dir.c_str(), W_OK | X_OK) != 0) return "its directory " + dir + " is not writable";
    return std::nullopt;
}

}  // namespace

bool check_saves(const std::vector<SaveAt>& saves, Tick first, Tick last, std::string& error) {
    for (const SaveAt& s : saves) {
        const std::string what = "--save-at " + std::to_string(s.tick) + " " + s.file;
        // Both ends are allowed. `first` itself is the state before any tick of this run: for a
        // scene resumed at 500 and run for 100 ticks, 500 to 600 are valid.
        if (s.tick < first || s.tick > last) {
            error = what + ": the run covers ticks " + std::to_string(first) + " to " +
                    std::to_string(last) + " (see --ticks)";
            return false;
        }
        if (const auto why = unwritable(s.file)) {
            error = what + ": cannot write the file: " + *why;
            return false;
        }
    }
    return true;
}

bool write_due_saves(const std::vector<SaveAt>& saves, Tick tick, Scenario& sc, int show_sight,
                     FILE* err) {
    bool ok = true;
    for (const SaveAt& s : saves) {
        if (s.tick != tick) continue;
        // The file must hold the scene's own switch, not the one the run works with, so it is
        // swapped in for the write and put back at once, before a failure is handled; the run goes
        // on unchanged.
        const int running_sight = sc.dispflags.show_sight;
        sc.dispflags.show_sight = show_sight;
        const int r = sc.write_run_file(s.file.c_str(), tick);
        sc.dispflags.show_sight = running_sight;
        if (r == FILE_OK) continue;
        std::fprintf(err, "vorlan-sim: writing the scene at tick %lld to %s failed: %s\n",
                     static_cast<long long>(tick), s.file.c_str(),
                     paths::last_save_error().c_str());
        // The loop carries on, so one failed file doesn't keep the others due at this tick from
        // being written.
        ok = false;
    }
    return ok;
}

}  // namespace sim
