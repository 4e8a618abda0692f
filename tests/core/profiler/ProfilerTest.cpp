// The event profiler: its ring of records, frames, profiled scopes with their
// duration reports, and the drawing of the last frame into a debug-draw
// collector.

#include "support/ObjectTestSupport.h"

#include "core/debug/IDebugDrawCollector.h"
#include "core/memory/Allocators.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "core/profiler/ProfilerNames.h"
#include "core/profiler/ProfilerSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/QPCTimeSource.h"
#include "core/time/TimeSource.h"
#include "core/time/TimeSystem.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using objtest::LogCapture;

// A time source whose reading and rate the test sets.
class ManualTimeSource : public TimeSource {
public:
    ManualTimeSource() = default;
    // Ticks per second; duration reports and drawn bar widths are scaled by it, so tests change it
    // to move where a report switches from ms to s and how wide a bar is.
    TimerTicks ticksPerSecond() override { return rate; }
    // Always reports a zero frame tick; the tests check only readings taken through now() and the
    // rate.
    TimerTicks newFrame() override { return 0; }
    // Returns whatever reading the test last set, so every timestamp is exact and a scope's
    // duration is the difference of two set readings.
    TimerTicks now() override { return reading; }

    // At the default 1000 ticks per second, one tick reads as one millisecond in a duration
    // report.
    TimerTicks rate = 1000;
    TimerTicks reading = 0;
};

// Records what is drawn into it, as the renderer's collector would queue it.
class RecordingCollector : public Object, public IDebugDrawCollector {
public:
    // One captured draw call with every argument kept for comparison; relativeTo keeps only the
    // handle's id, which the drawing tests expect to be 0.
    struct Line {
        bool is3D;
        LineShape shape;
        Vec4 tail, vector, color;
        uint32_t relativeTo;
        uint32_t flags;
    };
    RecordingCollector() = default;
    void addVector2D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color, Handle<TransformComponent> relativeTo,
                     uint32_t transformFlags) override {
        // Appends in call order, so lines[k] is the k-th call; is3D records which entry point was
        // used.
        lines.push_back(Line{false, shape, tailPos, vector, color, relativeTo.getId(), transformFlags});
    }
    void addVector3D(LineShape shape, Vec4 tailPos, Vec4 vector, Vec4 color, Handle<TransformComponent> relativeTo,
                     uint32_t transformFlags) override {
        lines.push_back(Line{true, shape, tailPos, vector, color, relativeTo.getId(), transformFlags});
    }
    std::vector<Line> lines;
};

using testhelpers::str;

// Each test gets a freshly bootstrapped registry whose time system reads the manual clock before
// the profiler is fetched, so records start at id 0 with exact timestamps.
class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made before bootstrap so that messages logged from then on, including the minor
        // assertions some tests look for, are captured.
        log = std::make_unique<LogCapture>();
        // ScopesWithoutAProfilerDoNothing shuts the registry down mid-test, so TearDown's shutdown
        // runs a second time in that test.
        SystemSystem::bootstrap();
        clockHandle = make<ManualTimeSource>();
        // Every record's timestamp is clock().reading from here until a test installs another
        // source.
        getSystemDeref<TimeSystem>()->setSource(unchecked_handle_cast<TimeSource>(clockHandle));
        profiler = getSystemDeref<ProfilerSystem>();
        // An ASSERT in SetUp stops the test body from running when the registry holds no profiler.
        ASSERT_NE(profiler, nullptr);
    }
    void TearDown() override {
        // Only objects that still resolve are murdered; a test may have murdered and cremated one
        // of its own, and its handle then looks up nothing.
        for (Handle<Object> h : owned)
            if (Object* obj = h.lookup().get())
                obj->murder();
        SystemSystem::shutdown();
        // Murdered objects are released only by cremateDeadObjects, so it runs after every murder
        // and the shutdown.
        cremateDeadObjects();
        // Reset last so anything logged during shutdown still has a capture to go to.
        log.reset();
    }

    template <class T>
    Handle<T> make() {
        // Each object is registered and remembered in owned, so TearDown murders it even if the
        // test fails part-way; the unchecked cast holds because T is the created type.
        Handle<Object> h = createRegisteredObject<T>(DefaultAllocator(), defaultAllocationCategory);
        owned.push_back(h);
        return unchecked_handle_cast<T>(h);
    }

    // Looked up on each call; the handle stays valid until TearDown murders it.
    ManualTimeSource& clock() { return *clockHandle.lookup(); }

    // The log lines written from the profiler's duration report.
    std::vector<LogCapture::Line> durationLines() const {
        std::vector<LogCapture::Line> found;
        for (const LogCapture::Line& l : log->lines)
            if (l.message.find("completed in") != std::string::npos)
                found.push_back(l);
        return found;
    }
    // True once the profiler has logged that an end record's associated begin id was invalid or
    // already spilled.
    bool endAsserted() const { return log->contains("ET_END event record created with invalid or already-spilled"); }

    ProfilerSystem* profiler = nullptr;
    Handle<ManualTimeSource> clockHandle;
    std::vector<Handle<Object>> owned;
    std::unique_ptr<LogCapture> log;
};

