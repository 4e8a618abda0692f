#pragma once

#include "core/time/TimeSource.h"

// A fixed-step source whose clock is its own frames: every frame lasts
// exactly 1/60 s, and the reading advances by that much at each frame
// boundary. Unlike BSTimeSource (whose reading stays 0), waits measured on
// the reading, such as the logo screen's, pass after the same number of
// frames every run, which is what a scripted run of the game needs.
class SteppedTimeSource : public TimeSource {
    ENABLE_REFLECTOR_AND_DC(SteppedTimeSource)
public:
    static constexpr TimerTicks tickRate = 60000;
    static constexpr TimerTicks kFrameTicks = tickRate / 60;

    // tickRate.
    TimerTicks ticksPerSecond() override;
    // The frame's ticks (kFrameTicks unless set), whatever time has passed;
    // the reading advances by as much.
    TimerTicks newFrame() override;
    // The frame boundaries so far times their frames' ticks.
    TimerTicks now() override;

    //! \cond
    // The length of the frames from the next boundary on, in ticks: a
    // scripted run plays chosen frames long (a slow machine, a stall) and
    // the others at kFrameTicks. A length below one tick is taken as one.
    // Engine code only.
    void setFrameTicks(TimerTicks ticks) noexcept { frameTicks = ticks < 1 ? 1 : ticks; }
    //! \endcond

private:
    SteppedTimeSource();
    ~SteppedTimeSource() override;

    TimerTicks reading;
    TimerTicks frameTicks = kFrameTicks;
};
