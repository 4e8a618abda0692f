#include "physics/bodies/StepPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(StepPlanTest, AFrameIsTakenInEqualStepsOfAtMostASixtiethAndAtMostASecondOfThem) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double frameTime;
        int count;
        double simulated;
    };
    const Case cases[] = {
        {1.0 / 60.0, 1, 1.0 / 60.0},        // a frame of 1/60 s is the one step of old
        {1000.0 / 60000.0, 1, 1.0 / 60.0},  // as the fixed-step clock measures it
        {68.0 / 4096.0, 1, 68.0 / 4096.0},  // a little less
        {1.0 / 60.0 + 1e-6, 2, 1.0 / 60.0 + 1e-6},
        {1.0 / 30.0, 2, 1.0 / 30.0},
        {0.235, 15, 0.235},
        {1.0, 60, 1.0},
        {5.0, 60, 1.0},  // a stall of five seconds simulates one
        {0.0, 1, 0.0},   // no time is one step of none
    };
    for (const Case& c : cases) {
        const StepPlan plan = StepPlan::forFrame(c.frameTime);
        EXPECT_EQ(plan.count, c.count) << c.frameTime;
        EXPECT_EQ(plan.simulated, c.simulated) << c.frameTime;
        EXPECT_EQ(plan.step, c.simulated / c.count) << c.frameTime;
    }
    EXPECT_EQ(StepPlan::forFrame(1.0 / 60.0).step, 1.0 / 60.0);
    // A frame that is negative or no finite number is no step at all.
    for (const double bad : {-0.25, -1e9, inf, -inf, nan}) {
        EXPECT_FALSE(StepPlan::steppable(bad)) << bad;
        const StepPlan plan = StepPlan::forFrame(bad, 5.0f, 5.0f);
        EXPECT_EQ(plan.count, 0) << bad;
        EXPECT_EQ(plan.step, 0.0) << bad;
        EXPECT_EQ(plan.simulated, 0.0) << bad;
    }
    EXPECT_TRUE(StepPlan::steppable(0.0));
    EXPECT_TRUE(StepPlan::steppable(1e300));
}

TEST(StepPlanTest, AFastBodyTakesStepsShortEnoughToKeepItsWayUnderAThirdOfAUnit) {
    struct Case {
        float speed, push;
        double frameTime;
        int count;
    };
    const Case cases[] = {
        // The player's sprint along a diagonal: 17.5 units a second, pushed
        // by 28.6, covers 0.29 in 1/60 s: one step.
        {17.52f, 28.58f, 1.0 / 60.0, 1},
        // A frame of 1/60 s is one step up to about 21 units a second.
        {20.9f, 0.0f, 1.0 / 60.0, 1},
        {21.1f, 0.0f, 1.0 / 60.0, 2},
        {30.0f, 0.0f, 1.0 / 60.0, 2},    // 0.5 in a frame of 1/60 s
        {0.0f, 1200.0f, 1.0 / 60.0, 1},  // 0.33
        {15.0f, 24.5f, 0.25, 16},        // (15 + 6.125) * 0.25 = 5.28 units
        {1e12f, 0.0f, 1.0 / 60.0, 60},
        {std::numeric_limits<float>::infinity(), 0.0f, 1.0 / 60.0, 60},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0 / 60.0, 1},
    };
    for (const Case& c : cases) {
        const StepPlan plan = StepPlan::forFrame(c.frameTime, c.speed, c.push);
        EXPECT_EQ(plan.count, c.count) << c.speed << " " << c.push << " " << c.frameTime;
        EXPECT_EQ(plan.simulated, c.frameTime);
        if (std::isfinite(c.speed) && c.count < StepPlan::kMostSteps) {
            EXPECT_LE((c.speed + c.push * c.frameTime) * plan.step, StepPlan::kLongestTravel + 1e-6);
        }
    }
}

}  // namespace
