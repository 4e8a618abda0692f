#pragma once

#include "core/level/SimpleManager.h"
#include "reflection/runtime/EnableReflector.h"

// The level's manager of the key "sound": owns the level's sound components
// and, once per frame, places the listener and lets the sound components
// update their events. It runs also while the level is stopped, so sound
// keeps following the listener while the game is paused.
class SoundManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(SoundManager)
public:
    // The per-frame step; for now the sound components' own doFrame pass.
    void doFrame() override;

protected:
    SoundManager();
    ~SoundManager() override;
};
