#pragma once

#include "core/base/Hints.h"
#include "core/base/RingBuffer.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/system/System.h"
#include "core/time/TimeSource.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstddef>
#include <cstdint>

class DebugCollectorComponent;
class IDebugDrawCollector;
class TimeSystem;

// Id of one recorded profiler event: counted from 1, one per event; -1 means
// none.
typedef int64_t EventID;

// The event profiler: a fixed-size ring of timed events (the begin and end of
// every profiled scope, one "FRAME" span per game-loop frame), from which any
// span can be measured afterwards, and an on-screen view of the last complete
// frame as horizontal bars.
//
// Events are recorded by FunctionTimeProfiler scopes and by the game loop's
// newFrame. The ring holds the newest kRecordCapacity events; older ones are
// dropped ("spilled") as new ones arrive, so memory never grows after
// start-up. Timestamps are the time system's `now`.
class ProfilerSystem : public System {
    ENABLE_REFLECTOR_AND_DC(ProfilerSystem)
public:
    enum EventType : int32_t {
        ET_BEGIN = 0,
        ET_END = 1,
        ET_INSTANTANEOUS = 2,
        NUM_EVENT_TYPES = 3,
    };

    enum CounterType : int32_t {
        CT_MARKER = 0,
        CT_TIME = 1,
        CT_COUNT = 2,
        NUM_COUNTER_TYPES = 3,
    };

    // One recorded event. Copied by value into the ring; the two texts are
    // shared, not copied.
    struct EventRecord {
        EventID id;
        TimerTicks timestamp;  // TimeSystem::now() when recorded
        EventID associatedID;  // an end: its begin; a begin: its end once recorded, else -1
        String profileKey;     // category ("UPDATER", "COLLISION", "FRAME", ...)
        String verboseDesc;    // the scope's function name; empty for frames
        EventType type;
        CounterType counterType;
        int64_t value;
    };

    typedef RingBuffer<EventRecord> RecordRing;
    typedef RingBuffer<EventID> FrameIDRing;

    static constexpr size_t kRecordCapacity = 20000;
    static constexpr size_t kFrameCapacity = 100;

    // ---- recording -----------------------------------------------------------

    // Records one event at the current time and answers its id. An end event
    // links its begin record (found by associatedID) to itself; an end whose
    // begin is not held (-1, a future id, or spilled) is still stored and
    // reported as a minor assertion.
    EventID recordEvent(const String& profileKey, const String& verboseDesc = String(),
                        EventType type = ET_INSTANTANEOUS, CounterType counterType = CT_MARKER, int64_t value = 0,
                        EventID associatedID = -1);
    // Closes the current frame (from the second call on) and opens the next.
    void newFrame();

    // ---- reading ---------------------------------------------------------------

    // The begin id of a frame counted back from the current one: -1 the
    // current frame, -2 the previous, down to -kFrameCapacity. -1 for frames
    // not held, and for 0 and positive arguments.
    EventID getFrameBeginEventID(int32_t frameID = -1) const;
    // The record with that id, or null when it is not held (never recorded,
    // or spilled). The pointer stays valid until the record is spilled.
    EventRecord* getRecord(EventID id) {
        // Ids start at 1; anything below cannot be held (and lastID - id must
        // not overflow).
        if (id < 1 || id > lastID)
            return nullptr;
        uint64_t index = static_cast<uint64_t>(lastID - id);
        if (index >= currentRecords.size())
            return nullptr;
        return &currentRecords[static_cast<size_t>(index)];
    }
    const EventRecord* getRecord(EventID id) const { return const_cast<ProfilerSystem*>(this)->getRecord(id); }

    EventID getLastID() const noexcept { return lastID; }
    int32_t getFrameCount() const noexcept { return frameCtr; }
    const RecordRing& getRecords() const noexcept { return currentRecords; }
    const FrameIDRing& getFrameBeginIDs() const noexcept { return frameBeginIDs; }

    // The current time source's ticks per second (0 when no time system
    // answers).
    TimerTicks ticksPerSecond();

    // ---- drawing ---------------------------------------------------------------

    bool getShowResults() const { return showResults; }
    void setShowResults(bool val) { showResults = val; }

    // While showResults is on, draws the spans of the last complete frame
    // into the collector's screen-space lines: one white bar per span, in the
    // order the spans began, 10 units a second from the start of the frame,
    // and upright arrows at the 60, 30 and 20 frames-per-second budgets.
    // Nothing is drawn before a frame has completed, or for a handle that is
    // not a debug-draw collector.
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    void drawLastFrame(IDebugDrawCollector& collector);

    // ---- System ----------------------------------------------------------------

    // Sizes both rings (dropping anything held) and zeroes the counters.
    void systemStartup() override;
    void systemShutdown() override;
    // None.
    DependencyList systemDependencies() override;

