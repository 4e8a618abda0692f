#include "core/profiler/ProfilerSystem.h"

#include "core/base/Assertions.h"
#include "core/base/ScopedFlag.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/math/Vector.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeSystem.h"

#include <utility>
#include <vector>

namespace {

// Where and how the spans of a frame are drawn: 10 units of x per second, rows
// from y 0.1 down the screen in steps of 0.008.
constexpr double kUnitsPerSecond = 10.0;
constexpr float kFirstRowY = 0.1f;
constexpr float kRowStep = 0.008f;

// The registry's profiler, remembered by handle: it resolves to nothing once
// the profiler is gone, and ids are never reused.
Handle<ProfilerSystem> cachedProfiler;

// Set while the profiler asks the registry for the time system: anything
// recorded meanwhile (a scope opened by the time system's configuration) is
// stamped 0 instead of asking again.
bool fetchingTimeSystem = false;

}  // namespace

ProfilerSystem::ProfilerSystem()
    : currentRecords(0), frameBeginIDs(0), frameCtr(0), lastID(0), showResults(false), timeSystemHandle() {}

ProfilerSystem::~ProfilerSystem() {
    // The object stays in the table until its destructor has run, so until
    // then `current` answers what the handle would.
    if (current == this)
        current = nullptr;
}

ProfilerSystem* ProfilerSystem::findProfiler() {
    ProfilerSystem* p = cachedProfiler.lookup().get();
    if (!p) {
        if (!SystemSystem::getInstance())
            return nullptr;
        cachedProfiler = getSystem<ProfilerSystem>();
        p = cachedProfiler.lookup().get();
    }
    current = p;
    return p;
}

// ---- time --------------------------------------------------------------------------

TimeSystem* ProfilerSystem::timeSystem() {
    if (TimeSystem* ts = timeSystemHandle.lookup().get())
        return ts;
    if (fetchingTimeSystem || !SystemSystem::getInstance())
        return nullptr;
    Handle<TimeSystem> h;
    {
        ScopedFlag fetching(fetchingTimeSystem);
        h = getSystem<TimeSystem>();
    }
    timeSystemHandle = h;
    return h.lookup().get();
}

TimerTicks ProfilerSystem::timestampSlow() {
    TimeSystem* ts = timeSystem();
    if (!ts) {
        reading = nullptr;
        readingEpoch = kNoReading;
        return 0;
    }
    TimerTicks when = ts->now();
    // Taken after now(), which may have made the source or read its rate.
    reading = ts->readingFunction();
    readingEpoch = reading ? TimeSource::readingEpoch() : kNoReading;
    return when;
}

TimerTicks ProfilerSystem::ticksPerSecond() {
    TimeSystem* ts = timeSystem();
    if (!ts)
        return 0;
    ts->checkTPS();
    return ts->getTicksPerSecondCache();
}

// ---- recording ----------------------------------------------------------------------

void ProfilerSystem::reportUnmatchedEnd() {
    Assertions::prepareAssert(AM_VERIFY, AC_GENERAL, nullptr, "ProfilerSystem", 76,
                              "ET_END event record created with invalid or already-spilled associatedID");
}

EventID ProfilerSystem::recordEvent(const String& profileKey, const String& verboseDesc, EventType type,
                                    CounterType counterType, int64_t value, EventID associatedID) {
    return store(profileKey, verboseDesc, type, counterType, value, associatedID);
}

void ProfilerSystem::newFrame() {
    static const String frameKey = "FRAME"_s;
    if (frameCtr > 0)
        recordEvent(frameKey, String(), ET_END, CT_MARKER, 0, getFrameBeginEventID(-1));
    EventID begin = recordEvent(frameKey, String(), ET_BEGIN, CT_MARKER, 0, -1);
    frameBeginIDs.push_front(begin);
    ++frameCtr;
}

// ---- reading ---------------------------------------------------------------------------

EventID ProfilerSystem::getFrameBeginEventID(int32_t frameID) const {
    // -1 is index 0 (the newest), -2 index 1, ...; 0 and above give a negative index.
    int64_t index = -static_cast<int64_t>(frameID) - 1;
    if (index < 0 || index >= static_cast<int64_t>(frameBeginIDs.size()))
        return -1;
    return frameBeginIDs[static_cast<size_t>(index)];
}

// ---- drawing ------------------------------------------------------------------------------

void ProfilerSystem::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    if (!showResults)
        return;
    if (IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc))
        drawLastFrame(*collector);
}

void ProfilerSystem::drawLastFrame(IDebugDrawCollector& collector) {
    if (!showResults)
        return;
    const EventRecord* frame = getRecord(getFrameBeginEventID(-2));
    if (!frame)
        return;  // no complete frame held yet
    TimerTicks tps = ticksPerSecond();
    if (tps <= 0)
        return;  // no clock to scale by

    // The records are copied out of the ring before any drawing: the
    // collector is outside code, and the ring must not be read through
    // pointers that a recording might invalidate.
    const EventID frameBegin = frame->id;
    const EventID frameEnd = frame->associatedID;
    const TimerTicks frameStart = frame->timestamp;
    const double scale = kUnitsPerSecond / static_cast<double>(tps);
    const float minLength = 0.0f;

    struct Bar {
        float start;
        float length;
    };
    std::vector<Bar> bars;
    for (EventID id = frameBegin; id < frameEnd; ++id) {
        const EventRecord* begin = getRecord(id);
        if (!begin || begin->type != ET_BEGIN)
            continue;
        const EventRecord* end = getRecord(begin->associatedID);
        if (!end)
            continue;
        float start = static_cast<float>(scale * static_cast<double>(begin->timestamp - frameStart));
        float length = static_cast<float>(scale * static_cast<double>(end->timestamp - begin->timestamp));
        if (length < minLength)
            continue;
        bars.push_back(Bar{start, length});
    }

    const Vec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    float y = kFirstRowY;
    for (const Bar& bar : bars) {
        collector.addVector2D(LS_LINE, Vec4(bar.start, y, 0.0f, 1.0f), Vec4(bar.length, 0.0f, 0.0f, 0.0f), white);
        y += kRowStep;
    }

    // The budgets of 60, 30 and 20 frames a second.
    const Vec4 up(0.0f, 0.1f, 0.0f, 0.0f);
    collector.addVector2D(LS_VECTOR, Vec4(1.0f / 6.0f, 0.05f, 0.0f, 1.0f), up, Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    collector.addVector2D(LS_VECTOR, Vec4(1.0f / 3.0f, 0.05f, 0.0f, 1.0f), up, Vec4(1.0f, 1.0f, 0.0f, 1.0f));
    collector.addVector2D(LS_VECTOR, Vec4(0.5f, 0.05f, 0.0f, 1.0f), up, Vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

// ---- System ---------------------------------------------------------------------------------

void ProfilerSystem::systemStartup() {
    // Ids restart at 1, so nothing held before may stay: its ids would no
    // longer match its place in the ring.
    currentRecords.clear();
    frameBeginIDs.clear();
    currentRecords.set_capacity(kRecordCapacity);
    frameBeginIDs.set_capacity(kFrameCapacity);
    lastID = 0;
    frameCtr = 0;
}

void ProfilerSystem::systemShutdown() {}

System::DependencyList ProfilerSystem::systemDependencies() {
    return DependencyList();
}
