#pragma once

#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

// A clock advanced once per frame by the ticks of its parent clock, scaled by
// its own multiplier and divided by 2 to the power of its shift: multiplier 1
// and shift 0 follow the parent exactly, multiplier 0 freezes the clock, and
// multiplier 1 with shift 1 runs it at half speed.
//
// The arithmetic is 64-bit and wraps instead of overflowing; the shift is
// arithmetic (it rounds toward negative infinity). Shift counts of 64 or
// more give 0 (or -1 for a negative advance); negative counts count as 0.
class TimeKeeper : public Object {
    ENABLE_REFLECTOR_AND_DC(TimeKeeper)
public:
    // Advances the clock by the scaled `wallTickCount`, which also becomes
    // the frame time; the frame time in seconds uses the time system's
    // current rate.
    void newFrame(TimerTicks wallTickCount);
    // Starts the clock over: value 0, then newFrame(wallTicks).
    void reset(TimerTicks wallTicks);
    // Takes effect at the next newFrame.
    void setScaling(TimerTicks multiplier_, int shift_);

    TimerTicks getValue() const noexcept { return value; }
    TimerTicks getFrameTime() const noexcept { return frameTime; }
    Seconds getFrameTimeSeconds() const noexcept { return frameTimeSeconds; }
    // The value and the frame time back in the parent's ticks ((x << shift) /
    // multiplier, the shift logical); 0 for a multiplier of 0.
    TimerTicks getWallTimeValue() const noexcept;
    TimerTicks getWallTimeFrameTime() const noexcept;

private:
    TimeKeeper();
    ~TimeKeeper() override;

    TimerTicks toWallTime(TimerTicks ticks) const noexcept;

    TimerTicks value;
    TimerTicks frameTime;
    Seconds frameTimeSeconds;
    TimerTicks multiplier;
    int32_t shift;
};
