// Loads in the editors and the menu run under guarded_load: running out of memory gives up the
// load with a warning instead of ending the program through its out-of-memory handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>

#include "window/load_guard.h"

namespace {

/// Stands in for the program's handler, which ends the program.
void ending_handler() {
    std::abort();
}

TEST(GuardedLoad, MemoryFailuresGiveUpTheLoadAndTheProgramsHandlerComesBack) {
    struct Case {
        const char* name;
        std::function<int()> load;
        int result;
        bool out_of_memory;
    };
    const Case cases[] = {
        {"loaded", [] { return 0; }, 0, false},
        {"not a file of its kind", [] { return 3; }, 3, false},
        {"bad_alloc", []() -> int { throw std::bad_alloc(); }, -1, true},
        {"length_error", []() -> int { throw std::length_error("too long"); }, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set_new_handler(ending_handler);
        bool out_of_memory = !c.out_of_memory;
        std::new_handler during = ending_handler;
        const int r = guarded_load(
            [&] {
                during = std::get_new_handler();
                return c.load();
            },
            -1, out_of_memory);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(out_of_memory, c.out_of_memory);
        // While loading a failed allocation throws; afterwards the program's handler is back.
        EXPECT_EQ(during, nullptr);
        EXPECT_EQ(std::get_new_handler(), ending_handler);
    }
    // Any other failure is not the guard's to swallow, and the handler still comes back.
    bool out_of_memory = false;
    EXPECT_THROW(
        guarded_load([]() -> int { throw std::runtime_error("other"); }, -1, out_of_memory),
        std::runtime_error);
    EXPECT_EQ(std::get_new_handler(), ending_handler);
    std::set_new_handler(nullptr);
}

}  // namespace
