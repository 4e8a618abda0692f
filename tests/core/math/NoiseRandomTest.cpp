/*
 * Checks the Perlin noise code and the random helpers against fixed expected values. For noise it
 * covers the shared permutation table, reference outputs, zeros on integer points, repetition
 * every 256 units, non-finite input and the fade, lerp and gradient helpers. For random numbers it
 * covers the fixed 15-bit sequence and the floats built from it. The RandomNumbers fixture reseeds
 * before and after each test, so results do not depend on test order. Request-handle tickets are
 * checked in a fresh child process for the first value and across four threads for uniqueness.
 */
#include "core/math/PerlinNoise.h"
#include "core/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

// ---------------------------------------------------------------- noise

TEST(PerlinNoise, TableIsTheReferencePermutationTwice) {
    PerlinNoise noise;
    // permutations is static, so every PerlinNoise instance reads this one table; an instance is
    // constructed before it is read.
    const int32_t* p = PerlinNoise::permutations;
    const int32_t start[6] = {151, 160, 137, 91, 90, 15};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(p[n], start[n]);
    EXPECT_EQ(p[255], 180);

    // Sorting the lower 256 entries and matching them to 0..255 proves each value appears exactly
    // once, and the upper half must repeat the lower half entry for entry.
    std::vector<int32_t> firstHalf(p, p + 256);
    std::sort(firstHalf.begin(), firstHalf.end());
    for (int n = 0; n < 256; ++n) {
        ASSERT_EQ(firstHalf[n], n);
        ASSERT_EQ(p[n + 256], p[n]);
    }

    // A later construction does not refill: a changed entry stays.
    const int32_t saved = PerlinNoise::permutations[3];
    // The table is shared by every later test in the process, so the entry is put back after the
    // check.
    PerlinNoise::permutations[3] = 7;
    PerlinNoise again;
    EXPECT_EQ(PerlinNoise::permutations[3], 7);
    PerlinNoise::permutations[3] = saved;
}

