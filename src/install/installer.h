// The installer's dialogue and copy: asks for a destination drive, confirms, creates
// X:\VORLAN and X:\VORLAN\HELP and copies the distribution into them.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "install/keys.h"

namespace install {

/// Ends the dialogue with an exit status; thrown from deep inside (a "q" answer, input that
/// ran out) and turned into the program's exit status by `Installer::run`.
struct InstallExit {
    int status;
};

/// Lets `seconds` seconds pass so the user can read what was printed.
using Sleeper = std::function<void(unsigned seconds)>;

/// Drive (0 = A, 1 = B, ...) whose mapped root holds `dir`: the longest matching root among
/// the drives A to Z. Drive C (2) when no mapped root holds it.
int current_drive(const std::filesystem::path& dir);

/// Outcome of copying the files of one directory.
struct CopyResult {
    int copied = 0;
    int failed = 0;
};

/// Copies every regular file of `from` (not its subdirectories) into the existing directory
/// `to`, replacing files of the same name. Each copy is written to a temporary file beside the
/// name and renamed over it only when complete: a failed copy leaves the old file, and a
/// symbolic link at the name is replaced by the file, never written through. Prints each name
/// copied on `out` and a count line naming `shown_to`; reports every failure on `err` and
/// carries on.
CopyResult copy_files(const std::filesystem::path& from, const std::filesystem::path& to,
                      const char* shown_to, std::ostream& out, std::ostream& err);

/// Subdirectory of `dir` named `name` ignoring case (exact name preferred), if any.
std::optional<std::filesystem::path> find_subdir(const std::filesystem::path& dir,
                                                 const char* name);

/// One run of the installer over injected keys, output and waits.
class Installer {
  public:
    /// `source` is the distribution directory (the installer's current directory).
    Installer(KeySource& keys, std::ostream& out, std::ostream& err, Sleeper sleep,
              std::filesystem::path source);

    /// The whole dialogue and copy; returns the exit status (0 after a completed installation
    /// or "q" at the drive prompt, 1 after "n"/"q" at the confirmation, ended input, or any
    /// file not copied).
    int run();

    /// Reads a yes/no/quit answer: 'Y', 'N' or 'Q'. Other keys are ignored silently. With
    /// `autoquit` non-zero, 'Q' ends the dialogue with status 1 (throws InstallExit).
    int getynq(int autoquit);

    /// Asks for the destination drive until a letter A to D (Enter = C) is typed; sets
    /// `dstdrive`. 'Q' ends the dialogue with status 0.
    void choose_drive();

    int srcdrive = 2;    ///< current drive at start (0 = A), the source of the copy
    int dstdrive = 2;    ///< chosen destination drive, 0 ... 3 (A ... D)
    char blurb[2048]{};  ///< each destination name is formatted here

  private:
    void discard_waiting_keys();
    int read_upper_key();
    void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    bool make_dir(const char* shown);
    CopyResult copy_into(const std::filesystem::path& from, const char* shown);

    KeySource& keys_;
    std::ostream& out_;
    std::ostream& err_;
    Sleeper sleep_;
    std::filesystem::path source_;
};

}  // namespace install
