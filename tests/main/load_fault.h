// Makes memory run out as a chosen file is opened for reading, as it could part way through
// a load (a scene naming a beast file, a beast naming a drawing).
#pragma once

#include <new>
#include <string>

#include "platform/paths.h"

namespace loadfault {

/// While it lives, opening any file whose host path ends in `suffix` throws std::bad_alloc.
class OutOfMemoryOn {
  public:
    explicit OutOfMemoryOn(std::string suffix) {
        paths::set_open_hook([suffix = std::move(suffix)](const std::string& path) {
            if (path.size() >= suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                throw std::bad_alloc();
        });
    }
    ~OutOfMemoryOn() { paths::set_open_hook(nullptr); }
    OutOfMemoryOn(const OutOfMemoryOn&) = delete;
    OutOfMemoryOn& operator=(const OutOfMemoryOn&) = delete;
};

}  // namespace loadfault
