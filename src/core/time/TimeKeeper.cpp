#include "core/time/TimeKeeper.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeSystem.h"

namespace {

// The multiplication and the additions are done on unsigned 64-bit values,
// which wrap where signed overflow would be undefined.
TimerTicks wrappingMultiply(TimerTicks a, TimerTicks b) noexcept {
    return static_cast<TimerTicks>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

TimerTicks wrappingAdd(TimerTicks a, TimerTicks b) noexcept {
    return static_cast<TimerTicks>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

TimeKeeper::TimeKeeper() : value(0), frameTime(0), frameTimeSeconds(0.0), multiplier(1), shift(0) {}

TimeKeeper::~TimeKeeper() = default;

void TimeKeeper::newFrame(TimerTicks wallTickCount) {
    TimerTicks advance = wrappingMultiply(multiplier, wallTickCount);
    if (shift >= 64)
        advance = advance < 0 ? -1 : 0;
    else if (shift > 0)
        advance >>= shift;  // arithmetic: rounds toward negative infinity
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
    if (shift_ < 0)
        KV_LOG(Logger_::I_WARNING, formatText("TimeKeeper::setScaling: negative shift %d counts as 0.", shift_));
    multiplier = multiplier_;
    shift = shift_;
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
