// Maps the program's drive-letter paths ("c:\VORLAN\help\main", "*.GLY") onto the host.
//   - '\' and '/' are both separators; repeated separators count as one;
//   - "X:" maps to the directory in VORLAN_DRIVE_X; "C:" defaults to $HOME; an unmapped
//     drive behaves as a missing drive (opening fails);
//   - an existing file or directory is found case-insensitively, component by component,
//     when the exact name is absent; the first missing component and all after it keep the
//     case given, so new names keep the case the user typed.
// Host paths have no length limit here; nothing is cut at the old 79 characters.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

/// What every file reader and writer returns (and save_file).
enum FileResult : int {
    FILE_OK = 0,           ///< read or written
    FILE_CANNOT_OPEN = 1,  ///< the file could not be opened or created
    FILE_BAD = 3,          ///< bad content, or a write failed
};

namespace paths {

/// Host directory a drive letter maps to, or nullopt for an unmapped drive (or a character
/// that is not a letter).
std::optional<std::string> drive_root(char letter);

/// True when `path` starts with a drive letter and a colon ("c:", "D:\x").
bool has_drive(const std::string& path);

/// Host path for a program path. Returns nullopt when the path names an unmapped drive.
/// Host paths (no drive letter) get the same separator and case treatment. A trailing
/// separator is dropped (except for the root "/").
std::optional<std::string> to_host(const std::string& path);

/// Host path of an existing file or directory (found as to_host does), or nullopt.
std::optional<std::string> resolve_existing(const std::string& path);

/// fopen through the mapping; nullptr (errno ENOENT) for an unmapped drive. Write modes
/// reuse an existing file whose name differs only in case, else create the name as given.
std::FILE* open_file(const std::string& path, const char* mode);

/// Opens an existing regular file for reading through the mapping. A FIFO, a device or a
/// directory is refused (errno EINVAL) without waiting: the name is opened non-blocking and
/// checked before anything is read. nullptr when the file cannot be opened (errno says why).
/// Every reader by name opens its file here.
std::FILE* open_for_reading(const std::string& path);

/// Closes a stream it owns, also when a reader throws part way through a file.
struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

/// For tests: when set, open_for_reading calls it with the host path before opening, and the
/// hook may throw (std::bad_alloc, say) to stand in for a failure in the middle of a load.
/// An empty function removes it.
void set_open_hook(std::function<void(const std::string&)> hook);

/// What to do when the name being saved is a symbolic link.
enum class SaveLinks {
    follow,   ///< save over the file the link points to, keeping the link (what an editor does)
    replace,  ///< replace the link itself with the new file (what an installer must do)
};

/// Writes a file so that a failure never costs the old one: `write` fills a temporary file in
/// the same directory, which is flushed, synced and renamed over `path` only when every write
/// and the close succeeded; otherwise it is removed and the old file stays as it was.
/// Returns 0 when saved, 1 when the file cannot be created (missing directory, unmapped drive,
/// a name that is not a regular file, a file the user may not write), 3 when `write` returned
/// non-zero or a write failed. On failure last_save_error() tells why.
using SaveWriter = std::function<int(std::FILE*)>;
int save_file(const std::string& path, const SaveWriter& write,
              SaveLinks links = SaveLinks::follow);

/// True when the user may write the file at `host_path` (links followed), or there is none:
/// the permission an open for writing would meet. False with errno set otherwise.
bool may_write(const std::string& host_path);

/// The directory part of a host path: "." for a bare name, "/" for a name in the root.
std::string directory_of(const std::string& path);

/// The name a save really replaces (a host path): for a link being followed, the file it
/// points to.
std::string save_target(const std::string& host_path, SaveLinks links);

/// Creates a fresh temporary file beside `target` (a host path), named into `temp_name`;
/// its descriptor, or -1 (errno set) when the directory refuses.
int create_temporary(const std::string& target, std::string& temp_name);

/// Why the last save_file failed: the error text of the call that failed, or the reason a
/// writer gave through set_save_error. Empty after a save that succeeded.
const std::string& last_save_error();

/// Lets a writer running inside save_file give the reason it refuses to write (it then
/// returns non-zero).
void set_save_error(const std::string& reason);

/// Creates one directory through the mapping. False if it already exists, the drive is
/// unmapped or the host refuses (errno tells why).
bool make_directory(const std::string& path);

/// True if `ext` (no dot) equals the text after the last '.' of `name`'s last component,
/// ignoring case. An empty `ext` matches every name.
bool extension_matches(const std::string& name, const std::string& ext);

}  // namespace paths
