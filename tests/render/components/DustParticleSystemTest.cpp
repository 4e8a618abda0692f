// The dust cloud: 10000 points in their box, the mapping of draws to points,
// and a second load step appending.

#include "support/LevelTestSupport.h"

#include "render/components/DustParticleSystemComponent.h"

#include <gtest/gtest.h>

using namespace leveltest;

namespace {

using Dust = DustParticleSystemComponent;

// particleFromDraws takes its draws in the order z, y, x, each from 0 to 32767. Each draw d maps
// to d/32768 of its axis's span: x and z run from -5 across 10, and y from 0 across 2. So 32767
// gives -5 + 10 × 32767/32768 = 4.99969 for x and z, and 1.99994 for y.
TEST(DustParticles, DrawsMapZThenYThenX) {
    Dust::Particle lo = Dust::particleFromDraws(0, 0, 0);
    EXPECT_FLOAT_EQ(lo.position[0], -5.0f);
    EXPECT_FLOAT_EQ(lo.position[1], 0.0f);
    EXPECT_FLOAT_EQ(lo.position[2], -5.0f);
    Dust::Particle hi = Dust::particleFromDraws(32767, 32767, 32767);
    EXPECT_NEAR(hi.position[0], 4.99969f, 1e-5f);
    EXPECT_NEAR(hi.position[1], 1.99994f, 1e-5f);
    EXPECT_NEAR(hi.position[2], 4.99969f, 1e-5f);
    // The first draw lands in position[2] and the third in position[0]. y's 16384 is exactly half
    // of 32768, which gives 2 × 0.5 = 1.0.
    Dust::Particle mixed = Dust::particleFromDraws(0, 16384, 32767);  // z, y, x
    EXPECT_NEAR(mixed.position[0], 4.99969f, 1e-5f);
    EXPECT_FLOAT_EQ(mixed.position[1], 1.0f);
    EXPECT_FLOAT_EQ(mixed.position[2], -5.0f);
}

class DustParticleSystemTest : public LevelTest {};

TEST_F(DustParticleSystemTest, LoadFillsTheBoxAndAppendsOnASecondLoad) {
    Handle<Dust> dust = add<Dust>(make("Dust"), "graphics2");
    ASSERT_TRUE(dust.lookup());
    EXPECT_TRUE(get(dust)->getParticles().empty());
    get(dust)->onLoadComplete();
    const std::vector<Dust::Particle>& p = get(dust)->getParticles();
    ASSERT_EQ(p.size(), 10000u);
    // The bounds are half-open, [-5, 5) and [0, 2), which matches the largest draw stopping short
    // of the span's end. ASSERT ends the test at the first particle out of place, so a bad load
    // reports once rather than up to 10000 times.
    for (const Dust::Particle& q : p) {
        ASSERT_GE(q.position[0], -5.0f);
        ASSERT_LT(q.position[0], 5.0f);
        ASSERT_GE(q.position[1], 0.0f);
        ASSERT_LT(q.position[1], 2.0f);
        ASSERT_GE(q.position[2], -5.0f);
        ASSERT_LT(q.position[2], 5.0f);
        ASSERT_EQ(q.normal[0], 1.0f);
        ASSERT_EQ(q.normal[1], 1.0f);
        ASSERT_EQ(q.normal[2], 1.0f);
    }
    get(dust)->onLoadComplete();
    EXPECT_EQ(get(dust)->getParticles().size(), 20000u);
}

}  // namespace