TEST(PerlinNoise, MatchesTheReferenceValues) {
    PerlinNoise noise;
    // Values of the reference algorithm, computed in double precision.
    struct Case {
        float x, y, z;
        double expected;
    };
    // The expected values depend only on x, y and z, yet w is 123, so the fourth component must
    // not change the result; 2e-6 absorbs float rounding against the double reference.
    const Case cases[] = {
        {3.14f, 42.0f, 7.0f, 0.13691995878400012},
        {0.5f, 0.5f, 0.5f, -0.25},
        {1.25f, -2.75f, 3.5f, 0.12009716033935547},
        {-0.3f, 0.7f, 12.9f, -0.290895336276249},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(noise.generateNoise(Vec4(c.x, c.y, c.z, 123)), c.expected, 2e-6) << c.x << " " << c.y << " " << c.z;
}

TEST(PerlinNoise, ZeroOnLatticePointsAndPeriodic) {
    PerlinNoise noise;
    // Integer inputs must give exactly 0, including negative coordinates and coordinates at and
    // past 255.
    for (const Vec4& point : {Vec4(0, 0, 0), Vec4(1, 2, 3), Vec4(-7, 300, -1000), Vec4(255, 256, 257)})
        EXPECT_EQ(noise.generateNoise(point), 0.0f) << point;

    float lowest = 0, highest = 0;
    for (int n = 0; n < 2000; ++n) {
        const Vec4 p(n * 0.137f - 40, n * 0.071f - 60, n * 0.0113f, 0);
        const float value = noise.generateNoise(p);
        // A shift of +256 in x or -256 in y must give the same value; 1e-4 allows for the rounding
        // of the larger coordinates.
        EXPECT_NEAR(noise.generateNoise(Vec4(p.x + 256, p.y, p.z)), value, 1e-4f) << p;
        EXPECT_NEAR(noise.generateNoise(Vec4(p.x, p.y - 256, p.z)), value, 1e-4f) << p;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    // The samples must reach past ±0.3 yet stay inside ±1.1.
    EXPECT_GT(highest, 0.3f);
    EXPECT_LT(lowest, -0.3f);
    EXPECT_LE(highest, 1.1f);
    EXPECT_GE(lowest, -1.1f);
}

TEST(PerlinNoise, HugeAndNonFiniteCoordinatesAreSafe) {
    PerlinNoise noise;
    // Each of these floats is above 2^24, where a float has no fractional part, so each is an
    // integer point and must give exactly 0.
    EXPECT_EQ(noise.generateNoise(Vec4(3e9f, -5e12f, 1e30f)), 0.0f);
    EXPECT_TRUE(std::isnan(noise.generateNoise(Vec4(NAN, 0.5f, 0.5f))));
    EXPECT_TRUE(std::isnan(noise.generateNoise(Vec4(INFINITY, 0.5f, 0.5f))));
}

TEST(PerlinNoise, HelpersFollowTheImprovedNoiseFormulas) {
    EXPECT_EQ(PerlinNoise::fade(0), 0.0f);
    EXPECT_EQ(PerlinNoise::fade(1), 1.0f);
    // fade(0.25) = 6·0.25^5 − 15·0.25^4 + 10·0.25^3 = 0.005859375 − 0.05859375 + 0.15625 =
    // 0.103515625; lerp(0.25, 2, 6) = 2 + 0.25·4 = 3.
    EXPECT_FLOAT_EQ(PerlinNoise::fade(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(PerlinNoise::fade(0.25f), 0.103515625f);
    EXPECT_FLOAT_EQ(PerlinNoise::lerp(0.25f, 2, 6), 3.0f);

    // The sixteen hashes: the twelve edge directions, four used twice.
    const float x = 1, y = 10, z = 100;
    // With 1, 10 and 100, every signed sum of two axes is a different number, so a wrong axis or
    // sign shows up.
    const std::array<float, 16> expected = {x + y, -x + y, x - y, -x - y, x + z, -x + z, x - z, -x - z,
                                            y + z, -y + z, y - z, -y - z, y + x, -y + z, y - x, -y - z};
    for (int h = 0; h < 16; ++h) {
        EXPECT_EQ(PerlinNoise::gradient(h, x, y, z), expected[h]) << h;
        // h + 112 gives the same results, so only the low four bits of the hash choose the
        // direction.
        EXPECT_EQ(PerlinNoise::gradient(h + 16 * 7, x, y, z), expected[h]) << h;
    }
}

// ---------------------------------------------------------------- random

namespace {
class RandomNumbers : public ::testing::Test {
protected:
    // Reseeding in both places gives every test the default sequence and leaves that state for
    // tests outside this fixture.
    void SetUp() override { seedRand15(kRand15DefaultSeed); }
    void TearDown() override { seedRand15(kRand15DefaultSeed); }
};
}  // namespace

TEST_F(RandomNumbers, SequenceIsFixedAndReseedable) {
    // The same sequence on every machine and every run.
    const int32_t first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int32_t expected : first)
        EXPECT_EQ(rand15(), expected);

    seedRand15(kRand15DefaultSeed);
    EXPECT_EQ(rand15(), 41);

    // Any seed must also replay: the same two draws follow each reseed.
    seedRand15(12345);
    const int32_t a = rand15(), b = rand15();
    seedRand15(12345);
    EXPECT_EQ(rand15(), a);
    EXPECT_EQ(rand15(), b);
}

TEST_F(RandomNumbers, DrawsCoverExactlyFifteenBits) {
    int32_t lowest = kRand15Max, highest = 0;
    float highestFrand = 0;
    // At 300000 draws over 32768 values, both ends 0 and kRand15Max are expected to appear.
    for (int n = 0; n < 300000; ++n) {
        const int32_t r = rand15();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        highestFrand = std::max(highestFrand, frand());
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, kRand15Max);
    EXPECT_LT(highestFrand, 1.0f);
    // The largest draw divided by 32768 is 32767/32768, below 1, so frand stays in [0, 1).
    EXPECT_EQ(static_cast<float>(kRand15Max) / 32768.0f, 32767.0f / 32768.0f);
}

TEST_F(RandomNumbers, FloatsAreFormedFromTheDraws) {
    seedRand15(99);
    const float r1 = static_cast<float>(rand15());
    const float r2 = static_cast<float>(rand15());
    const float r3 = static_cast<float>(rand15());
    const float r4 = static_cast<float>(rand15());

    seedRand15(99);
    // Exact equality needs the same operations in the same order: randomFloat(-2, 6) scales the
    // draw by the width 8 and 1/32768, then adds the low end.
    EXPECT_EQ(frand(), r1 / 32768.0f);
    EXPECT_EQ(randomFloat(-2.0f, 6.0f), r2 * 8.0f * (1.0f / 32768.0f) - 2.0f);
    // Two draws, the first one counted positive.
    EXPECT_EQ(randomBinormal(), r3 / 32767.0f - r4 / 32767.0f);

    for (int n = 0; n < 1000; ++n) {
        // A zero width always gives the low end, and the range is half-open because a draw never
        // reaches 32768.
        EXPECT_EQ(randomFloat(5, 5), 5.0f);
        const float f = randomFloat(-3, 7);
        EXPECT_GE(f, -3.0f);
        EXPECT_LT(f, 7.0f);
        const float b = randomBinormal();
        EXPECT_GE(b, -1.0f);
        EXPECT_LE(b, 1.0f);
    }
}

TEST_F(RandomNumbers, BinormalCentresOnZero) {
    double sum = 0;
    int nearZero = 0, nearEdge = 0;
    const int count = 100000;
    for (int n = 0; n < count; ++n) {
        const float b = randomBinormal();
        sum += b;
        nearZero += std::fabs(b) < 0.1f;
        nearEdge += std::fabs(b) > 0.9f;
    }
    EXPECT_NEAR(sum / count, 0.0, 0.01);
    // Triangular: about 19% of draws within 0.1 of zero, 1% beyond 0.9.
    EXPECT_NEAR(nearZero / double(count), 0.19, 0.01);
    EXPECT_NEAR(nearEdge / double(count), 0.01, 0.003);
}

TEST(RequestHandles, FirstTicketOfARunIsOne) {
    // The threadsafe style runs the statement in a freshly started copy of
    // this program, so no earlier test has drawn a ticket there.
    const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
    // The previous style is put back afterwards, so later death tests run as before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const RequestHandle first = getNextRequestHandle();
            const RequestHandle second = getNextRequestHandle();
            std::exit(first == 1 && second == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, previousStyle);
}

TEST(RequestHandles, TicketsAreUniqueAcrossThreads) {
    constexpr int kThreads = 4, kEach = 20000;
    std::vector<std::vector<RequestHandle>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own drawn[t], so the result vectors need no lock.
        threads.emplace_back([&drawn, t] {
            for (int n = 0; n < kEach; ++n)
                drawn[t].push_back(getNextRequestHandle());
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::set<RequestHandle> all;
    for (const auto& list : drawn) {
        // Each thread must see rising tickets, and the set must hold all 80000 as distinct values,
        // none equal to kNoRequest.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    EXPECT_EQ(all.count(kNoRequest), 0u);
    const RequestHandle next = getNextRequestHandle();
    // A draw made after all threads joined must exceed every ticket handed out before it.
    EXPECT_GT(next, *all.rbegin());
}
