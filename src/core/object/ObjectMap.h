#pragma once

#include "core/base/Hints.h"
#include "core/object/Handle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

class Object;
class ObjectMap_;

ObjectMap_& ObjectMap();
void cremateDeadObjects();

namespace object_detail {
extern ObjectMap_* theObjectMap;
ObjectMap_& createObjectMap();

// The class test for an object whose most derived class is `dynamicType`,
// asked of a class T that is not that class: dynamic_cast answers the first
// time a (T, class) pair is seen, and the answer is remembered per T in a
// small direct-mapped cache keyed by the class, so the test costs one load
// and one comparison from then on. A class derived from T through one
// non-virtual path (the only kind an Object can be) sits at the offset that
// static_cast computes, so a remembered "yes" is that cast.
template <class T>
struct ClassTestCache {
    // Each entry: the class's type_info address, its low bit set when the
    // class is a T. Zero: empty.
    static inline std::atomic<uintptr_t> entries[32];

    static size_t indexOf(const std::type_info* type) noexcept {
        uintptr_t bits = reinterpret_cast<uintptr_t>(type);
        return static_cast<size_t>((bits >> 3) ^ (bits >> 8)) & 31;
    }
};

template <class T, class O>
inline T* castByClass(O* obj, const std::type_info* dynamicType) noexcept {
    std::atomic<uintptr_t>& entry =
        ClassTestCache<std::remove_cv_t<T>>::entries[ClassTestCache<std::remove_cv_t<T>>::indexOf(dynamicType)];
    uintptr_t seen = entry.load(std::memory_order_relaxed);
    if ((seen & ~uintptr_t(1)) == reinterpret_cast<uintptr_t>(dynamicType))
        return (seen & 1) ? static_cast<T*>(obj) : nullptr;
    T* answer = dynamic_cast<T*>(obj);
    entry.store(reinterpret_cast<uintptr_t>(dynamicType) | (answer ? 1 : 0), std::memory_order_relaxed);
    return answer;
}

// The same, kept out of line: a typed look-up inlines only the exact-class
// test, so its callers do not carry the registers the cache and
// dynamic_cast need.
template <class T, class O>
KV_NOINLINE T* castByClassOutOfLine(O* obj, const std::type_info* dynamicType) noexcept {
    return castByClass<T>(obj, dynamicType);
}

// The class test behind every typed look-up. The exact class is tried first
// (one comparison); anything else goes through the remembered answers above,
// which also accept derived classes. O is a template parameter only so that
// Object may still be incomplete where this header is read.
template <class T, class O>
inline T* objectAs(O* obj) noexcept {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<O>>) {
        return obj;
    } else {
        if (!obj)
            return nullptr;
        const std::type_info* type = &typeid(*obj);
        if (type == &typeid(T))
            return static_cast<T*>(obj);
        return castByClass<T>(obj, type);
    }
}
}  // namespace object_detail

// The object table: every engine object, under the id that its factory's
// registration gave it, from registration until cremation.
//
// Ids count from 1 and are never given out twice in a run. An id indexes the
// table directly: its high bits pick a page of the directory, its low bits
// the slot in the page, so a look-up is two dependent loads, no hashing and
// no probing, and objects created one after the other sit side by side in
// the table. Pages are made as ids reach them and freed once every id of the
// page has been handed out and cremated; since ids are never reused, a
// cremated id can only ever resolve to nothing. Each slot also keeps the
// object's class, so a typed look-up of the exact class does not touch the
// object.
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
            if (!slot || !slot->obj)
                return nullptr;
            // The class the object was registered with sits in the slot, so
            // the usual case (the exact class) is answered without touching
            // the object itself.
            if (slot->type == &typeid(T))
                return static_cast<T*>(slot->obj);
            return object_detail::castByClassOutOfLine<T>(slot->obj, slot->type);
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

    // Calls f(uint32_t id, Object* obj) for every registered object, in
    // ascending id order. f must not register or cremate objects.
    template <class F>
    void forEachObject(F&& f) const {
        for (uint32_t p = 0; p < directorySize; ++p) {
            const Page* page = directory[p];
            if (!page)
                continue;
            for (uint32_t i = 0; i < kPageSize; ++i)
                if (page->slots[i].obj)
                    f((p << kPageBits) | i, page->slots[i].obj);
        }
    }

private:
    struct Slot {
        Object* obj;                 // null = empty
        const std::type_info* type;  // the object's most derived class
    };

    static constexpr uint32_t kPageBits = 12;
    static constexpr uint32_t kPageSize = 1u << kPageBits;

    struct Page {
        Slot slots[kPageSize];
        uint32_t live;  // registered objects in this page
    };

    const Slot* findSlot(uint32_t id) const noexcept {
        uint32_t p = id >> kPageBits;
        if (p >= directorySize)
            return nullptr;
        const Page* page = directory[p];
        return page ? &page->slots[id & (kPageSize - 1)] : nullptr;
    }

    ObjectMap_();
    ~ObjectMap_() = delete;  // lives until the process ends

    // Removes a registered id; only cremation does this, after the object's
    // destructor has run. An id that is not registered is reported and ignored.
    void deregisterHandle(const Handle<Object>& h);

    uint32_t nextID;
    Page** directory;  // indexed by id >> kPageBits; null where no page lives
    uint32_t directorySize;
    size_t count;

    friend ObjectMap_& object_detail::createObjectMap();
    friend void cremateDeadObjects();
    friend class Crematorium;
    friend class ObjectMapTestAccess;
};

// The one object table, created on first use and never destroyed.
inline ObjectMap_& ObjectMap() {
    ObjectMap_* map = object_detail::theObjectMap;
    return map ? *map : object_detail::createObjectMap();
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
