#pragma once

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/EventInstance.h"

#include <cstdint>
#include <vector>

namespace snd {

// The live event instances in slots named by handles. A slot freed by
// remove is reused by the next add, with the new instance's generation, so
// every older handle to it goes stale. Instances never move while held.
class EventInstanceTable {
public:
    // A fresh instance with `generation` (never 0) in a free slot.
    EventHandle add(uint32_t generation);
    // Null when the handle is stale.
    EventInstance* find(EventHandle e);
    const EventInstance* find(EventHandle e) const;
    // The slot, live or free.
    const EventInstance& at(uint32_t index) const { return slots[index]; }
    // Frees the instance's slot; false for a stale handle.
    bool remove(EventHandle e);
    void clear();
    int count() const;

private:
    std::vector<EventInstance> slots;
    std::vector<uint32_t> freeSlots;
};

}  // namespace snd
