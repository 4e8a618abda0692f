// Time keeping: the scaled clocks, the two tick sources and the time system
// that owns the current source.

#include "support/ObjectTestSupport.h"

#include "core/memory/Allocators.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "core/time/BSTimeSource.h"
#include "core/time/QPCTimeSource.h"
#include "core/time/SteppedTimeSource.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSource.h"
#include "core/time/TimeSystem.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using objtest::LogCapture;

template <class T>
Handle<T> timeTestObject() {
    return construct<T>(defaultAllocationCategory);
}

template <class T>
T& deref(const Handle<T>& h) {
    return *h.lookup();
}

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = std::make_unique<LogCapture>();
        // Bootstrapping here gives each test a fresh set of systems; the assertion stops the test
        // before any system lookup if bootstrap left no instance.
        SystemSystem::bootstrap();
        ASSERT_NE(SystemSystem::getInstance(), nullptr);
    }
    void TearDown() override {
        // Objects the test built are killed before the systems shut down; the lookup check skips
        // handles whose object is already gone, such as the source that
        // ALostSourceIsRebuiltInsteadOfUsed kills itself.
        for (Handle<Object> h : owned)
            if (Object* obj = h.lookup().get())
                obj->murder();
        SystemSystem::shutdown();
        // The capture is dropped only after shutdown, so anything logged while the systems close
        // still lands in it.
        log.reset();
    }

    // A clock or source that the test owns (not parented to a system).
    template <class T>
    Handle<T> own() {
        Handle<T> h = timeTestObject<T>();
        // Stored as a plain Object handle so TearDown can kill every kind of owned object the same
        // way.
        owned.push_back(unchecked_handle_cast<Object>(h));
        return h;
    }

    // The time system running on a deterministic source.
    TimeSystem& deterministicTime() {
        TimeSystem& ts = *getSystemDeref<TimeSystem>();
        // The fixture owns this BSTimeSource; later tests rely on its fixed 4096 ticks a second
        // and its 68-tick frames, as TheDeterministicSourceGivesExactFrames checks.
        ts.setSource(own<TimeSource>(BSTimeSource::staticType));
        return ts;
    }

    template <class T>
    Handle<T> own(const IReflectedThing* type) {
        // Built through the reflected record, so a concrete class can be chosen at run time; the
        // checked cast then yields the typed handle the caller asked for.
        Handle<Object> h = type->construct(defaultAllocationCategory);
        owned.push_back(h);
        return checked_handle_cast<T>(h);
    }

    // Every object built through own, killed in TearDown.
    std::vector<Handle<Object>> owned;
    // Captures log lines for the whole test; tests search it with contains or count, or walk its
    // lines directly.
    std::unique_ptr<LogCapture> log;
};

// ---- clocks ------------------------------------------------------------------------

TEST_F(TimeTest, AClockScalesItsParentsTicks) {
    deterministicTime();
    TimeKeeper& clock = deref(own<TimeKeeper>());
    EXPECT_EQ(clock.getValue(), 0);
    EXPECT_EQ(clock.getFrameTime(), 0);
    EXPECT_EQ(clock.getFrameTimeSeconds(), 0.0);
    // From a fresh clock, 1000 wall ticks advance it by exactly 1000, so the starting scaling runs
    // at the parent's pace.
    clock.newFrame(1000);
    EXPECT_EQ(clock.getValue(), 1000);
    EXPECT_EQ(clock.getFrameTime(), 1000);

    clock.reset(0);
    // A scaling (m, s) multiplies each frame's ticks by m and then shifts right by s, so (3, 1)
    // runs at one and a half times the parent's pace.
    clock.setScaling(3, 1);
    clock.newFrame(5);
    EXPECT_EQ(clock.getFrameTime(), 7);  // (3 * 5) >> 1
    clock.newFrame(5);
    // The value accumulates frame times: 7 + 7 = 14.
    EXPECT_EQ(clock.getValue(), 14);
    EXPECT_EQ(clock.getWallTimeValue(), 9);  // (14 << 1) / 3
    // The wall frame time inverts the last frame: (7 << 1) / 3 = 14 / 3, truncated to 4.
    EXPECT_EQ(clock.getWallTimeFrameTime(), 4);
    // -15 >> 1 gives -8, not -7.
    clock.newFrame(-5);
    EXPECT_EQ(clock.getFrameTime(), -8);  // the shift rounds toward negative infinity

    clock.setScaling(1, 0);
    clock.newFrame(5000);
    // reset sets both the value and the frame time to its argument, which is also why reset(0)
    // above cleared the 1000-tick frame.
    clock.reset(100);
    EXPECT_EQ(clock.getValue(), 100);
    EXPECT_EQ(clock.getFrameTime(), 100);
}

