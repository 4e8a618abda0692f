/*
 * Stores event instances in a growable vector of slots, with a stack of freed indices beside it.
 * add reuses the most recently freed slot before it grows the vector. find accepts a handle only
 * when the slot's generation matches the handle's. remove resets the slot to a blank instance,
 * whose generation is 0, and pushes its index for reuse.
 */
#include "platform/audio/EventInstanceTable.h"

namespace snd {

EventHandle EventInstanceTable::add(uint32_t generation) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    EventInstance& inst = slots[index];
    // Resetting the slot wipes what the previous occupant left, including its params, voice and
    // picker order.
    inst = EventInstance();
    inst.generation = generation;
    return EventHandle{index, generation};
}

EventInstance* EventInstanceTable::find(EventHandle e) {
    if (!e.isValid() || e.index >= slots.size())
        return nullptr;
    EventInstance& i = slots[e.index];
    return i.generation == e.generation ? &i : nullptr;
}

const EventInstance* EventInstanceTable::find(EventHandle e) const {
    // Delegates to the non-const lookup, which does not change the table, so both overloads share
    // one check.
    return const_cast<EventInstanceTable*>(this)->find(e);
}

bool EventInstanceTable::remove(EventHandle e) {
    EventInstance* inst = find(e);
    if (!inst)
        return false;
    *inst = EventInstance();
    freeSlots.push_back(e.index);
    return true;
}

void EventInstanceTable::clear() {
    slots.clear();
    freeSlots.clear();
}

int EventInstanceTable::count() const {
    int n = 0;
    for (const EventInstance& i : slots)
        if (i.generation != 0)
            ++n;
    return n;
}

}  // namespace snd
