#include "arguments.h"

#include <pybind11/numpy.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "platform/paths.h"

namespace pyvorlan {

/// A path argument: a str or an os.PathLike naming one, not empty, without NUL characters.
std::string path_arg(py::handle v, const char* what) {
    py::object p;
    try {
        p = py::module_::import("os").attr("fspath")(v);
    } catch (py::error_already_set&) {
        throw py::value_error(std::string(what) + " must be a path (str or os.PathLike)");
    }
    if (!py::isinstance<py::str>(p))
        throw py::value_error(std::string(what) + " must be a path given as text, not bytes");
    std::string s = p.cast<std::string>();
    if (s.empty()) throw py::value_error(std::string(what) + " is empty");
    if (s.find('\0') != std::string::npos)
        throw py::value_error(std::string(what) + " holds a NUL character");
    return s;
}

/// A whole number (int or numpy integer; not a float, not a bool) from `low` to `high`.
long long int_arg(py::handle v, const char* what, long long low, long long high) {
    if (py::isinstance<py::bool_>(v) || PyIndex_Check(v.ptr()) == 0)
        throw py::value_error(std::string(what) + " must be a whole number");
    long long n = 0;
    try {
        n = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr())).cast<long long>();
    } catch (py::error_already_set&) {
        throw py::value_error(std::string(what) + " is out of range");
    } catch (py::cast_error&) {
        throw py::value_error(std::string(what) + " is out of range");
    }
    if (n < low || n > high)
        throw py::value_error(std::string(what) + " must be from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not " + std::to_string(n));
    return n;
}

/// A finite real number (int, float or a numpy scalar).
double number_arg(py::handle v, const char* what) {
    if (py::isinstance<py::str>(v) || py::isinstance<py::bytes>(v) || v.is_none())
        throw py::value_error(std::string(what) + " must be a number");
    double d = 0.0;
    try {
        d = py::float_(py::reinterpret_borrow<py::object>(v)).cast<double>();
    } catch (py::error_already_set&) {
        throw py::value_error(std::string(what) + " must be a number");
    }
    if (!std::isfinite(d)) throw py::value_error(std::string(what) + " must be finite");
    return d;
}

/// A finite number stored as a 32-bit float (it must stay finite there too).
float float_arg(py::handle v, const char* what) {
    const double d = number_arg(v, what);
    const auto f = static_cast<float>(d);
    if (!std::isfinite(f)) throw py::value_error(std::string(what) + " is beyond a 32-bit float");
    return f;
}

/// A one-dimensional numeric array of exactly `n` entries, as doubles. `integral` asks for
/// whole numbers (int or bool dtypes).
std::vector<double> array_arg(py::handle v, std::size_t n, const char* what, bool integral) {
    py::array a = py::array::ensure(v);
    if (!a) throw py::value_error(std::string(what) + " must be an array of numbers");
    const char kind = a.dtype().kind();
    const bool ok = integral ? (kind == 'i' || kind == 'u' || kind == 'b')
                             : (kind == 'f' || kind == 'i' || kind == 'u');
    if (!ok)
        throw py::value_error(std::string(what) + ": an array of dtype " +
                              py::str(a.dtype()).cast<std::string>() + " is not accepted (" +
                              (integral ? "whole numbers" : "real numbers") + " are)");
    if (a.ndim() != 1 || static_cast<std::size_t>(a.size()) != n)
        throw py::value_error(std::string(what) + " must be a one-dimensional array of " +
                              std::to_string(n) + " entries, not of shape " +
                              py::str(py::tuple(a.attr("shape"))).cast<std::string>());
    const auto d = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a);
    std::vector<double> out(d.data(), d.data() + n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(out[i]) || (!integral && !std::isfinite(static_cast<float>(out[i]))))
            throw py::value_error(std::string(what) + ": entry " + std::to_string(i) +
                                  " is not a finite 32-bit number");
    }
    return out;
}

/// Device and inode of an existing file named as the program names files.
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& name) {
    const std::optional<std::string> host = paths::resolve_existing(name);
    struct stat st;
    if (!host || stat(host->c_str(), &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

/// What the model wrote to the error stream, trimmed, before `what`.
std::string with_messages(const std::string& messages, const std::string& what) {
    std::string m;
    for (const char ch : messages)
        if (ch != '\a') m += ch;  // the bell the console messages ring
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m.empty() ? what : m + "\n" + what;
}

/// Passes on what a call that succeeded wrote to the error stream (warnings).
void pass_on(const std::string& messages) {
    if (!messages.empty()) std::fputs(messages.c_str(), stderr);
}

}  // namespace pyvorlan
