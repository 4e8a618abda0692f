/*
 * Computes 3-D gradient noise. generateNoise floors each coordinate to find its unit cube and
 * hashes the cube's eight corners through the shared permutation table. It takes each corner's
 * gradient dotted with the offset from that corner, then blends the eight values by trilinear
 * interpolation weighted with fade. The table is static and is filled by genPermutations from the
 * constructor, so every call through an instance reads a filled table.
 */
#include "core/math/PerlinNoise.h"

#include <cmath>

namespace {
// Ken Perlin's reference permutation of 0..255 (improved noise, 2002).
constexpr int32_t kReferencePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The cell index (floor AND 255) of an already floored coordinate. Values
// outside the int range are multiples of 256 in float, and NaN has no cell;
// both map to cell 0 instead of an undefined conversion.
int cellIndex(float floored) {
    // The negated test is also true for NaN, since every comparison with NaN is false. In range,
    // the masking wraps negatives too: cellIndex(-1.0f) is -1 & 255 = 255.
    if (!(std::fabs(floored) < 2147483648.0f))
        return 0;
    return static_cast<int>(static_cast<int64_t>(floored) & 255);
}
}

// The duplicated upper half lets generateNoise index up to 255 + 255 + 1 = 511 without masking a
// second time.
int32_t PerlinNoise::permutations[512];
bool PerlinNoise::permutationsFilled = false;

PerlinNoise::PerlinNoise() {
    genPermutations();
}

void PerlinNoise::genPermutations() {
    if (permutationsFilled)
        return;
    // Once the flag is set, later constructions skip the 512-entry copy.
    permutationsFilled = true;
    for (int n = 0; n < 256; ++n) {
        permutations[n] = kReferencePermutation[n];
        permutations[n + 256] = kReferencePermutation[n];
    }
}

float PerlinNoise::fade(float t) {
    // The curve keeps 0, 0.5 and 1 fixed (fade(0.5) = 0.125 * (0.5 * -12 + 10) = 0.5), and its
    // first and second derivatives vanish at 0 and 1, so cells join smoothly.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float PerlinNoise::lerp(float t, float a, float b) {
    return a + t * (b - a);
}

float PerlinNoise::gradient(int hashVal, float x, float y, float z) {
    const int h = hashVal & 15;
    const float a = h < 8 ? x : y;
    // For h = 5, a is x and b is z; bit 0 negates a and bit 1 keeps b, giving -x + z. Hashes 12 to
    // 15 repeat four of the twelve directions.
    const float b = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? a : -a) + ((h & 2) == 0 ? b : -b);
}

float PerlinNoise::generateNoise(Vec4 position) const {
    const int32_t* p = permutations;

    const float fx = std::floor(position.x);
    const float fy = std::floor(position.y);
    const float fz = std::floor(position.z);
    const int X = cellIndex(fx);
    const int Y = cellIndex(fy);
    const int Z = cellIndex(fz);
    // Flooring first keeps each fraction in [0, 1) on negative input too: x = -0.25 gives fx = -1,
    // X = 255 and a fraction of 0.75.
    const float x = position.x - fx;
    const float y = position.y - fy;
    const float z = position.z - fz;

    const float u = fade(x);
    const float v = fade(y);
    const float w = fade(z);

    // Each corner's hash chains the three cell indices through the table, and each addition stays
    // at most 510.
    const int A = p[X] + Y;
    const int AA = p[A] + Z;
    const int AB = p[A + 1] + Z;
    const int B = p[X + 1] + Y;
    const int BA = p[B] + Z;
    const int BB = p[B + 1] + Z;

    // Each corner's offset is measured from that corner, so a 1 is subtracted on every axis where
    // the corner is the upper one.
    const float g000 = gradient(p[AA], x, y, z);
    const float g100 = gradient(p[BA], x - 1, y, z);
    const float g010 = gradient(p[AB], x, y - 1, z);
    const float g110 = gradient(p[BB], x - 1, y - 1, z);
    const float g001 = gradient(p[AA + 1], x, y, z - 1);
    const float g101 = gradient(p[BA + 1], x - 1, y, z - 1);
    const float g011 = gradient(p[AB + 1], x, y - 1, z - 1);
    const float g111 = gradient(p[BB + 1], x - 1, y - 1, z - 1);

    // The blend runs along x with u, then y with v, then z with w. At an integer point all three
    // weights are 0, so the result is g000, whose offset is zero.
    return lerp(w, lerp(v, lerp(u, g000, g100), lerp(u, g010, g110)),
                lerp(v, lerp(u, g001, g101), lerp(u, g011, g111)));
}