// ---- records and frames -----------------------------------------------------------------

TEST_F(ProfilerTest, StartsEmptyWithBothRingsSized) {
    // No record has been made yet, so the first recordEvent returns id 1; both rings are sized up
    // front, yet still hold nothing.
    EXPECT_EQ(profiler->getLastID(), 0);
    EXPECT_EQ(profiler->getFrameCount(), 0);
    EXPECT_TRUE(profiler->getRecords().empty());
    EXPECT_EQ(profiler->getRecords().capacity(), ProfilerSystem::kRecordCapacity);
    EXPECT_EQ(profiler->getFrameBeginIDs().capacity(), ProfilerSystem::kFrameCapacity);
    EXPECT_FALSE(profiler->getShowResults());
}

TEST_F(ProfilerTest, RecordsCarryTheirFieldsAndTheCurrentTime) {
    clock().reading = 1234;
    // No associated id is passed, so it defaults to -1, as checked below.
    EventID id = profiler->recordEvent(str("COLLISION"), str("Physics::step"), ProfilerSystem::ET_INSTANTANEOUS,
                                       ProfilerSystem::CT_COUNT, 7);
    EXPECT_EQ(id, 1);
    const ProfilerSystem::EventRecord* r = profiler->getRecord(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 1);
    EXPECT_EQ(r->timestamp, 1234);
    EXPECT_EQ(r->associatedID, -1);
    EXPECT_STREQ(r->profileKey.toCString(), "COLLISION");
    EXPECT_STREQ(r->verboseDesc.toCString(), "Physics::step");
    EXPECT_EQ(r->type, ProfilerSystem::ET_INSTANTANEOUS);
    EXPECT_EQ(r->counterType, ProfilerSystem::CT_COUNT);
    EXPECT_EQ(r->value, 7);
    // Ids grow by one per record, whatever the type.
    EXPECT_EQ(profiler->recordEvent(str("X")), 2);
}

// The wall clock is read without asking the time system each time; a change
// of source must still reach the very next record.
TEST_F(ProfilerTest, TimestampsFollowEveryChangeOfTheTimeSource) {
    TimeSystem* ts = getSystemDeref<TimeSystem>();
    // Records an event and reads back its stored timestamp.
    auto stamp = [&] { return profiler->getRecord(profiler->recordEvent(str("T")))->timestamp; };

    ts->setSource(Handle<TimeSource>());  // the default wall clock is built on use
    // Wall-clock stamps must lie between two direct counter reads taken around them and must not
    // go backwards.
    TimerTicks before = QPCTimeSource::readCounter();
    TimerTicks first = stamp();
    TimerTicks second = stamp();
    TimerTicks after = QPCTimeSource::readCounter();
    EXPECT_LE(before, first);
    EXPECT_LE(first, second);
    EXPECT_LE(second, after);

    clock().reading = 77;
    ts->setSource(unchecked_handle_cast<TimeSource>(clockHandle));
    // Switching back to the manual source gives exactly its reading on the very next record.
    EXPECT_EQ(stamp(), 77);

    // The wall clock again, then a manual source made while it is current.
    ts->setSource(Handle<TimeSource>());
    // The counter never runs backwards, so any later wall-clock stamp is at least after.
    EXPECT_GE(stamp(), after);
    Handle<ManualTimeSource> later = make<ManualTimeSource>();
    later.lookup()->reading = 5;
    ts->setSource(unchecked_handle_cast<TimeSource>(later));
    EXPECT_EQ(stamp(), 5);

    // Its destruction leaves no stale reading behind: a new wall clock is built.
    later.lookup()->murder();
    cremateDeadObjects();
    // The murdered source's reading of 5 must not come back; the stamp instead comes from a fresh
    // wall clock.
    EXPECT_GE(stamp(), after);
}

