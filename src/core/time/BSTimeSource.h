#pragma once

#include "core/time/TimeSource.h"

// A synthetic fixed-step source that ignores wall time: every frame lasts
// exactly tickRate / frameRate ticks (68 of 4096 a second at 60 frames), and
// the reading is always 0. Makes frame timing deterministic.
class BSTimeSource : public TimeSource {
    ENABLE_REFLECTOR_AND_DC(BSTimeSource)
public:
    static constexpr TimerTicks tickRate = 4096;

    // tickRate.
    TimerTicks ticksPerSecond() override;
    // tickRate / frameRate, truncated toward zero, whatever time has passed;
    // 0 for a frame rate of 0.
    TimerTicks newFrame() override;
    // Always 0.
    TimerTicks now() override;

private:
    BSTimeSource();
    ~BSTimeSource() override;

    int64_t frameRate;  // frames per second
};
