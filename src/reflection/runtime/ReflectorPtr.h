#pragma once

#include <cstddef>
#include <functional>

class IReflectedThing;

// The only way engine code and scripts hold a reflected thing.
//
// An intrusive pointer: a non-null ReflectorPtr holds exactly one reference on
// its thing, taken with acquireRef and given back with releaseRef. Static
// things (the reflection records) answer both with nothing, so holding a
// record costs two virtual calls and no memory; counted things (partial
// applications) free themselves when the last pointer goes.
class ReflectorPtr {
public:
    ReflectorPtr() noexcept : irt(nullptr) {}
    // Takes a reference when p is not null.
    ReflectorPtr(const IReflectedThing* p) noexcept;
    ReflectorPtr(const ReflectorPtr& rhs) noexcept;
    ReflectorPtr(ReflectorPtr&& rhs) noexcept : irt(rhs.irt) { rhs.irt = nullptr; }
    // Acquires the new thing before releasing the old one, so assigning a
    // pointer to itself (or to another pointer of the same thing) is safe.
    ReflectorPtr& operator=(const ReflectorPtr& rhs) noexcept;
    ReflectorPtr& operator=(ReflectorPtr&& rhs) noexcept;
    ~ReflectorPtr();

    const IReflectedThing* operator->() const noexcept { return irt; }
    const IReflectedThing& operator*() const noexcept { return *irt; }
    const IReflectedThing* get() const noexcept { return irt; }

    // Identity of the thing, not equality of content.
    bool operator==(const ReflectorPtr& rhs) const noexcept { return irt == rhs.irt; }
    bool operator!=(const ReflectorPtr& rhs) const noexcept { return irt != rhs.irt; }
    // Orders by address, for use as a key.
    bool operator<(const ReflectorPtr& rhs) const noexcept { return std::less<const IReflectedThing*>()(irt, rhs.irt); }
    bool operator!() const noexcept { return irt == nullptr; }
    explicit operator bool() const noexcept { return irt != nullptr; }

    // Drops the reference (if any) and becomes null.
    void reset() noexcept;

private:
    const IReflectedThing* irt;
};

inline size_t hash_value(const ReflectorPtr& p) noexcept {
    return std::hash<const IReflectedThing*>()(p.get());
}

template <>
struct std::hash<ReflectorPtr> {
    size_t operator()(const ReflectorPtr& p) const noexcept { return hash_value(p); }
};
