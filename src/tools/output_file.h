// An output file that appears under its name only when it is complete: it is written to a
// temporary file beside the name and renamed over it at the end, so a failed or stopped run
// leaves no partial file behind (and keeps what was there before).
#pragma once

#include <cstdio>
#include <string>

namespace sim {

/// A file written through a temporary beside its name.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Starts writing `path` (a host path). A device or a pipe (/dev/stdout) is written
    /// directly, a symbolic link is followed. False with the reason in `error()`.
    bool open(const std::string& path);
    /// The stream to write to (null before open).
    FILE* get() const { return fp_; }
    /// Flushes, syncs and renames the temporary over the name. False with the reason in
    /// `error()`; the temporary is removed then.
    bool commit();
    /// Removes the temporary without touching the name.
    void discard();
    const std::string& error() const { return error_; }

  private:
    FILE* fp_ = nullptr;
    std::string target_;  ///< the name the file gets
    std::string temp_;    ///< the temporary, empty when writing directly
    std::string error_;
};

/// The file `path` under a name of its own: a hidden temporary beside it, unique to this
/// process and this call.
std::string temporary_beside(const std::string& path);

}  // namespace sim
