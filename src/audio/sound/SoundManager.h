#pragma once

#include <cstdint>

#include "audio/sound/GlobalListener.h"
#include "core/base/String.h"
#include "core/level/SimpleManager.h"
#include "reflection/runtime/EnableReflector.h"

struct SoundEvent;

// The level's manager of the key "sound": owns the level's sound components
// and, once per frame, places the listener on the level's "Player", lets the
// library advance and then has every sound component update its events. It
// runs also while the level is stopped, so sound keeps following the
// listener while the game is paused. It also fans the master volumes,
// silencing and pausing out to every sound component of the level.
class SoundManager : public SimpleManager {
    ENABLE_REFLECTOR_AND_DC(SoundManager)
public:
    enum SoundType : int32_t { ST_Music = 0, ST_SoundEffect = 1 };

    // Listener, library update, then the components' own pass.
    void doFrame() override;
    // Recomputes the listener from the level's "Player" (its transform and
    // its "physics" component); keeps the last values when there is none.
    void updateGlobalListener();

    // Every component sets the volume of all its sound effects (music),
    // unless the level is silenced.
    void SetGlobalSoundVolume(float vol);
    void SetGlobalMusicVolume(float vol);
    // Every component pauses (true) or resumes (false) all its sound effects
    // (music); silencing does not matter here.
    void PauseSoundEffects(bool val);
    void PauseMusic(bool val);
    // true: every event of the level goes silent and volume requests are
    // ignored; false: the sound system's volumes are applied again.
    void setSilenced(bool val);
    bool isSilenced() const { return silenced; }

    const GlobalListener& getGlobalListener() const { return globalListener; }

    // One event: a paused one is stopped and unpaused first, so play always
    // starts from the beginning.
    void PlayEvent(const String& sound, SoundEvent& rEvent);
    // Stops, and unpauses so that a later start is heard.
    void StopEvent(const String& sound, SoundEvent& rEvent);
    void PauseEvent(const String& sound, SoundEvent& rEvent, bool pause);

protected:
    SoundManager();
    ~SoundManager() override;

private:
    template <class F>
    void forEachComponent(F&& f);

    GlobalListener globalListener;
    bool silenced;
};
