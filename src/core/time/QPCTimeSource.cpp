/*
 * Reads the monotonic clock in nanoseconds; a frame boundary answers the advance since the stored
 * reading, then stores the new one.
 */
#include "core/time/QPCTimeSource.h"

#include <ctime>

// The first frame measures from construction; readCounter needs nothing but the clock, so it
// serves as the reading function.
QPCTimeSource::QPCTimeSource() : lastFrameStart(readCounter()) {
    readingFunction = &readCounter;
}

QPCTimeSource::~QPCTimeSource() = default;

TimerTicks QPCTimeSource::readCounter() noexcept {
    // CLOCK_MONOTONIC cannot fail on Linux with a valid pointer: `ts` is
    // always written.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Example: 2 s and 500 ns read as 2,000,000,500.
    return static_cast<TimerTicks>(ts.tv_sec) * kCounterFrequency + static_cast<TimerTicks>(ts.tv_nsec);
}

TimerTicks QPCTimeSource::ticksPerSecond() {
    return kCounterFrequency;
}

TimerTicks QPCTimeSource::newFrame() {
    TimerTicks reading = readCounter();
    TimerTicks elapsed = reading - lastFrameStart;
    lastFrameStart = reading;
    return elapsed;
}

TimerTicks QPCTimeSource::now() {
    return readCounter();
}
