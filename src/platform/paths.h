// Maps the program's drive-letter paths ("c:\VORLAN\help\main", "*.GLY") onto the host.
//   - '\' and '/' are both separators;
//   - "X:" maps to the directory in VORLAN_DRIVE_X; "C:" defaults to $HOME; an unmapped
//     drive behaves as a missing drive (opening fails);
//   - an existing file or directory is found case-insensitively, component by component,
//     when the exact name is absent; new names keep the case given.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace paths {

/// Host directory a drive letter maps to, or nullopt for an unmapped drive.
std::optional<std::string> drive_root(char letter);

/// Host path for a program path. Returns nullopt when the path names an unmapped drive.
/// Host paths (no drive letter) pass through with '\' turned into '/'.
std::optional<std::string> to_host(const std::string& path);

/// fopen through the mapping; nullptr (errno ENOENT) for an unmapped drive.
std::FILE* open_file(const std::string& path, const char* mode);

/// True if `ext` (no dot) equals the text after the last '.' of `name`, ignoring case.
/// An empty `ext` matches every name.
bool extension_matches(const std::string& name, const std::string& ext);

}  // namespace paths
