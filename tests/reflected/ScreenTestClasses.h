#pragma once

// A wall clock the screen tests set by hand: its reading is manualClock(),
// 1000 ticks a second.

#include "core/time/TimeSource.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

inline TimerTicks& manualClock() {
    static TimerTicks reading = 0;
    return reading;
}

class ManualTimeSource : public TimeSource {
    ENABLE_REFLECTOR_AND_DC(ManualTimeSource)
public:
    TimerTicks ticksPerSecond() override { return 1000; }
    // A 1/50 s frame, whatever the clock reads.
    TimerTicks newFrame() override { return 20; }
    TimerTicks now() override { return manualClock(); }

protected:
    ManualTimeSource() = default;
    ~ManualTimeSource() override = default;
};
