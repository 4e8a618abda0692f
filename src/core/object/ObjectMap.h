#pragma once

#include "core/object/Handle.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

class Object;
class ObjectMap_;

ObjectMap_& ObjectMap();
void cremateDeadObjects();

namespace detail {
extern ObjectMap_* theObjectMap;
ObjectMap_& createObjectMap();

// The class test behind every typed look-up. The exact class is tried first
// (one comparison); anything else goes through dynamic_cast, which also
// accepts derived classes. O is a template parameter only so that Object may
// still be incomplete where this header is read.
template <class T, class O>
inline T* objectAs(O* obj) noexcept {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<O>>) {
        return obj;
    } else {
        if (!obj)
            return nullptr;
        if (&typeid(*obj) == &typeid(T))
            return static_cast<T*>(obj);
        return dynamic_cast<T*>(obj);
    }
}
}  // namespace detail

// The object table: every engine object, under the id that its factory's
// registration gave it, from registration until cremation.
//
// Ids count from 1 and are never given out twice in a run. The table is an
// open-addressing hash map (multiplicative hash, linear probing, deletion by
// backward shift; it grows and never shrinks), so a look-up is one multiply,
// one shift and usually one probe, and it never allocates. Each slot also keeps the object's class, so a typed look-up of
// the exact class does not touch the object.
class ObjectMap_ {
public:
    ObjectMap_(const ObjectMap_&) = delete;
    ObjectMap_& operator=(const ObjectMap_&) = delete;

    // Gives `obj` the next id, enters it in the table, stores the id in the
    // object's own handle and answers that handle. Called once per object, by
    // its class factory right after the constructor. A null pointer is
    // refused (error in the log, invalid handle); an object that already has
    // an id keeps it (error in the log, its handle answered). Running out of
    // ids is a critical report.
    Handle<Object> registerPointer(Object* obj);

    // The object registered under the handle's id as a T, or null when the
    // id is not registered (0, never registered, already cremated) or the
    // object is not a T.
    template <class T>
    T* lookup(const Handle<T>& h) const noexcept {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>) {
            return lookupId(h.value);
        } else {
            const Slot* slot = findSlot(h.value);
            if (!slot)
                return nullptr;
            // The class the object was registered with sits in the slot, so
            // the usual case (the exact class) is answered without touching
            // the object itself.
            if (slot->type == &typeid(T))
                return static_cast<T*>(slot->obj);
            return dynamic_cast<T*>(slot->obj);
        }
    }
    // Untyped: whatever object has the id.
    Object* lookup(const Handle<Object>& h) const noexcept { return lookupId(h.value); }
    // By raw id; 0 always yields null.
    Object* lookupId(uint32_t id) const noexcept;

    // Writes the table to the log at debug importance: a header line, two
    // lines per object (id and class, then name), and a footer.
    void dumpActiveObjects();

    // Registered (not yet cremated) objects.
    size_t getObjectCount() const noexcept { return count; }
    // The id that the next registration will receive.
    uint32_t getNextID() const noexcept { return nextID; }

    // Calls f(uint32_t id, Object* obj) for every registered object, in the
    // table's own order. f must not register or cremate objects.
    template <class F>
    void forEachObject(F&& f) const {
        for (uint32_t i = 0; i <= mask; ++i)
            if (slots[i].id != 0)
                f(slots[i].id, slots[i].obj);
    }

private:
    struct Slot {
        uint32_t id;  // 0 = empty
        Object* obj;
        const std::type_info* type;  // the object's most derived class
    };

    const Slot* findSlot(uint32_t id) const noexcept;

    ObjectMap_();
    ~ObjectMap_() = delete;  // lives until the process ends

    // Removes a registered id; only cremation does this, after the object's
    // destructor has run. An id that is not registered is reported and ignored.
    void deregisterHandle(const Handle<Object>& h);

    uint32_t slotOf(uint32_t id) const noexcept {
        // Fibonacci hashing: the clusters of linear probing stay short (so
        // deletion shifts few entries), and ids that differ by a multiple of
        // the capacity do not pile up in one cluster.
        return (id * 2654435769u) >> shift;
    }
    void rehash(uint32_t newCapacity);
    void insertSlot(const Slot& slot) noexcept;

    uint32_t nextID;
    Slot* slots;
    uint32_t mask;   // capacity - 1 (capacity is a power of two)
    uint32_t shift;  // 32 - log2(capacity)
    size_t count;

    friend ObjectMap_& detail::createObjectMap();
    friend void cremateDeadObjects();
    friend class ObjectMapTestAccess;
};

// The one object table, created on first use and never destroyed.
inline ObjectMap_& ObjectMap() {
    ObjectMap_* map = detail::theObjectMap;
    return map ? *map : detail::createObjectMap();
}

inline const ObjectMap_::Slot* ObjectMap_::findSlot(uint32_t id) const noexcept {
    if (id == 0)
        return nullptr;
    uint32_t i = slotOf(id);
    for (;;) {
        const Slot& s = slots[i];
        if (s.id == id)
            return &s;
        if (s.id == 0)
            return nullptr;
        i = (i + 1) & mask;
    }
}

inline Object* ObjectMap_::lookupId(uint32_t id) const noexcept {
    const Slot* slot = findSlot(id);
    return slot ? slot->obj : nullptr;
}

// ---- Handle<T> operations that need the table ------------------------------

template <class T>
inline typename Handle<T>::Result Handle<T>::lookup() const noexcept {
    return Result(ObjectMap().lookup(*this));
}

template <class T>
inline typename Handle<T>::Result Handle<T>::lookupNoCheck() const noexcept {
    return Result(static_cast<T*>(ObjectMap().lookupId(value)));
}

template <class T, class S>
inline Handle<T> checked_handle_cast(Handle<S> h) noexcept {
    Handle<T> typed = unchecked_handle_cast<T>(h);
    if (ObjectMap().lookup(typed) == nullptr)
        return Handle<T>();
    return typed;
}

template <class T, class S>
inline Handle<T> handle_cast(Handle<S> h) noexcept {
    if constexpr (std::is_base_of_v<T, S>)
        return unchecked_handle_cast<T>(h);
    else
        return checked_handle_cast<T>(h);
}
