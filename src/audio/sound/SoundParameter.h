#pragma once

#include "platform/audio/AudioLibrary.h"

// One parameter of an event instance. A copy names the same parameter.
class SoundParameter {
public:
    SoundParameter() = default;
    explicit SoundParameter(snd::ParamHandle param) : pParam_(param) {}

    // Sets the value through the library; nothing for a parameter that is
    // not there (or no longer is).
    void SetParam(float newVal);
    float getValue() const;
    snd::ParamHandle getHandle() const { return pParam_; }

private:
    snd::ParamHandle pParam_;
};
