/*
 * Builds the single names table on first request and fills one empty slot per newly interned name.
 */
#include "core/profiler/ProfilerNames.h"

ProfilerNames& ProfilerNames::create() {
    theNames = new ProfilerNames();
    return *theNames;
}

const String* ProfilerNames::add(Entry& e, const String& name) {
    // The limit of 2048 is half the 4096 slots, so intern's probing always reaches an empty slot.
    if (used >= kMaxNames)
        return nullptr;
    e.chars = name.begin();
    e.length = name.size();
    e.source = name;
    e.interned = String::copyInterned(name);
    ++used;
    return &e.interned;
}
