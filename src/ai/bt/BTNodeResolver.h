#pragma once

#include "core/object/Handle.h"
#include "core/object/ObjectMap.h"

#include <cstdint>

class BTTask;
class Object;

// Handle<BTTask>::lookup with the class test remembered per id: the nodes
// resolve their children on every tick.
//
// What it caches: for up to 1024 ids (direct-mapped by the id's low bits;
// trees are built at one time, so their ids are close), the object found
// under the id and that object as a node (null when it is no node).
//
// When it stops being current: never while it answers. An id names one
// object for that object's whole life and is never given out again, so an
// entry whose id and object both match what the object table holds now is
// the same object under the same id; anything else is looked up and tested
// again (and replaces the entry).
//
// Who must tell it: nobody.
//
// What shows that it pays: BM_BTTick100Nodes (bench/ai/bt/BTBench.cpp).
class BTNodeResolver {
public:
    // `h` resolved as a node, or null. Inline: a remembered entry is read
    // beside the object table, not after a call.
    static BTTask* resolve(const Handle<BTTask>& h) noexcept {
        const uint32_t id = h.getId();
        const Entry& entry = entries[id & (kSlots - 1)];
        Object* obj = ObjectMap().lookupId(id);
        if (obj && entry.id == id && entry.obj == obj)
            return entry.task;
        return obj ? resolveAndRemember(h, obj) : nullptr;
    }

private:
    struct Entry {
        uint32_t id;
        const Object* obj;
        BTTask* task;
    };
    static constexpr uint32_t kSlots = 1024;
    static inline Entry entries[kSlots];

    static BTTask* resolveAndRemember(const Handle<BTTask>& h, const Object* obj) noexcept;
};
