#pragma once

#include <cstdint>

// The engine's one source of random draws: a 15-bit generator (0..32767)
// with a fixed starting seed, so every run on every machine draws the same
// sequence. Any code that needs a raw draw uses rand15.
inline constexpr int32_t kRand15Max = 32767;
inline constexpr uint32_t kRand15DefaultSeed = 1;

// The next draw, 0..kRand15Max.
int32_t rand15();
// Restarts the sequence (tests; replays). seedRand15(kRand15DefaultSeed)
// gives the sequence of a fresh run.
void seedRand15(uint32_t seed);

// One draw over 32768: 0 <= result < 1.
float frand();
// One draw scaled into [min, max).
float randomFloat(float min, float max);
// The difference of two draws, each over 32767: a triangular distribution on
// [-1, 1], most likely near 0.
float randomBinormal();

// A ticket for an asynchronous request; 0 means no request.
using RequestHandle = uint32_t;
inline constexpr RequestHandle kNoRequest = 0;

// The next ticket of the process-wide counter: 1 first, then 2, ... Safe from
// any thread.
RequestHandle getNextRequestHandle();
