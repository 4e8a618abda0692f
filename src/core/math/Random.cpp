#include "core/math/Random.h"

#include <atomic>

namespace {
// A linear congruential generator with the multiplier and increment of the
// classic 15-bit C runtime generator; a draw is bits 16..30 of the state.
constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;

std::atomic<uint32_t> randState{kRand15DefaultSeed};
std::atomic<RequestHandle> requestCounter{0};
}

int32_t rand15() {
    // Draws are meant for the engine's thread, but a compare-and-swap keeps
    // the state whole if another thread draws too.
    uint32_t current = randState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = current * kMultiplier + kIncrement;
    } while (!randState.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return static_cast<int32_t>((next >> 16) & 0x7FFFu);
}

void seedRand15(uint32_t seed) {
    randState.store(seed, std::memory_order_relaxed);
}

float frand() {
    return static_cast<float>(rand15()) / 32768.0f;
}

float randomFloat(float min, float max) {
    return static_cast<float>(rand15()) * (max - min) * (1.0f / 32768.0f) + min;
}

float randomBinormal() {
    const float first = static_cast<float>(rand15()) / 32767.0f;
    const float second = static_cast<float>(rand15()) / 32767.0f;
    return first - second;
}

RequestHandle getNextRequestHandle() {
    // After 2^32 tickets the counter wraps; 0 means "no request" and is
    // never handed out.
    RequestHandle ticket;
    do {
        ticket = requestCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (ticket == kNoRequest);
    return ticket;
}