TEST_F(TimeTest, ClockArithmeticStaysDefinedAtTheEdges) {
    deterministicTime();
    const TimerTicks maxTicks = std::numeric_limits<TimerTicks>::max();
    const TimerTicks minTicks = std::numeric_limits<TimerTicks>::min();
    struct Case {
        const char* label;
        TimerTicks multiplier;
        int shift;
        TimerTicks wall;
        TimerTicks frameTime;      // after one newFrame(wall) from 0
        TimerTicks wallFrameTime;  // getWallTimeFrameTime() then
    };
    // Shifts of 64 or more act as a full arithmetic shift: positive products become 0 and negative
    // ones become -1. Negating the least count has no 64-bit result, so that advance is refused
    // like the doubled maximum.
    const Case cases[] = {
        {"frozen", 0, 0, 12345, 0, 0},
        {"shift 64, positive", 1, 64, 5, 0, 0},
        {"shift 64, negative", 1, 64, -5, -1, 0},
        {"shift 200", 7, 200, 99, 0, 0},
        {"negative shift counts as 0", 2, -3, 10, 20, 10},
        // An advance beyond 64 bits is refused: the clock stands still.
        {"a product beyond 64 bits", 2, 0, maxTicks, 0, 0},
        {"-1 times the least count", -1, 0, minTicks, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TimeKeeper& clock = deref(own<TimeKeeper>());
        clock.setScaling(c.multiplier, c.shift);
        clock.newFrame(c.wall);
        EXPECT_EQ(clock.getFrameTime(), c.frameTime);
        EXPECT_EQ(clock.getValue(), c.frameTime);
        EXPECT_EQ(clock.getWallTimeFrameTime(), c.wallFrameTime);
    }
    // Only the negative-shift row is expected to report; it logs text containing "negative shift".
    EXPECT_TRUE(log->contains("negative shift"));

    // The value wraps instead of overflowing.
    TimeKeeper& clock = deref(own<TimeKeeper>());
    clock.newFrame(maxTicks);
    clock.newFrame(1);
    // maxTicks + 1 wraps around to minTicks.
    EXPECT_EQ(clock.getValue(), minTicks);

    // The one quotient that can overflow wraps.
    TimeKeeper& backwards = deref(own<TimeKeeper>());
    backwards.setScaling(-1, 0);
    backwards.newFrame(maxTicks);
    // The two frames give -maxTicks, which is minTicks + 1, and then -1, so the total is minTicks.
    // Dividing that value back by -1 is the quotient that has no 64-bit result.
    backwards.newFrame(1);
    EXPECT_EQ(backwards.getValue(), minTicks);
    EXPECT_EQ(backwards.getWallTimeValue(), minTicks);
}

TEST_F(TimeTest, AScalingOrAFrameWhoseAdvanceOverflowsIsRefusedAndTheClockKeepsItsOwn) {
    deterministicTime();  // 4096 ticks a second: a day is 353,894,400
    constexpr TimerTicks kHuge = TimerTicks(1) << 62;
    struct Case {
        const char* label;
        TimerTicks multiplier;
        int shift;
        TimerTicks frameTime;  // of a frame of 68 ticks afterwards
    };
    // Refused rows keep the earlier (3, 1), so 68 ticks become (3 * 68) >> 1 = 102. The labels
    // place the limit between 2^34 and 2^35: a day of 353,894,400 ticks times 2^35 is about
    // 1.2e19, beyond the 64-bit maximum of about 9.2e18.
    const Case cases[] = {
        // Kept: the clock's own (3, 1) scales 68 ticks to 102.
        {"2^62, the 64-bit product wrapped to a frame of -4.6e9 s", kHuge, 0, 102},
        {"-2^62", -kHuge, 0, 102},
        {"the largest multiplier", std::numeric_limits<TimerTicks>::max(), 0, 102},
        {"the least multiplier", std::numeric_limits<TimerTicks>::min(), 1, 102},
        {"2^35, a day is 1.2e19 ticks", TimerTicks(1) << 35, 0, 102},
        // Taken: the product is exact before the shift, which brings it back.
        {"2^62 shifted by 40", kHuge, 40, TimerTicks(68) << 22},
        {"2^62 shifted by 62, the parent's pace", kHuge, 62, 68},
        {"2^34, a day is 6.1e18 ticks", TimerTicks(1) << 34, 0, TimerTicks(68) << 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TimeKeeper& clock = deref(own<TimeKeeper>());
        clock.setScaling(3, 1);
        // A capture scoped to this row, so the counts below see only this setScaling call.
        LogCapture log;
        clock.setScaling(c.multiplier, c.shift);
        // A row counts as refused when its frame time is 102, so no accepted row may be given that
        // value.
        const bool refused = c.frameTime == 102;
        EXPECT_EQ(log.count("refused", Logger_::I_ERROR), refused ? 1u : 0u);
        EXPECT_EQ(log.count("The clock keeps its scaling (3, 1).", Logger_::I_ERROR), refused ? 1u : 0u);
        clock.newFrame(68);
        EXPECT_EQ(clock.getFrameTime(), c.frameTime);
        EXPECT_EQ(clock.getValue(), c.frameTime);
    }

    // Through the clock's records, as a script sets it.
    Handle<Object> scripted = own<Object>(TimeKeeper::staticType);
    {
        LogCapture log;
        // The scripted call still succeeds: the refusal shows only in the error log, not in the
        // returned code.
        EXPECT_TRUE(TimeKeeper::staticType->getMember("setScaling"_s)->call(scripted, kHuge, 0).code.succeeded());
        EXPECT_EQ(log.count("TimeKeeper::setScaling(4611686018427387904, 0) refused", Logger_::I_ERROR), 1u);
    }
    TimeKeeper& fromScript = *checked_handle_cast<TimeKeeper>(scripted).lookup();
    fromScript.newFrame(68);
    // The refused scaling left the starting pace, so 68 ticks stay 68.
    EXPECT_EQ(fromScript.getFrameTime(), 68);

    // A frame longer than any accepted scaling was made for: refused, once
    // until a frame fits again, and the clock stands still meanwhile.
    TimeKeeper& clock = deref(own<TimeKeeper>());
    clock.setScaling(TimerTicks(1) << 34, 0);
    clock.newFrame(68);
    const TimerTicks before = clock.getValue();
    {
        LogCapture log;
        // 2^40 ticks times 2^34 needs 74 bits, so the frame is refused and the clock does not
        // move.
        clock.newFrame(TimerTicks(1) << 40);
        // A second oversized frame in a row is refused silently; only the first is reported.
        clock.newFrame(-(TimerTicks(1) << 40));
        EXPECT_EQ(clock.getFrameTime(), 0);
        EXPECT_EQ(clock.getFrameTimeSeconds(), 0.0);
        EXPECT_EQ(clock.getValue(), before);
        EXPECT_EQ(log.count("TimeKeeper::newFrame(1099511627776) refused", Logger_::I_ERROR), 1u);
        EXPECT_EQ(log.count("refused"), 1u);
        // A frame that fits re-arms the report, so the next oversized frame logs again.
        clock.newFrame(68);
        clock.newFrame(TimerTicks(1) << 40);
        EXPECT_EQ(log.count("refused"), 2u);
    }
    // Of the frames since `before`, only the one of 68 at the multiplier 2^34 was taken.
    EXPECT_EQ(clock.getValue(), before + (TimerTicks(68) << 34));
}

// ---- sources and the time system ---------------------------------------------------

TEST_F(TimeTest, TheDeterministicSourceGivesExactFrames) {
    TimeSystem& ts = deterministicTime();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(ts.newFrame(), 68);
    // Its reading stays at 0 however many frames pass.
    EXPECT_EQ(ts.now(), 0);
    EXPECT_EQ(ts.getTicksPerSecondCache(), 4096);
    EXPECT_EQ(ts.toSeconds(4096), 1.0);
    // 1.5 * 4096 = 6144.
    EXPECT_EQ(ts.toTicks(1.5), 6144);
    EXPECT_EQ(ts.toTicks(-0.0001), 0);  // truncation toward zero

    TimeKeeper& clock = deref(own<TimeKeeper>());
    clock.newFrame(ts.newFrame());
    // 68 / 4096 = 0.0166015625, exact in binary, so an exact comparison holds.
    EXPECT_EQ(clock.getFrameTimeSeconds(), 0.0166015625);

    // Out-of-range and NaN seconds saturate instead of being undefined.
    EXPECT_EQ(ts.toTicks(1e300), std::numeric_limits<TimerTicks>::max());
    EXPECT_EQ(ts.toTicks(-1e300), std::numeric_limits<TimerTicks>::min());
    EXPECT_EQ(ts.toTicks(std::nan("")), 0);
}

// A wait measured on the reading (the logo screen's) passes after a fixed
// number of frames, and every frame is exactly 1/60 s.
TEST_F(TimeTest, TheSteppedSourceCountsItsFramesAsItsClock) {
    TimeSystem& ts = *getSystemDeref<TimeSystem>();
    ts.setSource(own<TimeSource>(SteppedTimeSource::staticType));
    // The stepped source's reading advances one step per frame. Reaching the stop point takes 120
    // frames of 1/60 s, and because the loop condition uses <=, one more frame runs, giving 121.
    // The cap of 1000 ends the loop if the reading never moves.
    const TimerTicks stop = ts.now() + ts.toTicks(2.0);
    int frames = 0;
    while (ts.now() <= stop && frames < 1000) {
        ts.newFrame();
        ++frames;
    }
    EXPECT_EQ(frames, 121);
    // A tolerance comparison, because 1/60 s is not an exact number of ticks.
    EXPECT_DOUBLE_EQ(ts.toSeconds(ts.newFrame()), 1.0 / 60.0);
}

TEST_F(TimeTest, TheDefaultSourceIsTheMonotonicCounterMadeOnce) {
    TimeSystem& ts = *getSystemDeref<TimeSystem>();
    // No source exists until first use; checkTPS then builds a QPCTimeSource parented to the time
    // system, counting 1e9 ticks a second.
    EXPECT_FALSE(ts.getSource().isValid());
    ts.checkTPS();
    Handle<TimeSource> source = ts.getSource();
    ASSERT_TRUE(source.lookup());
    EXPECT_EQ(source.lookup()->getType().get(), QPCTimeSource::staticType);
    EXPECT_EQ(source.lookup()->getParent().getId(), ts.getHandle().getId());
    EXPECT_EQ(ts.getTicksPerSecondCache(), 1000000000);

    // Scripts set the source but cannot read it.
    EXPECT_EQ(ts.getPropertyValue("source"_s).code.getCode(), ErrorCode::PROPERTY_NOT_READABLE);

    // A second checkTPS must reuse the source: same id and no new objects in the map.
    size_t objects = ObjectMap().getObjectCount();
    ts.checkTPS();
    EXPECT_EQ(ts.getSource().getId(), source.getId());
    EXPECT_EQ(ObjectMap().getObjectCount(), objects);

    // Real time passes between frames and readings.
    TimerTicks before = ts.now();
    TimerTicks first = ts.newFrame();
    TimerTicks second = ts.newFrame();
    // The first frame must show elapsed time; the second only needs to be non-negative.
    EXPECT_GT(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_GE(ts.now(), before);
}

TEST_F(TimeTest, ChangingTheSourceResetsTheCachedRate) {
    TimeSystem& ts = *getSystemDeref<TimeSystem>();
    // Before any source is set, conversion uses the default counter's rate.
    EXPECT_EQ(ts.toSeconds(1000000000), 1.0);  // the counter's nanoseconds
    ts.setSource(own<TimeSource>(BSTimeSource::staticType));
    // setSource alone replaces the cached rate; no checkTPS is needed before the next conversion.
    EXPECT_EQ(ts.toSeconds(4096), 1.0);
    EXPECT_EQ(ts.newFrame(), 68);
}

TEST_F(TimeTest, ALostSourceIsRebuiltInsteadOfUsed) {
    TimeSystem& ts = deterministicTime();
    ts.checkTPS();
    Handle<TimeSource> old = ts.getSource();
    // Killing and cremating the source leaves the time system holding a handle that no longer
    // resolves.
    old.lookup()->murder();
    cremateDeadObjects();

    // The next use builds the default source, with its own rate.
    TimerTicks elapsed = ts.newFrame();
    EXPECT_GE(elapsed, 0);
    ASSERT_TRUE(ts.getSource().lookup());
    EXPECT_NE(ts.getSource().getId(), old.getId());
    EXPECT_EQ(ts.getTicksPerSecondCache(), 1000000000);
}

// Each row sets a source by class name or record. A valid class is used silently; an unknown,
// unrelated or abstract class is reported at warning level or worse, and the default counter is
// built instead.
TEST_F(TimeTest, SourceClassesAreCheckedBeforeUse) {
    struct Case {
        const char* label;
        std::function<void(TimeSystem&)> set;
        const IReflectedThing* expected;
        const char* logged;  // null: nothing reported
    };
    const std::vector<Case> cases = {
        {"by name", [](TimeSystem& ts) { ts.setSource("BSTimeSource"_s); }, BSTimeSource::staticType, nullptr},
        {"by record", [](TimeSystem& ts) { ts.setSource(ReflectorPtr(BSTimeSource::staticType)); },
         BSTimeSource::staticType, nullptr},
        {"unknown name", [](TimeSystem& ts) { ts.setSource("SundialTimeSource"_s); }, QPCTimeSource::staticType,
         "no class named \"SundialTimeSource\""},
        {"not a time source", [](TimeSystem& ts) { ts.setSource(ReflectorPtr(TimeKeeper::staticType)); },
         QPCTimeSource::staticType, "is not a time source"},
        {"abstract source", [](TimeSystem& ts) { ts.setSource(ReflectorPtr(TimeSource::staticType)); },
         QPCTimeSource::staticType, "gave no time source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Restarting the systems gives each row a time system with no source yet.
        SystemSystem::shutdown();
        SystemSystem::bootstrap();
        // Clears lines from earlier rows and from the restart, so only this row's setSource is
        // judged.
        log->lines.clear();
        TimeSystem& ts = *getSystemDeref<TimeSystem>();
        c.set(ts);
        ts.checkTPS();
        ASSERT_TRUE(ts.getSource().lookup());
        EXPECT_EQ(ts.getSource().lookup()->getType().get(), c.expected);
        bool problemLogged = false;
        // Lower levels are more severe, so any line at or below I_WARNING counts as a problem.
        for (const LogCapture::Line& l : log->lines)
            problemLogged = problemLogged || l.level <= Logger_::I_WARNING;
        EXPECT_EQ(problemLogged, c.logged != nullptr);
        if (c.logged) {
            EXPECT_TRUE(log->contains(c.logged));
        }
    }
}

TEST_F(TimeTest, SettingASourceHandleThatIsNoSourceChangesNothing) {
    TimeSystem& ts = deterministicTime();
    Handle<TimeSource> current = ts.getSource();
    Handle<TimeKeeper> clock = own<TimeKeeper>();
    // A clock handle cast as a source is rejected and the current source kept.
    ts.setSource(unchecked_handle_cast<TimeSource>(clock));
    EXPECT_EQ(ts.getSource().getId(), current.getId());
    EXPECT_TRUE(log->contains("not a live time source"));

    // The invalid handle means "no source": the next use builds the default.
    ts.setSource(Handle<TimeSource>());
    ts.checkTPS();
    EXPECT_EQ(ts.getSource().lookup()->getType().get(), QPCTimeSource::staticType);
}

// Configuration runs before start-up: a source set by handle survives it, a
// source class set then is discarded.
Handle<Object> configuredSource;

// Configurator callback: builds a BSTimeSource and keeps its handle globally, so the test can add
// it to owned for cleanup. It returns true whatever happened.
bool setSourceByHandle(const Handle<Object>& system, String&) {
    if (TimeSystem* ts = checked_handle_cast<TimeSystem>(system).lookup().get()) {
        configuredSource = BSTimeSource::staticType->construct(defaultAllocationCategory);
        ts->setSource(checked_handle_cast<TimeSource>(configuredSource));
    }
    return true;
}

// Configurator callback that sets the source by class name; start-up is expected to drop this
// choice.
bool setSourceByName(const Handle<Object>& system, String&) {
    if (TimeSystem* ts = checked_handle_cast<TimeSystem>(system).lookup().get())
        ts->setSource("BSTimeSource"_s);
    return true;
}

TEST_F(TimeTest, StartupKeepsASourceHandleButDropsASourceClass) {
    // Installed before the first system lookup, so the new time system is configured through it;
    // the earlier configurator is kept so it can be restored.
    SystemSystem::SystemConfigurator previous = SystemSystem::setSystemConfigurator(&setSourceByHandle);
    TimeSystem& byHandle = *getSystemDeref<TimeSystem>();
    EXPECT_EQ(byHandle.newFrame(), 68);
    // The configured source was built outside own, so it is added here to be killed in TearDown.
    owned.push_back(configuredSource);

    SystemSystem::shutdown();
    SystemSystem::bootstrap();
    // Set after the restart but before the lookup, so the next time system is configured by name.
    SystemSystem::setSystemConfigurator(&setSourceByName);
    TimeSystem& byName = *getSystemDeref<TimeSystem>();
    byName.checkTPS();
    // The class set by name did not survive start-up; the default counter was built.
    EXPECT_EQ(byName.getSource().lookup()->getType().get(), QPCTimeSource::staticType);
    // Restores the earlier configurator so later tests are not configured by this one.
    SystemSystem::setSystemConfigurator(previous);
}

TEST_F(TimeTest, ScriptsCallTheConcreteSourceThroughTheBaseRecords) {
    Handle<TimeSource> source = own<TimeSource>(BSTimeSource::staticType);
    struct Case {
        const char* member;
        int64_t expected;
    };
    // Each member is found on the abstract TimeSource record yet runs BSTimeSource's own code,
    // giving its 68-tick frame, its 4096 rate and its reading of 0.
    for (const Case& c : {Case{"newFrame", 68}, Case{"ticksPerSecond", 4096}, Case{"now", 0}}) {
        SCOPED_TRACE(c.member);
        ReflectorPtr fn = TimeSource::staticType->getMember(String::fromStaticCString(c.member));
        ASSERT_TRUE(fn);
        ErrorReturn<Variant> r = fn->call(source);
        ASSERT_TRUE(r.code.succeeded());
        EXPECT_EQ(r.value.get<int64_t>().value, c.expected);
    }

    // A clock driven entirely through its records.
    Handle<Object> clock = own<Object>(TimeKeeper::staticType);
    ASSERT_TRUE(clock.lookup());
    ReflectorPtr setScaling = TimeKeeper::staticType->getMember("setScaling"_s);
    ReflectorPtr newFrame = TimeKeeper::staticType->getMember("newFrame"_s);
    ASSERT_TRUE(setScaling && newFrame);
    EXPECT_TRUE(setScaling->call(clock, int64_t(3), 1).code.succeeded());
    EXPECT_TRUE(newFrame->call(clock, int64_t(5)).code.succeeded());
    ErrorReturn<Variant> frameTime = clock.lookup()->getPropertyValue("frameTime"_s);
    ASSERT_TRUE(frameTime.code.succeeded());
    // (3 * 5) >> 1 = 7, the same result as calling the clock directly.
    EXPECT_EQ(frameTime.value.get<int64_t>().value, 7);
}

}  // namespace
