#include "game/player/SanityCurve.h"

#include <gtest/gtest.h>

namespace {

// The curve's shapes the player uses, and a few others: the pieces must meet
// without a jump at both joints, rise without a dip, and span 0..1.
struct CurveCase {
    float t1;
    float t2;
};

constexpr CurveCase kCurveCases[] = {{0.2f, 0.7f}, {0.15f, 0.8f}, {0.5f, 0.5f}, {0.05f, 0.95f}, {0.4f, 0.6f}};

}  // namespace

TEST(SanityCurveTest, PiecesJoinAndRiseFromZeroToOne) {
    constexpr float minValue = 40.0f;
    constexpr float maxValue = 80.0f;
    constexpr float eps = 1e-4f;
    for (const CurveCase& c : kCurveCases) {
        SCOPED_TRACE(testing::Message() << "t1=" << c.t1 << " t2=" << c.t2);
        const SanityCurve curve(c.t1, c.t2, minValue, maxValue);
        EXPECT_EQ(curve.at(minValue - 1.0f), 0.0f);
        EXPECT_EQ(curve.at(maxValue + 1.0f), 1.0f);
        EXPECT_NEAR(curve.at(minValue + 1e-4f), 0.0f, 1e-4f);
        EXPECT_NEAR(curve.at(maxValue - 1e-4f), 1.0f, 1e-4f);
        for (const float joint : {c.t1, c.t2}) {
            const float at = minValue + joint * (maxValue - minValue);
            EXPECT_NEAR(curve.at(at - eps), curve.at(at + eps), 1e-4f) << "jump at the joint " << joint;
        }
        float last = 0.0f;
        for (int i = 0; i <= 400; ++i) {
            const float v = curve.at(minValue + (maxValue - minValue) * float(i) / 400.0f);
            EXPECT_GE(v, last - 1e-6f) << "dips at step " << i;
            last = v;
        }
    }
}
