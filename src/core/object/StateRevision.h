#pragma once

#include <atomic>
#include <cstdint>

// A counter that moves on every change a cache of derived object data may
// depend on. The rule, for every cache that keys on it: a cache records the
// value it was filled at and stays current while the counter still shows
// that value; any such change anywhere makes every cache fill itself again
// on its next use. Caches are read on one thread; the counter only ever
// grows.
//
// What moves it (nothing else may be read by a cache that keys on it):
// - an object entering or leaving the object table (ObjectMap), so that a
//   handle that resolved to nothing may resolve now, and the reverse;
// - a write of a Tracked value: a transform's position and orientation, a
//   body's restitution. A Tracked value has no write that leaves the counter
//   where it was, so a setter cannot forget to move it.
//
// Who reads it: the bounding volume's placement (physics/shapes/
// VolumePlacement.h), whose saving BM_NarrowPhase shows.
//
// A new value that such a cache reads is declared Tracked; the test of the
// placement walks every reflected setter of the classes it reads and fails
// when one changes what it reads without moving the counter.
class StateRevision {
public:
    static uint64_t current() noexcept { return value.load(std::memory_order_relaxed); }
    // A plain load and store rather than an atomic increment: any new value
    // is enough to tell a cache apart, and one thread writes.
    static void advance() noexcept {
        value.store(value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // A value that caches of derived data read: reading is free, and the
    // only write, set, advances the counter.
    template <class T>
    class Tracked {
    public:
        Tracked() = default;
        explicit Tracked(const T& initial) : stored(initial) {}
        Tracked(const Tracked&) = delete;
        Tracked& operator=(const Tracked&) = delete;

        const T& get() const noexcept { return stored; }
        operator const T&() const noexcept { return stored; }  // NOLINT: read like the value itself
        void set(const T& v) noexcept {
            stored = v;
            advance();
        }

    private:
        T stored{};
    };

private:
    static inline std::atomic<uint64_t> value{1};
};
