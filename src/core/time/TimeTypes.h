#pragma once

#include <cstdint>

// Ticks of the current time source (signed, so differences and scaled
// advances may be negative).
typedef int64_t TimerTicks;

// A duration or a point in time in seconds.
typedef double Seconds;
