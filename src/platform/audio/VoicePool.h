#pragma once

#include <cstdint>
#include <vector>

namespace snd {

// The device's sources that can sound at once, each lent to one event
// instance (named by its index and generation) while it plays. When all are
// busy, the least important gives way to a newcomer, among equals the one
// started first; never one more important than the newcomer.
//
// Needs the device's context current from create to destroy.
class VoicePool {
public:
    struct Voice {
        unsigned source = 0;
        uint32_t instance = 0;
        uint32_t generation = 0;  // of the instance; 0: free voice
        uint64_t serial = 0;      // start order, for stealing the oldest
        int priority = 128;
    };

    // Makes up to `count` sources (fewer when the device has fewer); the
    // number made. Does nothing once voices exist.
    int create(int count);
    // Deletes every source.
    void destroy();

    int size() const { return static_cast<int>(voices.size()); }
    const Voice& at(int v) const { return voices[static_cast<size_t>(v)]; }
    int inUse() const;
    int steals() const { return stealCount; }

    // A free voice, else the one that would give way to `priority` (still
    // busy: the caller frees it and counts the steal), else -1.
    int choose(int priority) const;
    void countSteal() { ++stealCount; }
    // Lends the voice to an instance, as the newest started.
    void assign(int v, uint32_t instance, uint32_t generation, int priority);
    // Silences the voice, drops its sound and frees it.
    void release(int v);

private:
    std::vector<Voice> voices;
    uint64_t startSerial = 0;
    int stealCount = 0;
};

}  // namespace snd
