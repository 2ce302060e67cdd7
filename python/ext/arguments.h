// The checks every call of the Python module makes of its arguments, and how the model's own
// messages reach Python: a refused argument raises ValueError, what the model refuses
// vorlan.Error (pyvorlan::Error) with the messages it wrote.
#pragma once

#include <pybind11/pybind11.h>
#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pyvorlan {

namespace py = pybind11;
using Lock = std::lock_guard<std::mutex>;

/// A path argument: a str or an os.PathLike naming one, not empty, without NUL characters.
std::string path_arg(py::handle v, const char* what);

/// A whole number (int or numpy integer; not a float, not a bool) from `low` to `high`.
long long int_arg(py::handle v, const char* what, long long low, long long high);

/// A finite real number (int, float or a numpy scalar).
double number_arg(py::handle v, const char* what);

/// A finite number stored as a 32-bit float (it must stay finite there too).
float float_arg(py::handle v, const char* what);

/// A one-dimensional numeric array of exactly `n` entries, as doubles. `integral` asks for
/// whole numbers (int or bool dtypes).
std::vector<double> array_arg(py::handle v, std::size_t n, const char* what, bool integral);

/// Device and inode of an existing file named as the program names files.
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& name);

/// What the model wrote to the error stream, trimmed, before `what`.
std::string with_messages(const std::string& messages, const std::string& what);

/// Passes on what a call that succeeded wrote to the error stream (warnings).
void pass_on(const std::string& messages);

}  // namespace pyvorlan
