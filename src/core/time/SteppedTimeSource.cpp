/*
 * Keeps its own reading, advanced by the set frame length at each boundary, so now() counts
 * frames, not wall time.
 */
#include "core/time/SteppedTimeSource.h"

SteppedTimeSource::SteppedTimeSource() : reading(0) {}

SteppedTimeSource::~SteppedTimeSource() = default;

TimerTicks SteppedTimeSource::ticksPerSecond() {
    return tickRate;
}

TimerTicks SteppedTimeSource::newFrame() {
    reading += frameTicks;
    return frameTicks;
}

TimerTicks SteppedTimeSource::now() {
    return reading;
}
