#pragma once

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/SoundPicker.h"

#include <cstdint>
#include <vector>

namespace snd {

struct EventDesc;
struct SoundFileDesc;

// One instance of an event description: what the game set on it and what
// its last start chose. Its gain and pitch are made of the event's, the
// instance's own, the chosen sound's and the jitter of the last start,
// shaped by the parameters' curves.
struct EventInstance {
    uint32_t generation = 0;  // 0: free slot
    const EventDesc* desc = nullptr;
    float volume = 1.0f;
    bool paused = false;
    Vec3 position, velocity, orientation;
    std::vector<float> params;
    int voice = -1;
    float jitterGain = 1.0f;
    float jitterPitch = 1.0f;
    const SoundFileDesc* sound = nullptr;  // the one chosen at the last start
    SoundPicker picker;

    float gain() const;
    float pitch() const;  // 0.01 to 16
};

}  // namespace snd
