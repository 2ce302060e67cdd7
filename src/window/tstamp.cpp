// Time services: an 18.2 Hz tick count derived from the backend's millisecond clock.
#include "window/tstamp.h"

#include <cstdint>

#include "platform/host.h"

short tstamp = 0;

void next_time_stamp() {
    tstamp = static_cast<short>(tstamp + 1);
}

long acu_time() {
    const std::uint64_t ms = host::backend().millis();
    return static_cast<long>(static_cast<std::uint32_t>(ms * 182 / 10000));
}

/// The low 16 bits of the tick count, as the short waits compare them.
static unsigned low_ticks() {
    return static_cast<unsigned>(acu_time()) & 0xFFFFu;
}

void wait100(int h) {
    const unsigned start = low_ticks();
    int ticks = static_cast<int>(h * 0.182);
    if (ticks <= 0) ticks = 1;
    for (;;) {
        const unsigned now = low_ticks();
        // A wrapped counter ends the wait early rather than never.
        if (now < start) return;
        if (static_cast<int>(now - start) >= ticks) return;
    }
}

long acu_wait_diff(long t) {
    while (acu_time() <= t) {
    }
    return acu_time();
}

float acu_diff(long t) {
    return static_cast<float>(t * (1.0 / 18.2));
}

void delay(unsigned ms) {
    host::backend().delay_ms(ms);
}

void sleep_seconds(unsigned s) {
    host::backend().delay_ms(s * 1000u);
}
