#pragma once

#include <cstdint>
#include <vector>

namespace snd {

struct EventDesc;
struct SoundFileDesc;
class SoundRandom;

// Which of an event's sounds plays at each start of one instance, as the
// event's selection mode says: in turn; in a shuffled order, dealt again
// once every sound has played; or at random, by the sounds' weights.
class SoundPicker {
public:
    // Null for an event without sounds.
    const SoundFileDesc* pick(const EventDesc& event, SoundRandom& random);

private:
    uint32_t next = 0;            // in turn and shuffled: the next position
    std::vector<uint32_t> order;  // the shuffled order
};

}  // namespace snd
