#include "core/time/TimeKeeper.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Products of two 64-bit counts, exactly.
using WideTicks = __int128;

// The longest frame that every accepted scaling takes without an advance
// beyond 64 bits: a day, a machine left in a debugger overnight. At the
// monotonic counter's nanoseconds this allows a clock up to some 100,000
// times as fast as its parent.
constexpr Seconds kLongestScaledFrame = 86400.0;

// (multiplier * ticks) >> shift, the shift arithmetic; a shift of the whole
// product's width or more leaves only its sign.
WideTicks scaledAdvance(TimerTicks multiplier, TimerTicks ticks, int shift) noexcept {
    const WideTicks product = static_cast<WideTicks>(multiplier) * ticks;
    if (shift <= 0)
        return product;
    return product >> std::min(shift, 127);
}

bool fitsTicks(WideTicks advance) noexcept {
    return advance >= std::numeric_limits<TimerTicks>::min() && advance <= std::numeric_limits<TimerTicks>::max();
}

// The value adds on unsigned 64-bit values, which wrap where signed
// overflow would be undefined.
TimerTicks wrappingAdd(TimerTicks a, TimerTicks b) noexcept {
    return static_cast<TimerTicks>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

TimeKeeper::TimeKeeper()
    : value(0), frameTime(0), frameTimeSeconds(0.0), multiplier(1), shift(0), refusingFrames(false) {}

TimeKeeper::~TimeKeeper() = default;

void TimeKeeper::newFrame(TimerTicks wallTickCount) {
    const WideTicks advance = scaledAdvance(multiplier, wallTickCount, shift);
    if (!fitsTicks(advance)) {
        // Wrapped into 64 bits it would be a frame of billions of seconds
        // either way, which no body, timer or fade can take.
        if (!refusingFrames)
            KV_LOG(Logger_::I_ERROR,
                   formatText("TimeKeeper::newFrame(%i) refused; scaled by %i and shifted by %i the advance does not "
                              "fit a 64-bit count. The clock stands still until a frame fits.",
                              wallTickCount, multiplier, shift));
        refusingFrames = true;
        takeAdvance(0);
        return;
    }
    refusingFrames = false;
    takeAdvance(static_cast<TimerTicks>(advance));
}

void TimeKeeper::takeAdvance(TimerTicks advance) {
    value = wrappingAdd(value, advance);
    frameTime = advance;
    TimeSystem* timeSystem = getSystemDeref<TimeSystem>();
    frameTimeSeconds = timeSystem ? timeSystem->toSeconds(frameTime) : 0.0;
}

void TimeKeeper::reset(TimerTicks wallTicks) {
    value = 0;
    newFrame(wallTicks);
}

void TimeKeeper::setScaling(TimerTicks multiplier_, int shift_) {
    TimeSystem* timeSystem = getSystemDeref<TimeSystem>();
    if (timeSystem) {
        const TimerTicks longest = timeSystem->toTicks(kLongestScaledFrame);
        if (!fitsTicks(scaledAdvance(multiplier_, longest, shift_)) ||
            !fitsTicks(scaledAdvance(multiplier_, -longest, shift_))) {
            const double speed = static_cast<double>(multiplier_) / std::ldexp(1.0, std::max(shift_, 0));
            KV_LOG(Logger_::I_ERROR,
                   formatText("TimeKeeper::setScaling(%i, %i) refused; the clock would run %g times as fast as its "
                              "parent, and a frame of a day (%i ticks) would advance it beyond a 64-bit count. The "
                              "clock keeps its scaling (%i, %i).",
                              multiplier_, shift_, speed, longest, multiplier, shift));
            return;
        }
    }
    if (shift_ < 0)
        KV_LOG(Logger_::I_WARNING, formatText("TimeKeeper::setScaling: negative shift %d counts as 0.", shift_));
    multiplier = multiplier_;
    shift = shift_;
    refusingFrames = false;
}

TimerTicks TimeKeeper::toWallTime(TimerTicks ticks) const noexcept {
    if (multiplier == 0)
        return 0;
    uint64_t shifted = static_cast<uint64_t>(ticks);
    if (shift >= 64)
        shifted = 0;
    else if (shift > 0)
        shifted <<= shift;
    TimerTicks scaled = static_cast<TimerTicks>(shifted);
    if (multiplier == -1)  // the one quotient that can overflow
        return static_cast<TimerTicks>(0 - shifted);
    return scaled / multiplier;
}

TimerTicks TimeKeeper::getWallTimeValue() const noexcept {
    return toWallTime(value);
}

TimerTicks TimeKeeper::getWallTimeFrameTime() const noexcept {
    return toWallTime(frameTime);
}
