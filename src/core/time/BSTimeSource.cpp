/*
 * Keeps no state but the frame rate; a frame rate of 0 answers 0 instead of dividing by zero.
 */
#include "core/time/BSTimeSource.h"

BSTimeSource::BSTimeSource() : frameRate(60) {}

BSTimeSource::~BSTimeSource() = default;

TimerTicks BSTimeSource::ticksPerSecond() {
    return tickRate;
}

TimerTicks BSTimeSource::newFrame() {
    if (frameRate == 0)
        return 0;
    return tickRate / frameRate;
}

TimerTicks BSTimeSource::now() {
    return 0;
}
