#include "core/object/ObjectMap.h"

#include "core/base/Assertions.h"
#include "core/base/Logger.h"
#include "core/object/Object.h"

#include <boost/format.hpp>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr uint32_t kInitialCapacity = 16;  // a power of two
constexpr uint32_t kInitialShift = 28;     // 32 - log2(kInitialCapacity)

uint32_t log2Of(uint32_t powerOfTwo) {
    uint32_t bits = 0;
    while ((1u << bits) < powerOfTwo)
        ++bits;
    return bits;
}
}  // namespace

namespace detail {
ObjectMap_* theObjectMap = nullptr;

ObjectMap_& createObjectMap() {
    if (!theObjectMap)
        theObjectMap = new ObjectMap_();
    return *theObjectMap;
}
}  // namespace detail

ObjectMap_::ObjectMap_()
    : nextID(1),
      slots(static_cast<Slot*>(std::calloc(kInitialCapacity, sizeof(Slot)))),
      mask(kInitialCapacity - 1),
      shift(kInitialShift),
      count(0) {
    if (!slots)
        throw std::bad_alloc();
}

void ObjectMap_::insertSlot(const Slot& slot) noexcept {
    uint32_t i = slotOf(slot.id);
    while (slots[i].id != 0)
        i = (i + 1) & mask;
    slots[i] = slot;
}

void ObjectMap_::rehash(uint32_t newCapacity) {
    Slot* fresh = static_cast<Slot*>(std::calloc(newCapacity, sizeof(Slot)));
    if (!fresh) {
        KV_FATAL("Out of memory while growing the object table.");
        return;
    }
    Slot* old = slots;
    uint32_t oldCapacity = mask + 1;
    slots = fresh;
    mask = newCapacity - 1;
    shift = 32 - log2Of(newCapacity);
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].id != 0)
            insertSlot(old[i]);
    std::free(old);
}

Handle<Object> ObjectMap_::registerPointer(Object* obj) {
    if (!obj) {
        KV_LOG(Logger_::I_ERROR, "ObjectMap: refused to register a null object.");
        return Handle<Object>();
    }
    if (obj->this_.isValid()) {
        KV_LOG(Logger_::I_ERROR,
               boost::format("ObjectMap: object already registered as handle %u; not registered again.") %
                   obj->this_.value);
        return obj->this_;
    }
    if (nextID == 0) {
        // Every 32-bit id has been handed out; reusing one would make old
        // handles resolve to a stranger.
        KV_FATAL("ObjectMap: object ids exhausted.");
        return Handle<Object>();
    }
    // Keep the load at or below one half: probes stay short.
    if ((count + 1) * 2 > static_cast<size_t>(mask) + 1)
        rehash((mask + 1) * 2);

    uint32_t id = nextID++;
    insertSlot(Slot{id, obj, &typeid(*obj)});
    ++count;
    obj->this_ = Handle<Object>(id);
    return obj->this_;
}

void ObjectMap_::deregisterHandle(const Handle<Object>& h) {
    uint32_t id = h.value;
    if (id == 0)
        return;
    uint32_t i = slotOf(id);
    while (slots[i].id != id) {
        if (slots[i].id == 0) {
            KV_LOG(Logger_::I_ERROR, boost::format("ObjectMap: handle %u is not registered; nothing removed.") % id);
            return;
        }
        i = (i + 1) & mask;
    }
    // Backward-shift deletion: pull later members of the probe run into the
    // hole so that look-ups never need tombstones.
    uint32_t hole = i;
    uint32_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (slots[j].id == 0)
            break;
        uint32_t home = slotOf(slots[j].id);
        // Move slots[j] into the hole when its home is not within (hole, j].
        bool homeInRange = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeInRange) {
            slots[hole] = slots[j];
            hole = j;
        }
    }
    slots[hole] = Slot{0, nullptr, nullptr};
    --count;
    // The table keeps its capacity: a level that once held this many objects
    // will hold them again, and regrowing costs more than the idle slots.
}

void ObjectMap_::dumpActiveObjects() {
    const String file = String::fromStaticCString(__FILE__);
    Logger().writeLine(Logger_::I_DEBUG, "==== dumpActiveObjects() ====", file, __LINE__);
    // getName() may generate a name, which touches nothing in the table, so
    // iterating in place is safe.
    forEachObject([&](uint32_t id, Object* obj) {
        Logger().writeLine(Logger_::I_DEBUG, boost::format("handle %i: %s") % id % obj->typeText().toCString(), file,
                           __LINE__);
        Logger().writeLine(Logger_::I_DEBUG, boost::format("    name: %s") % obj->getName().toCString(), file,
                           __LINE__);
    });
    Logger().writeLine(Logger_::I_DEBUG, "==== end dumpActiveObjects() ====", file, __LINE__);
}
