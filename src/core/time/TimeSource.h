#pragma once

#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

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

    //! \cond
    // A plain function that answers exactly what now() answers, for callers
    // that read the clock very often (the profiler); null when the source has
    // none (its reading depends on its own state). Engine code only.
    using ReadingFunction = TimerTicks (*)() noexcept;
    ReadingFunction getReadingFunction() const noexcept { return readingFunction; }

    // Counts every change that may alter what a time system's now() reads
    // through: a source made or destroyed, a time system made, destroyed or
    // given another source or rate. A reading function taken from a time
    // system stays its answer while this count is unchanged.
    static uint64_t readingEpoch() noexcept { return epoch; }
    static void bumpReadingEpoch() noexcept { ++epoch; }
    //! \endcond

protected:
    TimeSource();
    ~TimeSource() override;

    // Set by a source whose now() is a plain function of nothing but the clock.
    ReadingFunction readingFunction = nullptr;

private:
    static inline uint64_t epoch = 0;
};
