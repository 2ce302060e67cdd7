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
#include <optional>
#include <string>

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

/// Creates one directory through the mapping. False if it already exists, the drive is
/// unmapped or the host refuses (errno tells why).
bool make_directory(const std::string& path);

/// True if `ext` (no dot) equals the text after the last '.' of `name`'s last component,
/// ignoring case. An empty `ext` matches every name.
bool extension_matches(const std::string& name, const std::string& ext);

}  // namespace paths
