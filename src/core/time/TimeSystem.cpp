/*
 * Owns the current time source and its cached tick rate, and turns ticks and seconds into each
 * other at that rate. checkTPS is the gate that conversions and frames go through: with a live
 * source it only fills an empty cache; otherwise it builds a source of the chosen class, falling
 * back to QPCTimeSource when that class is not a time source or its construction fails. The
 * setSource overloads record a class or hand over a live source; a recorded class takes effect
 * only once no live source exists.
 */
#include "core/time/TimeSystem.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/memory/Allocators.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "core/time/QPCTimeSource.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"

#include <cmath>
#include <limits>

// Every change of `source` or of the cached rate bumps the time sources'
// reading epoch, so that no caller keeps a reading function past it.

TimeSystem::TimeSystem() : sourceType(), source(), ticksPerSecondCache(0) {
    // A new time system changes what now() reads through, so any cached reading function must be
    // dropped.
    TimeSource::bumpReadingEpoch();
}

TimeSystem::~TimeSystem() {
    TimeSource::bumpReadingEpoch();
}

// ---- the source ------------------------------------------------------------------

void TimeSystem::setSource(const ReflectorPtr& type) {
    // Only the class is stored: a live source stays in use, and this class is built only when
    // checkTPS finds no live source.
    sourceType = type;
}

void TimeSystem::setSource(const String& type) {
    // An unknown name stores a null record, which checkTPS later replaces by QPCTimeSource.
    ReflectorPtr record = Reflection().getType(type);
    if (!record)
        KV_LOG(Logger_::I_ERROR,
               formatText("TimeSystem::setSource: no class named \"%s\"; the default source will be used.", type));
    sourceType = record;
}

void TimeSystem::setSource(Handle<TimeSource> src) {
    Handle<TimeSource> checked = checked_handle_cast<TimeSource>(src);
    KV_CHECK_LOG(!src.isValid() || checked.isValid(), Logger_::I_ERROR, ,
                 "TimeSystem::setSource: the handle is not a live time source; source unchanged.");
    // Handing over the same source keeps its cached rate; any other handle, an invalid one
    // included, empties the cache so that checkTPS rereads it.
    if (checked != source)
        ticksPerSecondCache = 0;  // the new source has its own rate
    source = checked;
    TimeSource::bumpReadingEpoch();
    // With the class forgotten, a source handed over here that later dies is replaced by the
    // default QPCTimeSource, not by an earlier chosen class.
    sourceType.reset();
}

Handle<TimeSource> TimeSystem::buildSource(const ReflectorPtr& type) {
    // The object is made through the class record, so it can be of a class that is not a
    // TimeSource; the cast below tells.
    Handle<Object> created = type->construct_a(DefaultAllocator(), defaultAllocationCategory);
    Handle<TimeSource> h = checked_handle_cast<TimeSource>(created);
    if (!h.isValid()) {
        KV_LOG(Logger_::I_ERROR, formatText("TimeSystem: constructing %s gave no time source.", type->toString()));
        // The wrong-class object is destroyed so it does not outlive the failed build; the answer
        // is the invalid handle.
        if (Object* stray = ObjectMap().lookup(created))
            stray->murder();
        return h;
    }
    h.lookupNoCheck()->setParent(getHandle());
    return h;
}

void TimeSystem::checkTPS() {
    if (TimeSource* s = liveSource()) {
        // A cached rate of 0 means not yet read; filling it changes what now() reads through,
        // hence the bump.
        if (ticksPerSecondCache == 0) {
            ticksPerSecondCache = s->ticksPerSecond();
            TimeSource::bumpReadingEpoch();
        }
        return;
    }
    TimeSource::bumpReadingEpoch();
    // No source (never made, or destroyed since): whatever rate is cached
    // belonged to a source that is gone.
    ticksPerSecondCache = 0;
    source = Handle<TimeSource>();

    ReflectorPtr defaultType(QPCTimeSource::staticType);
    // A record that is not a TimeSource class is replaced before construction, for example a name
    // given to setSource that names some other class.
    if (sourceType && !sourceType->isSubclassOf(ReflectorPtr(TimeSource::staticType))) {
        KV_LOG(Logger_::I_ERROR,
               formatText("TimeSystem: %s is not a time source; using QPCTimeSource.", sourceType->toString()));
        sourceType = defaultType;
    }
    if (!sourceType)
        sourceType = defaultType;

    Handle<TimeSource> built = buildSource(sourceType);
    // One fallback only: if QPCTimeSource fails too, the source stays invalid, the rate stays 0
    // and the next call tries again.
    if (!built.isValid() && sourceType != defaultType) {
        KV_LOG(Logger_::I_ERROR, "TimeSystem: using QPCTimeSource instead.");
        sourceType = defaultType;
        built = buildSource(sourceType);
    }
    source = built;
    if (TimeSource* s = liveSource())
        ticksPerSecondCache = s->ticksPerSecond();
    TimeSource::bumpReadingEpoch();
}

// ---- conversions and frames ---------------------------------------------------------

Seconds TimeSystem::toSeconds(TimerTicks time) {
    checkTPS();
    // With no source the rate is 0 and every duration reads as 0 seconds. At SteppedTimeSource's
    // 60000 ticks a second, its 1000-tick frame gives 1000 / 60000, about 0.0167 s.
    if (ticksPerSecondCache <= 0)
        return 0.0;
    return static_cast<double>(time) / static_cast<double>(ticksPerSecondCache);
}

TimerTicks TimeSystem::toTicks(Seconds time) {
    checkTPS();
    // With no rate the product is 0. Example: 1e12 s at 1,000,000,000 ticks a second is 1e21
    // ticks, which saturates to the maximum below.
    double ticks = static_cast<double>(ticksPerSecondCache) * time;
    // Converting a double outside the 64-bit range is undefined: saturate.
    if (std::isnan(ticks))
        return 0;
    // 9223372036854775808.0 is 2^63, the first double above the largest count, so anything from
    // there up, infinity included, saturates.
    if (ticks >= 9223372036854775808.0)
        return std::numeric_limits<TimerTicks>::max();
    // -2^63 is itself the smallest count and converts exactly, so only values below it saturate.
    if (ticks < -9223372036854775808.0)
        return std::numeric_limits<TimerTicks>::min();
    return static_cast<TimerTicks>(ticks);
}

TimerTicks TimeSystem::newFrame() {
    // A dead source is rebuilt before the boundary is marked; without any source the frame has 0
    // ticks.
    checkTPS();
    TimeSource* s = liveSource();
    return s ? s->newFrame() : 0;
}

TimerTicks TimeSystem::now() {
    // With a live source and its rate cached, checkTPS has nothing to do.
    TimeSource* s = liveSource();
    if (!s || ticksPerSecondCache == 0) {
        checkTPS();
        s = liveSource();
    }
    return s ? s->now() : 0;
}

// ---- System ------------------------------------------------------------------------

void TimeSystem::systemStartup() {
    // Forgets the chosen class and the cached rate but keeps any live source; the next checkTPS
    // rereads that source's rate or, with none, builds QPCTimeSource.
    sourceType.reset();
    ticksPerSecondCache = 0;
    TimeSource::bumpReadingEpoch();
}

void TimeSystem::systemShutdown() {}

// The registry is the only dependency.
System::DependencyList TimeSystem::systemDependencies() {
    return DependencyList{ReflectorPtr(SystemSystem::staticType)};
}
