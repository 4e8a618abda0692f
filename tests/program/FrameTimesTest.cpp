// The frame lengths of a scripted run: the list that KIVRA_FRAME_TIMES
// gives, and the fixed-step clock that plays them.

#include "support/LogCapture.h"

#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "core/object/ObjectMap.h"
#include "core/time/SteppedTimeSource.h"
#include "program/FrameTimes.h"
#include "reflection/runtime/IReflectedThing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Items read as frame:seconds or first-last:seconds, and frames not listed give 0. Where items
// overlap the later one wins: 10 to 20 run at 0.25 except 15, set afterwards to 0.5, while 100
// gets 1.
TEST(FrameTimesTest, ListedFramesLastTheirSecondsAndTheLaterItemHolds) {
    FrameTimes times;
    std::string error;
    ASSERT_TRUE(times.parse("100:1,10-20:0.25,15:0.5", error)) << error;
    EXPECT_EQ(times.secondsOf(9), 0.0);
    EXPECT_EQ(times.secondsOf(10), 0.25);
    EXPECT_EQ(times.secondsOf(14), 0.25);
    EXPECT_EQ(times.secondsOf(15), 0.5);
    EXPECT_EQ(times.secondsOf(20), 0.25);
    EXPECT_EQ(times.secondsOf(21), 0.0);
    EXPECT_EQ(times.secondsOf(100), 1.0);
    EXPECT_EQ(times.secondsOf(101), 0.0);
    // 60 seconds is accepted here, while the cases below refuse 61.
    ASSERT_TRUE(times.parse("7:60", error));
    EXPECT_EQ(times.secondsOf(7), 60.0);
    EXPECT_EQ(times.secondsOf(100), 0.0) << "a new text replaces the old list";
}

TEST(FrameTimesTest, AnItemThatCannotBeReadRefusesTheWholeText) {
    struct Case {
        const char* text;
        const char* named;  // what the error quotes
    };
    // Each case follows a valid "5:1", yet the whole parse fails and quotes the bad item. The list
    // then ends empty, dropping even the earlier "10:2". The cases cover empty text, a missing
    // length, a trailing comma, zero or negative frames, a reversed range, a leading space, and
    // lengths that are zero, negative, not finite, above 60, too large to hold, or followed by a
    // suffix.
    const Case cases[] = {
        {"", "\"\""},
        {"10", "\"10\""},
        {"10:0.25,", "\"\""},
        {"x:1", "\"x:1\""},
        {"0:1", "\"0:1\""},
        {"-5:1", "\"-5:1\""},
        {"10-:1", "\"10-:1\""},
        {"20-10:1", "\"20-10:1\""},
        {" 10:1", "\" 10:1\""},
        {"10:", "\"10:\""},
        {"10:0", "\"10:0\""},
        {"10:-1", "\"10:-1\""},
        {"10:nan", "\"10:nan\""},
        {"10:inf", "\"10:inf\""},
        {"10:61", "\"10:61\""},
        {"10:1e400", "\"10:1e400\""},
        {"10:1s", "\"10:1s\""},
    };
    for (const Case& c : cases) {
        FrameTimes times;
        std::string error;
        ASSERT_TRUE(times.parse("10:2", error));
        EXPECT_FALSE(times.parse(std::string("5:1,") + c.text, error)) << c.text;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.text << ": " << error;
        EXPECT_TRUE(times.empty()) << c.text;
        EXPECT_EQ(times.secondsOf(5), 0.0) << c.text;
    }
}

TEST(FrameTimesTest, TheEnvironmentsListIsReportedWhenItCannotBeRead) {
    // The variable is saved here and restored at the end, so other tests see the environment
    // unchanged.
    const char* before = std::getenv("KIVRA_FRAME_TIMES");
    const std::string kept = before ? before : "";
    LogCapture log;
    unsetenv("KIVRA_FRAME_TIMES");
    // An unset variable gives null without an error log. A valid list gives a list, and an invalid
    // one gives null and one error naming the bad item.
    EXPECT_EQ(FrameTimes::fromEnvironment(), nullptr);
    setenv("KIVRA_FRAME_TIMES", "3-4:0.25", 1);
    const auto times = FrameTimes::fromEnvironment();
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->secondsOf(4), 0.25);
    EXPECT_EQ(log.count("KIVRA_FRAME_TIMES", Logger_::I_ERROR), 0u);
    setenv("KIVRA_FRAME_TIMES", "3-4:0.25,5:zero", 1);
    EXPECT_EQ(FrameTimes::fromEnvironment(), nullptr);
    EXPECT_EQ(log.count("\"5:zero\"", Logger_::I_ERROR), 1u);
    if (before)
        setenv("KIVRA_FRAME_TIMES", kept.c_str(), 1);
    else
        unsetenv("KIVRA_FRAME_TIMES");
}

TEST(FrameTimesTest, TheSteppedClockAdvancesByTheLengthSetForItsFrames) {
    // The clock is built through a handle and is murdered and cremated at the end, so the object
    // does not outlive the test.
    Handle<SteppedTimeSource> made = construct<SteppedTimeSource>(defaultAllocationCategory);
    SteppedTimeSource* source = made.lookup().get();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->newFrame(), SteppedTimeSource::kFrameTicks);
    source->setFrameTicks(SteppedTimeSource::tickRate / 4);
    EXPECT_EQ(source->newFrame(), SteppedTimeSource::tickRate / 4);
    EXPECT_EQ(source->newFrame(), SteppedTimeSource::tickRate / 4);
    source->setFrameTicks(0);
    // A length of zero ticks is raised to one tick.
    EXPECT_EQ(source->newFrame(), 1) << "a frame takes a tick at least";
    source->setFrameTicks(SteppedTimeSource::kFrameTicks);
    EXPECT_EQ(source->newFrame(), SteppedTimeSource::kFrameTicks);
    // The clock reads the sum of every frame so far: kFrameTicks, plus tickRate/4 twice, plus 1,
    // plus kFrameTicks.
    EXPECT_EQ(source->now(), 2 * SteppedTimeSource::kFrameTicks + SteppedTimeSource::tickRate / 2 + 1);
    source->murder();
    cremateDeadObjects();
}

}  // namespace
