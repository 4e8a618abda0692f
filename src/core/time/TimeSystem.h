#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/system/System.h"
#include "core/time/TimeSource.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

// Owns the current time source and converts between its ticks and seconds.
//
// The source is created on first use ("QPCTimeSource" unless a class was set)
// as a child of the time system, and re-created the same way whenever the
// current one no longer exists. Its tick rate is read once and cached; the
// cache is dropped whenever the source changes, so conversions always use the
// rate of the source that produced the ticks.
class TimeSystem : public System {
    ENABLE_REFLECTOR_AND_DC(TimeSystem)
public:
    // The class the next source is built from when no source exists. A class
    // that is not a time source is reported when it would be used, and the
    // default source is built instead.
    void setSource(const ReflectorPtr& type);
    // The same by class name; an unknown name is reported and clears the
    // class (the default then applies).
    void setSource(const String& type);
    // Makes `src` the current source (the invalid handle: none, so the next
    // use builds one) and clears the class. A handle of an object that is
    // not a live time source is reported and changes nothing.
    void setSource(Handle<TimeSource> src);

    // Makes sure a source exists and its rate is cached.
    void checkTPS();
    // `time` ticks of the current source in seconds; 0.0 when no source gives
    // a positive rate.
    Seconds toSeconds(TimerTicks time);
    // Seconds in ticks of the current source, truncated toward zero and
    // saturated at the 64-bit limits (NaN gives 0).
    TimerTicks toTicks(Seconds time);
    // The source's frame boundary: ticks since the previous one.
    TimerTicks newFrame();
    // The source's current reading. Don't use except for performance
    // measurements.
    TimerTicks now();

    // The current source (invalid until first use) and the cached rate (0
    // until read). The getter is for engine code only: to scripts "source"
    // is a property they set and cannot read, so it stays out of the
    // reflection records.
    //! \cond
    Handle<TimeSource> getSource() const noexcept { return source; }
    //! \endcond
    TimerTicks getTicksPerSecondCache() const noexcept { return ticksPerSecondCache; }
    // What now() reads through, as a plain function, when the source is live,
    // its rate cached and it has one (see TimeSource::getReadingFunction);
    // null otherwise. Its answers equal now()'s while
    // TimeSource::readingEpoch() is unchanged.
    TimeSource::ReadingFunction readingFunction() const noexcept {
        TimeSource* s = liveSource();
        return s && ticksPerSecondCache != 0 ? s->getReadingFunction() : nullptr;
    }

    // Forgets the source class and the cached rate; a source set by handle
    // during configuration stays.
    void systemStartup() override;
    void systemShutdown() override;
    // The registry itself.
    DependencyList systemDependencies() override;

private:
    TimeSystem();
    ~TimeSystem() override;

    // The current source if it still exists. `source` only ever holds
    // handles checked to be time sources, and ids are never reused, so the
    // handle resolves to a time source or to nothing.
    TimeSource* liveSource() const noexcept { return source.lookupNoCheck().get(); }
    // Builds a source of `type` under this system; invalid on failure (the
    // failure is logged and any stray object murdered).
    Handle<TimeSource> buildSource(const ReflectorPtr& type);

    ReflectorPtr sourceType;
    Handle<TimeSource> source;
    TimerTicks ticksPerSecondCache;
};
