#pragma once

#include <atomic>
#include <cstdint>

// A counter that moves on every change a cache of derived object data may
// depend on: an object entering or leaving the object table, a transform's
// position or orientation, a body's restitution. A cache records the value
// it was filled at and stays current while the counter still shows that
// value; any such change anywhere makes every cache fill itself again on its
// next use. Caches are read on one thread; the counter only ever grows.
class StateRevision {
public:
    static uint64_t current() noexcept { return value.load(std::memory_order_relaxed); }
    // A plain load and store rather than an atomic increment: setters call
    // it on every write, and any new value is enough to tell a cache apart.
    static void advance() noexcept {
        value.store(value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

private:
    static inline std::atomic<uint64_t> value{1};
};