TEST_F(ProfilerTest, FramesLinkTheirBeginAndEndRecords) {
    // The first frame only begins: there is no previous frame to end, so its begin record is
    // unlinked.
    profiler->newFrame();
    ASSERT_EQ(profiler->getLastID(), 1);
    const ProfilerSystem::EventRecord* first = profiler->getRecord(1);
    EXPECT_STREQ(first->profileKey.toCString(), "FRAME");
    EXPECT_TRUE(first->verboseDesc.empty());
    EXPECT_EQ(first->type, ProfilerSystem::ET_BEGIN);
    EXPECT_EQ(first->associatedID, -1);

    // Closing frame 1 writes an END record (id 2) linked both ways with id 1, then frame 2 begins
    // at id 3; every frame after the first costs two ids.
    profiler->newFrame();
    ASSERT_EQ(profiler->getLastID(), 3);
    const ProfilerSystem::EventRecord* end = profiler->getRecord(2);
    EXPECT_EQ(end->type, ProfilerSystem::ET_END);
    EXPECT_EQ(end->associatedID, 1);
    EXPECT_EQ(profiler->getRecord(1)->associatedID, 2);
    EXPECT_EQ(profiler->getRecord(3)->type, ProfilerSystem::ET_BEGIN);
    EXPECT_EQ(profiler->getFrameCount(), 2);
    EXPECT_FALSE(endAsserted());

    profiler->newFrame();  // frames begin at ids 1, 3 and 5
    struct Case {
        int32_t frame;
        EventID begin;
    };
    // Negative indexes count back from the newest frame (-1 is id 5); zero, positive indexes and
    // any index older than the held frames give -1, INT32_MIN included.
    const Case cases[] = {{-1, 5}, {-2, 3}, {-3, 1}, {-4, -1}, {0, -1}, {5, -1}, {-101, -1}, {INT32_MIN, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(profiler->getFrameBeginEventID(c.frame), c.begin);
    }
    // Without an argument the newest frame's begin id is returned, as for -1.
    EXPECT_EQ(profiler->getFrameBeginEventID(), 5);
}

TEST_F(ProfilerTest, OnlyTheNewestFramesAreKept) {
    // Five frames more than the ring holds, so the five oldest are dropped.
    for (size_t i = 0; i < ProfilerSystem::kFrameCapacity + 5; ++i)
        profiler->newFrame();
    EXPECT_EQ(profiler->getFrameBeginIDs().size(), ProfilerSystem::kFrameCapacity);
    EXPECT_EQ(profiler->getFrameBeginEventID(-1), profiler->getLastID());
    // The newest frame is -1, so these two checks pin the held range at exactly 100 frames back.
    EXPECT_NE(profiler->getFrameBeginEventID(-100), -1);
    EXPECT_EQ(profiler->getFrameBeginEventID(-101), -1);
}

TEST_F(ProfilerTest, TheRingSpillsItsOldestRecords) {
    // One record more than the ring holds, so record 1 is spilled.
    const EventID total = ProfilerSystem::kRecordCapacity + 1;
    const String key = str("K");
    for (EventID i = 0; i < total; ++i)
        profiler->recordEvent(key, i % 2 ? str("odd") : String());
    EXPECT_EQ(profiler->getRecords().size(), ProfilerSystem::kRecordCapacity);
    EXPECT_EQ(profiler->getLastID(), total);
    EXPECT_EQ(profiler->getRecord(2)->id, 2);  // the oldest held
    EXPECT_EQ(profiler->getRecord(total)->id, total);
    // Spilled, unissued, zero, negative and extreme ids all give null rather than wrapping into
    // the ring.
    for (EventID id : {EventID(1), total + 1, EventID(0), EventID(-1), INT64_MIN, INT64_MAX}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(profiler->getRecord(id), nullptr);
    }

    // Each new record overwrites the oldest one in place and carries its own
    // texts, whatever the spilled record held (ids 2, 3 and 4: "K" with an
    // empty, "odd" and empty description).
    struct Case {
        const char* key;
        const char* desc;
    };
    const Case cases[] = {{"OTHER", "Other::run"}, {"K", ""}, {"K", "odd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        EventID id =
            profiler->recordEvent(str(c.key), str(c.desc), ProfilerSystem::ET_BEGIN, ProfilerSystem::CT_TIME, 3);
        const ProfilerSystem::EventRecord* r = profiler->getRecord(id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r, &profiler->getRecords().front());
        EXPECT_EQ(r->id, id);
        EXPECT_STREQ(r->profileKey.toCString(), c.key);
        EXPECT_STREQ(r->verboseDesc.toCString(), c.desc);
        EXPECT_EQ(r->type, ProfilerSystem::ET_BEGIN);
        EXPECT_EQ(r->counterType, ProfilerSystem::CT_TIME);
        EXPECT_EQ(r->value, 3);
        EXPECT_EQ(r->associatedID, -1);
    }
    EXPECT_EQ(profiler->getRecords().back().id, 5);
    // The three overwrites each released one slot's share of key, leaving kRecordCapacity - 3
    // shares in the ring plus the local string.
    EXPECT_EQ(key.refCount(), ProfilerSystem::kRecordCapacity - 3 + 1);  // the ring's shares and our own
}

TEST_F(ProfilerTest, AnEndWithoutItsBeginIsStoredAndReported) {
    // This begin record is spilled by the kRecordCapacity records that follow.
    EventID spilled = profiler->recordEvent(str("K"), String(), ProfilerSystem::ET_BEGIN);
    for (size_t i = 0; i < ProfilerSystem::kRecordCapacity; ++i)
        profiler->recordEvent(str("K"));
    // Three ways a begin can be missing: an invalid id, an id not yet issued, and one already
    // spilled.
    for (EventID missing : {EventID(-1), profiler->getLastID() + 5, spilled}) {
        SCOPED_TRACE(missing);
        log->lines.clear();
        EventID before = profiler->getLastID();
        EventID id =
            profiler->recordEvent(str("K"), String(), ProfilerSystem::ET_END, ProfilerSystem::CT_MARKER, 0, missing);
        // The end record is still stored under the next id, keeping whatever associated id it was
        // given.
        EXPECT_EQ(id, before + 1);
        ASSERT_NE(profiler->getRecord(id), nullptr);
        EXPECT_EQ(profiler->getRecord(id)->associatedID, missing);
        ASSERT_TRUE(endAsserted());
        const LogCapture::Line& report = log->lines.back();
        EXPECT_EQ(report.level, Logger_::I_WARNING);  // a minor assertion: logged, no box
        EXPECT_EQ(report.file, "ProfilerSystem");
        EXPECT_EQ(report.line, 76);
    }
}

TEST_F(ProfilerTest, ShowResultsIsAReflectedProperty) {
    // showResults is reached through the class record, like any reflected property.
    EXPECT_TRUE(profiler->setPropertyValue(str("showResults"), Variant(true)).succeeded());
    EXPECT_TRUE(profiler->getShowResults());
    ErrorReturn<Variant> value = profiler->getPropertyValue(str("showResults"));
    ASSERT_TRUE(value.code.succeeded());
    EXPECT_TRUE(value.value.get<bool>().value);
}

// ---- scopes ------------------------------------------------------------------------------------

TEST_F(ProfilerTest, AScopeRecordsALinkedBeginAndEnd) {
    EventID begin;
    {
        // The scope's begin is stamped at 10 and its end, in the destructor, at 25, so the records
        // are 15 ticks apart.
        clock().reading = 10;
        FunctionTimeProfiler scope(str("Coordinator::doFrame"), str("UPDATER"));
        begin = scope.getBeginID();
        clock().reading = 25;
    }
    const ProfilerSystem::EventRecord* b = profiler->getRecord(begin);
    ASSERT_NE(b, nullptr);
    const ProfilerSystem::EventRecord* e = profiler->getRecord(b->associatedID);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(b->type, ProfilerSystem::ET_BEGIN);
    EXPECT_EQ(e->type, ProfilerSystem::ET_END);
    EXPECT_EQ(e->associatedID, begin);
    EXPECT_EQ(e->timestamp - b->timestamp, 15);
    for (const ProfilerSystem::EventRecord* r : {b, e}) {
        EXPECT_STREQ(r->profileKey.toCString(), "UPDATER");
        EXPECT_STREQ(r->verboseDesc.toCString(), "Coordinator::doFrame");
    }
    EXPECT_TRUE(durationLines().empty());  // not verbose
}

TEST_F(ProfilerTest, AVerboseScopeReportsItsDuration) {
    struct Case {
        TimerTicks rate;
        TimerTicks span;
        const char* text;
        int32_t line;
    };
    // Duration is span / rate seconds: 4000 / 1000000 = 0.004 s shows as 4.000000 ms, 2500000
    // gives 2.5 s, exactly one second already shows in s, and at rate 1000 the same 4000 ticks are
    // 4 s.
    const Case cases[] = {
        {1000000, 4000, "level/loadLevel completed in 4.000000 ms", 164},
        {1000000, 2500000, "level/loadLevel completed in 2.500000 s", 166},
        {1000000, 1000000, "level/loadLevel completed in 1.000000 s", 166},  // exactly one second
        {1000000, 999999, "level/loadLevel completed in 999.999000 ms", 164},
        {4096, 0, "level/loadLevel completed in 0.000000 ms", 164},
        // A change of time source changes the threshold with it.
        {1000, 4000, "level/loadLevel completed in 4.000000 s", 166},
        {1000000000, 4000, "level/loadLevel completed in 0.004000 ms", 164},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh source per case, so the reading starts at 0 and the case's rate applies.
        Handle<ManualTimeSource> source = make<ManualTimeSource>();
        source.lookup()->rate = c.rate;
        getSystemDeref<TimeSystem>()->setSource(unchecked_handle_cast<TimeSource>(source));
        log->lines.clear();
        {
            FunctionTimeProfiler scope(str("loadLevel"), str("level"), true);
            // Advancing the reading inside the scope makes its measured span exactly c.span.
            source.lookup()->reading += c.span;
        }
        std::vector<LogCapture::Line> lines = durationLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, c.text);
        EXPECT_EQ(lines[0].level, Logger_::I_INFO);
        EXPECT_EQ(lines[0].file, "ProfilerSystem");
        EXPECT_EQ(lines[0].line, c.line);
    }
}

TEST_F(ProfilerTest, AVerboseScopeOutlivingItsBeginRecordReportsNothing) {
    {
        // Filling the ring while the scope is open spills its begin record before its end is
        // written, so no duration can be reported.
        FunctionTimeProfiler scope(str("loadLevel"), str("big"), true);
        for (size_t i = 0; i < ProfilerSystem::kRecordCapacity; ++i)
            profiler->recordEvent(str("K"));
    }
    EXPECT_TRUE(durationLines().empty());
    // The end record is stored all the same, with the minor assertion.
    EXPECT_EQ(profiler->getRecord(profiler->getLastID())->type, ProfilerSystem::ET_END);
    EXPECT_TRUE(endAsserted());
}

TEST_F(ProfilerTest, ScopesKeepTheirTextsOnceTheNameTableIsFull) {
    // Every fresh text is interned for the rest of the run, up to a limit;
    // beyond it a scope holds copies of its own until it closes.
    for (size_t i = 0; ProfilerNames::instance().size() < ProfilerNames::kMaxNames; ++i)
        FunctionTimeProfiler scope(String::copyFrom("Filler" + std::to_string(i)), str("K"));
    EventID begin;
    {
        FunctionTimeProfiler scope(str("Late::name"), str("late"), true);  // temporaries: gone at once
        begin = scope.getBeginID();
        // Destroyed before the outer scope, so its records come first and the outer end still
        // finds its own begin.
        FunctionTimeProfiler inner(str("Late::inner"), str("late"), false);
    }
    EXPECT_EQ(ProfilerNames::instance().size(), ProfilerNames::kMaxNames);
    const ProfilerSystem::EventRecord* b = profiler->getRecord(begin);
    ASSERT_NE(b, nullptr);
    const ProfilerSystem::EventRecord* e = profiler->getRecord(b->associatedID);
    ASSERT_NE(e, nullptr);
    for (const ProfilerSystem::EventRecord* r : {b, e}) {
        EXPECT_STREQ(r->profileKey.toCString(), "late");
        EXPECT_STREQ(r->verboseDesc.toCString(), "Late::name");
    }
    std::vector<LogCapture::Line> lines = durationLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message.rfind("late/Late::name completed in", 0), 0u) << lines[0].message;
    EXPECT_FALSE(endAsserted());
}

