// The number of a tick in a run.
#pragma once

#include <cstdint>

/// A count of ticks, and a tick's number in a run: 64 bits, so a run goes on past 2^31 ticks
/// and is saved and resumed there.
using Tick = std::int64_t;
