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
// The advance is the exact product shifted right, arithmetically (it rounds
// toward negative infinity): no product is cut to 64 bits before the shift.
// Shift counts too large for any product give 0 (or -1 for a negative
// advance); negative counts count as 0. The value adds the advances and
// wraps instead of overflowing.
//
// An advance that a 64-bit count cannot hold would be a frame of billions
// of seconds, either way: setScaling refuses a scaling under which a frame
// of a day would give one, and newFrame refuses the frame that gives one.
class TimeKeeper : public Object {
    ENABLE_REFLECTOR_AND_DC(TimeKeeper)
public:
    // Advances the clock by the scaled `wallTickCount`, which also becomes
    // the frame time; the frame time in seconds uses the time system's
    // current rate. An advance beyond 64 bits is refused with an error (once
    // until a frame fits again): the clock stands still, frame time 0.
    void newFrame(TimerTicks wallTickCount);
    // Starts the clock over: value 0, then newFrame(wallTicks).
    void reset(TimerTicks wallTicks);
    // Takes effect at the next newFrame. A scaling under which a frame of a
    // day of the source's ticks, either way, would advance the clock beyond
    // 64 bits is refused with an error, and the clock keeps its scaling.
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
    // Stores the frame's advance (its frame time in seconds too).
    void takeAdvance(TimerTicks advance);

    TimerTicks value;
    TimerTicks frameTime;
    Seconds frameTimeSeconds;
    TimerTicks multiplier;
    int32_t shift;
    // newFrame has refused the frames since its last error.
    bool refusingFrames;
};
