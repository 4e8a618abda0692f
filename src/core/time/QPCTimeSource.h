#pragma once

#include "core/time/TimeSource.h"

// The wall-clock source of the game: the system's monotonic clock, counted in
// nanoseconds. Frame boundaries measure real elapsed time.
class QPCTimeSource : public TimeSource {
    ENABLE_REFLECTOR_AND_DC(QPCTimeSource)
public:
    // Always 1,000,000,000: the counter runs in nanoseconds.
    TimerTicks ticksPerSecond() override;
    // The counter's advance since the previous boundary (since construction
    // for the first call).
    TimerTicks newFrame() override;
    TimerTicks now() override;

    // The monotonic counter and its rate.
    static TimerTicks readCounter() noexcept;
    static constexpr TimerTicks kCounterFrequency = 1000000000;

private:
    QPCTimeSource();
    ~QPCTimeSource() override;

    TimerTicks lastFrameStart;  // counter reading at the last boundary
};
