/*
 * Advances one shared xorshift state and turns its numbers into floats in [0, 1).
 */
#include "platform/audio/SoundRandom.h"

namespace snd {

uint32_t SoundRandom::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float SoundRandom::unit() {
    // Dividing by 2^24 keeps the largest result, 16777215 / 16777216, just below 1.
    return static_cast<float>(next() & 0xFFFFFF) / 16777216.0f;
}

}  // namespace snd
