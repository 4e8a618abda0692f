#include "audio/sound/SoundSystem.h"

#include "audio/sound/SoundManager.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

struct PlatformChoice {
    snd::DeviceConfig device;
    std::string mediaPath;
};

std::optional<PlatformChoice>& platformOverride() {
    static std::optional<PlatformChoice> choice;
    return choice;
}

PlatformChoice platformChoice() {
    if (platformOverride())
        return *platformOverride();
    PlatformChoice c;
    c.mediaPath = "../assets/sound/fmod/";
    if (const char* env = std::getenv("KIVRA_AUDIO")) {
        if (std::strcmp(env, "none") == 0)
            c.device.kind = snd::DeviceKind::None;
        else if (std::strcmp(env, "loopback") == 0)
            c.device.kind = snd::DeviceKind::Loopback;
    }
    return c;
}

void logFromLibrary(snd::AudioLibrary::Severity s, const std::string& text) {
    Logger_::Importance importance = s == snd::AudioLibrary::Severity::Error     ? Logger_::I_ERROR
                                     : s == snd::AudioLibrary::Severity::Warning ? Logger_::I_WARNING
                                                                                 : Logger_::I_INFO;
    KV_LOG(importance, String::copyFrom(text));
}

// The sound manager of the running level (made on first request, as every
// manager is); null when no level runs. The game loop is looked up, not
// created: a volume set before any level exists is only stored.
SoundManager* runningLevelSoundManager() {
    SystemSystem* registry = SystemSystem::getInstance();
    if (!registry)
        return nullptr;
    GameLoopSystem* loop = nullptr;
    for (const auto& [type, system] : registry->getSystems())
        if (type.get() == GameLoopSystem::staticType)
            loop = checked_handle_cast<GameLoopSystem>(system).lookup().get();
    Coordinator* level = loop ? loop->getCurrentlyActiveCoordinator().lookup().get() : nullptr;
    if (!level)
        return nullptr;
    return checked_handle_cast<SoundManager>(level->getManager("sound"_s)).lookup().get();
}

}  // namespace

snd::AudioLibrary* SoundSystem::activeLibrary = nullptr;

SoundSystem::SoundSystem() : projectLoaded_(false), soundEffectVolume(0.9f), musicVolume(0.9f) {}

SoundSystem::~SoundSystem() {
    releaseLibrary();
}

void SoundSystem::overridePlatform(const snd::DeviceConfig& device, const std::string& mediaPath) {
    platformOverride() = PlatformChoice{device, mediaPath};
}

void SoundSystem::clearPlatformOverride() {
    platformOverride().reset();
}

void SoundSystem::releaseLibrary() {
    if (activeLibrary == pEventSystem_.get())
        activeLibrary = nullptr;
    pEventSystem_.reset();
    projectLoaded_ = false;
    pSoundEffects_ = snd::GroupHandle();
    pMusic_ = snd::GroupHandle();
    pGlobalLowpass = snd::DspHandle();
}

void SoundSystem::InitFMOD() {
    // A second start-up replaces the first library; whatever handles the
    // components still hold go stale and do nothing.
    releaseLibrary();
    PlatformChoice choice = platformChoice();
    pEventSystem_ = std::make_unique<snd::AudioLibrary>(&logFromLibrary);
    snd::AudioLibrary& lib = *pEventSystem_;
    if (lib.open(choice.device))
        lib.init(64);
    // No Doppler shift, one world unit per metre, no built-in roll-off: the
    // distance attenuation is the events' own "distance" parameter.
    lib.set3DSettings(0.0f, 1.0f, 0.0f);
    lib.setMediaPath(choice.mediaPath);
    projectLoaded_ = lib.loadProject("Kivra.fev");
    if (projectLoaded_) {
        pSoundEffects_ = lib.getGroup("Kivra/sfx");
        pMusic_ = lib.getGroup("Kivra/music");
    }
    pGlobalLowpass = lib.createLowpass(1000.0f);
    lib.setBypass(pGlobalLowpass, true);
    lib.addGlobalDsp(pGlobalLowpass);
    activeLibrary = pEventSystem_.get();
}

void SoundSystem::setSoundEffectVolume(float volume) {
    soundEffectVolume = volume;
    // With no level running the value is only stored; components apply it
    // when their loading completes.
    if (SoundManager* m = runningLevelSoundManager())
        m->SetGlobalSoundVolume(volume);
}

void SoundSystem::setMusicVolume(float volume) {
    musicVolume = volume;
    if (SoundManager* m = runningLevelSoundManager())
        m->SetGlobalMusicVolume(volume);
}

void SoundSystem::systemStartup() {
    soundEffectVolume = 0.9f;
    musicVolume = 0.9f;
    InitFMOD();
}

void SoundSystem::systemShutdown() {
    releaseLibrary();
}

System::DependencyList SoundSystem::systemDependencies() {
    return DependencyList{ReflectorPtr(SystemSystem::staticType)};
}