    // The registry's profiler, created on first request; null when there is
    // no registry or the profiler cannot be had. What profiler scopes use.
    static ProfilerSystem* getProfiler() {
        if (ProfilerSystem* p = current)
            return p;
        return findProfiler();
    }

private:
    ProfilerSystem();
    ~ProfilerSystem() override;

    // A profiled scope's two events: recordEvent(profileKey, func, ET_BEGIN),
    // and recordEvent(profileKey, func, ET_END, CT_MARKER, 0, beginID). Inline,
    // for the scope's constructor and destructor.
    // The scope's texts are mostly interned: they are put into records
    // without comparing first (see putText).
    KV_ALWAYS_INLINE EventID recordScopeBegin(const String& profileKey, const String& func) {
        return write(profileKey, func, ET_BEGIN, CT_MARKER, 0, -1);
    }
    KV_ALWAYS_INLINE EventID recordScopeEnd(const String& profileKey, const String& func, EventID beginID) {
        EventID id = write(profileKey, func, ET_END, CT_MARKER, 0, beginID);
        // The scope's begin id is at least 1 and below this one.
        uint64_t back = static_cast<uint64_t>(id - beginID);
        if (back < currentRecords.size()) [[likely]]
            currentRecords[static_cast<size_t>(back)].associatedID = id;
        else
            reportUnmatchedEnd();
        return id;
    }
    // recordEvent's work: write(), then an end event links its begin.
    inline EventID store(const String& profileKey, const String& verboseDesc, EventType type, CounterType counterType,
                         int64_t value, EventID associatedID);
    // Stamps and holds one record; answers its id.
    inline EventID write(const String& profileKey, const String& verboseDesc, EventType type, CounterType counterType,
                         int64_t value, EventID associatedID);
    // An end event whose begin record is not held.
    void reportUnmatchedEnd();
    friend class FunctionTimeProfiler;

    // The profiler found last, until it is destroyed: what getProfiler
    // answers without asking the registry again.
    static inline ProfilerSystem* current = nullptr;
    static ProfilerSystem* findProfiler();

    // The time system, through a handle kept from the last request.
    TimeSystem* timeSystem();
    // The time system's now(): through its source's reading function, kept
    // while the time sources' reading epoch is unchanged.
    TimerTicks timestamp() {
        if (readingEpoch == TimeSource::readingEpoch())
            return reading();
        return timestampSlow();
    }
    TimerTicks timestampSlow();

    RecordRing currentRecords;
    FrameIDRing frameBeginIDs;
    int32_t frameCtr;
    EventID lastID;
    bool showResults;
    Handle<TimeSystem> timeSystemHandle;
    // `reading` is valid while `readingEpoch` equals the sources' epoch; with
    // no reading function it is kNoReading, which no epoch reaches.
    TimeSource::ReadingFunction reading = nullptr;
    static constexpr uint64_t kNoReading = UINT64_MAX;
    uint64_t readingEpoch = kNoReading;
};

namespace core_detail {
// Puts `text` into a record's field. A field that already holds the same
// text (the spilled record had the same key, or was the same scope) is left
// as it is: sharing a counted text again would cost two atomic
// reference-count updates.
KV_ALWAYS_INLINE inline void putProfilerText(String& field, const String& text) {
    if (field.begin() != text.begin())
        field = text;
}
}  // namespace core_detail

KV_ALWAYS_INLINE inline EventID ProfilerSystem::write(const String& profileKey, const String& verboseDesc,
                                                      EventType type, CounterType counterType, int64_t value,
                                                      EventID associatedID) {
    TimerTicks when = timestamp();
    EventID id = ++lastID;
    if (currentRecords.full()) [[likely]] {
        if (currentRecords.capacity() == 0) [[unlikely]]
            return id;  // before start-up nothing is held
        // The oldest record becomes the newest, overwritten in place: nothing
        // is copied and no text changes hands.
        EventRecord& slot = currentRecords.recycle_back_to_front();
        // The records a few events from now will overwrite were written a
        // whole ring ago and have left the caches by then.
        currentRecords.prefetch_back(32);
        slot.id = id;
        slot.timestamp = when;
        slot.associatedID = associatedID;
        core_detail::putProfilerText(slot.profileKey, profileKey);
        core_detail::putProfilerText(slot.verboseDesc, verboseDesc);
        slot.type = type;
        slot.counterType = counterType;
        slot.value = value;
    } else {
        currentRecords.push_front(
            EventRecord{id, when, associatedID, profileKey, verboseDesc, type, counterType, value});
    }
    return id;
}

KV_ALWAYS_INLINE inline EventID ProfilerSystem::store(const String& profileKey, const String& verboseDesc,
                                                      EventType type, CounterType counterType, int64_t value,
                                                      EventID associatedID) {
    EventID id = write(profileKey, verboseDesc, type, counterType, value, associatedID);
    if (type == ET_END) {
        if (EventRecord* begin = getRecord(associatedID)) [[likely]]
            begin->associatedID = id;
        else
            reportUnmatchedEnd();
    }
    return id;
}
