#pragma once

#include "core/base/String.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/ReflectorPtr.h"

// One scheduled per-frame call: a reflected callable taking no arguments
// (usually a member bound to its object), the name it is profiled under, its
// priority (lower runs earlier) and whether it also runs while its level is
// stopped.
//
// Updaters live in an UpdaterSet, whose elements are constant; frameTime is
// mutable so that the schedule can record each call's duration in place
// without disturbing the order, which depends on the priority alone.
class Updater {
public:
    Updater(String updaterName, ReflectorPtr fn, int priority, bool runOnStop = false);

    // Priority alone, signed: -5 runs before 3.
    bool operator<(const Updater& rhs) const noexcept { return priority < rhs.priority; }

    String updaterName;
    ReflectorPtr fn;
    int priority;
    bool runOnStop;
    // Duration of the last call in ticks of the time source; 0 until the
    // updater has run once.
    mutable TimerTicks frameTime;
};
