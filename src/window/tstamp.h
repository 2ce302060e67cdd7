// Time services on the 18.2 Hz timer tick.
#pragma once

/// Running time-stamp counter (16 bits), advanced by next_time_stamp.
extern short tstamp;

void next_time_stamp();
/// Waits h hundredths of a second, truncated to whole ticks (at least one).
void wait100(int h);
/// Timer ticks (18.2 per second) as a 32-bit count.
long acu_time();
/// Waits until the tick count exceeds t; returns the count read after the wait.
long acu_wait_diff(long t);
/// Ticks to seconds.
float acu_diff(long t);

/// Millisecond and whole-second waits (through the backend clock).
void delay(unsigned ms);
void sleep_seconds(unsigned s);
