// Shared helpers for the test programs.
#pragma once

#include <string>

#include "platform/headless.h"

namespace vtest {

/// Installs a fresh headless backend fed with `script` (script language of headless.h),
/// enters graphics (both pages cleared) and returns the backend for further steps.
host::HeadlessBackend& headless(const std::string& script = "");

/// A new empty directory under the system temporary directory, removed at program exit.
std::string temp_dir();

/// Whole content of a file ("" if it cannot be read).
std::string read_text(const std::string& path);
/// Writes `text` to `path`, replacing it.
void write_text(const std::string& path, const std::string& text);

}  // namespace vtest
