#include "core/time/SteppedTimeSource.h"

SteppedTimeSource::SteppedTimeSource() : reading(0) {}

SteppedTimeSource::~SteppedTimeSource() = default;

TimerTicks SteppedTimeSource::ticksPerSecond() {
    return tickRate;
}

TimerTicks SteppedTimeSource::newFrame() {
    reading += kFrameTicks;
    return kFrameTicks;
}

TimerTicks SteppedTimeSource::now() {
    return reading;
}
