#pragma once

#include "core/system/System.h"
#include "platform/audio/AudioLibrary.h"
#include "reflection/runtime/EnableReflector.h"

#include <memory>
#include <string>

class SoundComponent;
class SoundManager;
struct SoundEvent;

// Owns the sound library for the whole process: the device, the event
// project "Kivra.fev" read from "../assets/sound/fmod/", its two groups
// ("Kivra/sfx" for sound effects, "Kivra/music" for music), a global low-pass
// effect that stays bypassed, and the two master volumes that every level's
// sound components apply (0.9 after start-up).
//
// Without a device, a project or a group the game runs silent: each missing
// piece is told once in the log, and every event asked for then plays
// nothing. Starting the library again releases the previous one first; its
// events go stale and do nothing.
class SoundSystem : public System {
    ENABLE_REFLECTOR_AND_DC(SoundSystem)
public:
    // Opens the device, loads the project and its groups, sets up the
    // low-pass effect. Run again, it releases everything first.
    void InitFMOD();
    // Stores the master volume and applies it to the running level's sound.
    void setSoundEffectVolume(float volume);
    void setMusicVolume(float volume);
    float getSoundEffectVolume() const { return soundEffectVolume; }
    float getMusicVolume() const { return musicVolume; }

    // Volumes 0.9, then InitFMOD.
    void systemStartup() override;
    // Releases the library; the groups go invalid and every event stale.
    void systemShutdown() override;
    DependencyList systemDependencies() override;

    // The library of the running system, or null when there is none (before
    // start-up, after shutdown). Engine code only.
    static snd::AudioLibrary* library() { return activeLibrary; }

    // What InitFMOD opens and where it reads the project; for tests and
    // tools, before the system starts. The device defaults to the system's
    // output (KIVRA_AUDIO=none or =loopback in the environment choose no
    // device or the loopback device); the folder to "../assets/sound/fmod/".
    static void overridePlatform(const snd::DeviceConfig& device, const std::string& mediaPath);
    static void clearPlatformOverride();

private:
    SoundSystem();
    ~SoundSystem() override;

    void releaseLibrary();

    std::unique_ptr<snd::AudioLibrary> pEventSystem_;
    bool projectLoaded_;
    snd::GroupHandle pSoundEffects_;
    snd::GroupHandle pMusic_;
    snd::DspHandle pGlobalLowpass;
    float soundEffectVolume;
    float musicVolume;

    static snd::AudioLibrary* activeLibrary;

    friend class SoundComponent;
    friend class SoundManager;
    friend struct SoundEvent;
};
