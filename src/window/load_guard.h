// Loading a file the user chose must never end the program: when memory runs out part way,
// the half-read object is dropped and whatever was there before stays.
#pragma once

#include <new>
#include <stdexcept>

/// Calls `load` and returns what it returns. When it runs out of memory (std::bad_alloc, or a
/// std::length_error from a size no allocation can meet) returns `failed` instead and sets
/// `out_of_memory`; the load must have been into an object of its own, which is then dropped.
template <class Load>
int guarded_load(Load&& load, int failed, bool& out_of_memory) {
    out_of_memory = false;
    try {
        return load();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    out_of_memory = true;
    return failed;
}

/// The last line of the load warnings when memory ran out.
inline constexpr const char* OUT_OF_MEMORY_LINE = "(Not enough memory)";