TEST_F(ProfilerTest, ScopesWithoutAProfilerDoNothing) {
    {
        // Closes after the registry, and with it the profiler, is gone.
        FunctionTimeProfiler scope(str("Game::quit"), str("exit"), true);
        // The scope opened while the profiler existed; closing it after shutdown must neither
        // touch the profiler nor log anything.
        EXPECT_GT(scope.getBeginID(), 0);
        SystemSystem::shutdown();
        ASSERT_EQ(SystemSystem::getInstance(), nullptr);
    }
    {
        // Opens with no registry at all.
        FunctionTimeProfiler scope(str("Game::quit"), str("exit"), true);
        // With no registry a scope gets -1 as its begin id and records nothing.
        EXPECT_EQ(scope.getBeginID(), -1);
    }
    EXPECT_TRUE(durationLines().empty());
    EXPECT_FALSE(endAsserted());
    EXPECT_FALSE(log->contains("No system registry"));
}

namespace proftest {
struct Widget {
    EventID work() {
        // Opens a scope named after this function; nothing else records before the next line, so
        // the last id is this scope's begin.
        PROFILE_FN("WIDGETS");
        return ProfilerSystem::getProfiler()->getLastID();
    }
};
}  // namespace proftest

TEST_F(ProfilerTest, ProfileFnNamesTheEnclosingFunction) {
    proftest::Widget w;
    EventID begin = w.work();
    const ProfilerSystem::EventRecord* r = profiler->getRecord(begin);
    ASSERT_NE(r, nullptr);
    // The enclosing anonymous namespace shows as {anonymous} in the recorded name.
    EXPECT_STREQ(r->verboseDesc.toCString(), "{anonymous}::proftest::Widget::work");
    EXPECT_STREQ(r->profileKey.toCString(), "WIDGETS");
    EXPECT_NE(r->associatedID, -1);  // closed on return

    struct Case {
        const char* pretty;
        const char* name;
    };
    // The return type, parameter list, const qualifier and trailing "[with ...]" are stripped,
    // while template arguments in the name and operator() survive; empty input gives empty output.
    const Case cases[] = {
        {"void Foo::bar(int) const", "Foo::bar"},
        {"int main()", "main"},
        {"Foo::Foo()", "Foo::Foo"},
        {"ErrorReturn<Handle<Object> > ns::find<int>(const String&) [with T = int]", "ns::find<int>"},
        {"bool Foo::operator()(int)", "Foo::operator()"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(core_detail::qualifiedFunctionName(c.pretty).toCString(), c.name) << c.pretty;
}

// ---- drawing ----------------------------------------------------------------------------------

class ProfilerDrawTest : public ProfilerTest {
protected:
    void SetUp() override {
        ProfilerTest::SetUp();
        collectorHandle = make<RecordingCollector>();
        clock().rate = 1000;  // x = 10 * ticks / 1000: one unit per 100 ticks
    }
    RecordingCollector& collector() { return *collectorHandle.lookup(); }
    void draw() { profiler->applyDebugDraw(unchecked_handle_cast<DebugCollectorComponent>(collectorHandle)); }

    // Frame 1 from 0 to 500 holding A (100..300) with B nested in it
    // (150..200), and C begun at 400 and still open; frame 2 begins at 500.
    void runTwoFrames() {
        clock().reading = 0;
        profiler->newFrame();
        clock().reading = 100;
        auto a = std::make_unique<FunctionTimeProfiler>(str("A"), str("K"));
        clock().reading = 150;
        auto b = std::make_unique<FunctionTimeProfiler>(str("B"), str("K"));
        clock().reading = 200;
        b.reset();
        clock().reading = 300;
        a.reset();
        clock().reading = 400;
        // Kept as a member so C is still open when drawing, and closes only when the fixture is
        // destroyed.
        open = std::make_unique<FunctionTimeProfiler>(str("C"), str("K"));
        clock().reading = 500;
        profiler->newFrame();
    }

    Handle<RecordingCollector> collectorHandle;
    std::unique_ptr<FunctionTimeProfiler> open;
};

TEST_F(ProfilerDrawTest, DrawsTheLastCompleteFrameAsBarsWithBudgetMarkers) {
    runTwoFrames();
    profiler->setShowResults(true);
    draw();
    const std::vector<RecordingCollector::Line>& lines = collector().lines;
    ASSERT_EQ(lines.size(), 6u);  // the frame, A and B (C is open), three markers

    struct Bar {
        float start, length;
    };
    // With x = 10 * ticks / 1000, the 500-tick frame is 5 units from 0, A starts at 100 (1.0) and
    // lasts 200 (2.0), and B starts at 150 (1.5) and lasts 50 (0.5).
    const Bar bars[] = {{0.0f, 5.0f}, {1.0f, 2.0f}, {1.5f, 0.5f}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const RecordingCollector::Line& l = lines[k];
        EXPECT_FALSE(l.is3D);
        EXPECT_EQ(l.shape, LS_LINE);
        EXPECT_FLOAT_EQ(l.tail.x, bars[k].start);
        // Each bar row sits 0.008 above the one before, starting at 0.1.
        EXPECT_NEAR(l.tail.y, 0.1f + 0.008f * static_cast<float>(k), 1e-6f);
        EXPECT_EQ(l.tail.z, 0.0f);
        EXPECT_EQ(l.tail.w, 1.0f);
        EXPECT_EQ(l.vector, Vec4(bars[k].length, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(l.color, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(l.relativeTo, 0u);
        EXPECT_EQ(l.flags, 0u);
    }
    struct Marker {
        float x;
        Vec4 color;
    };
    // Marker x values in ticks: 1/6 unit is about 16.7 ticks, 1/3 about 33.3 and 0.5 is 50, drawn
    // green, yellow and red.
    const Marker markers[] = {
        {1.0f / 6.0f, Vec4(0, 1, 0, 1)}, {1.0f / 3.0f, Vec4(1, 1, 0, 1)}, {0.5f, Vec4(1, 0, 0, 1)}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const RecordingCollector::Line& l = lines[3 + k];
        EXPECT_EQ(l.shape, LS_VECTOR);
        EXPECT_EQ(l.tail, Vec4(markers[k].x, 0.05f, 0.0f, 1.0f));
        EXPECT_EQ(l.vector, Vec4(0.0f, 0.1f, 0.0f, 0.0f));
        EXPECT_EQ(l.color, markers[k].color);
    }
}

TEST_F(ProfilerDrawTest, DrawsNothingWhenOffInTheFirstFrameOrForANonCollector) {
    profiler->setShowResults(true);
    profiler->newFrame();
    // Only one frame has begun and none has ended, so there is nothing to draw.
    draw();  // no complete frame yet
    EXPECT_TRUE(collector().lines.empty());

    runTwoFrames();
    profiler->setShowResults(false);
    draw();
    EXPECT_TRUE(collector().lines.empty());

    profiler->setShowResults(true);
    Handle<objtest::Probe> notACollector = make<objtest::Probe>();
    // A registered object that is not a collector, and a null handle, must both draw nothing and
    // not fail.
    profiler->applyDebugDraw(unchecked_handle_cast<DebugCollectorComponent>(notACollector));
    profiler->applyDebugDraw(Handle<DebugCollectorComponent>());
    EXPECT_TRUE(collector().lines.empty());
}

TEST_F(ProfilerDrawTest, ASourceStandingStillGivesZeroLengthBars) {
    clock().reading = 0;
    // The reading never moves, so the frame and A both have zero duration.
    profiler->newFrame();
    { FunctionTimeProfiler scope(str("A"), str("K")); }
    profiler->newFrame();
    profiler->setShowResults(true);
    draw();
    // The frame, A and the three markers; no bar is dropped for having zero length.
    ASSERT_EQ(collector().lines.size(), 5u);
    EXPECT_EQ(collector().lines[0].vector.x, 0.0f);
    EXPECT_EQ(collector().lines[1].vector.x, 0.0f);
    // A is the second bar row: 0.1 + 0.008 = 0.108.
    EXPECT_NEAR(collector().lines[1].tail.y, 0.108f, 1e-6f);
}

}  // namespace
