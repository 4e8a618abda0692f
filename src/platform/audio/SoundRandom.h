#pragma once

#include <cstdint>

namespace snd {

// The library's one stream of random numbers (xorshift): which sound of an
// event plays, and the jitter of its volume and pitch. Seeded the same in
// every library, so a run is repeatable.
class SoundRandom {
public:
    uint32_t next();
    // In [0, 1), from the next number's low 24 bits.
    float unit();

private:
    uint32_t state = 0x2545F491u;
};

}  // namespace snd
