#pragma once

#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

// A process-wide tick source: counts ticks at its own rate and marks frame
// boundaries. The time system owns the current one; clocks (TimeKeeper) are
// fed from the ticks it reports per frame.
class TimeSource : public Object {
    ENABLE_REFLECTOR(TimeSource)
public:
    // Ticks per second.
    virtual TimerTicks ticksPerSecond() = 0;
    // Marks a frame boundary; answers the ticks since the previous one.
    virtual TimerTicks newFrame() = 0;
    // The current reading; for performance measurement only.
    virtual TimerTicks now() = 0;

protected:
    TimeSource();
    ~TimeSource() override;
};
