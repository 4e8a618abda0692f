#pragma once

#include "core/math/Vector.h"

#include <cstdint>

// Ken Perlin's improved 3-D gradient noise. All instances share one
// permutation table, filled by the first construction.
class PerlinNoise {
public:
    // Entries 0..255 are the reference permutation of 0..255, entries
    // 256..511 repeat them, so lookups of up to 511 need no wrapping.
    static int32_t permutations[512];

    PerlinNoise();

    // Fills permutations once; later calls change nothing.
    static void genPermutations();

    // Noise at (position.x, position.y, position.z), roughly in [-1, 1];
    // w is ignored. Zero at every point with integer coordinates, and
    // periodic with period 256 along each axis.
    float generateNoise(Vec4 position) const;

    // 6t^5 - 15t^4 + 10t^3.
    static float fade(float t);
    // a + t * (b - a).
    static float lerp(float t, float a, float b);
    // The dot product of (x, y, z) with one of the twelve cube-edge
    // directions chosen by the low four bits of hashVal.
    static float gradient(int hashVal, float x, float y, float z);

private:
    static bool permutationsFilled;
};
