/*
 * Keeps one entity's sound effects and music as two name-keyed maps of SoundEvent records and
 * drives them through the level's SoundManager. Registering a name obtains an instance from the
 * library's effect or music group; play, stop and pause look the record up by name and forward to
 * the manager, while parameters and volumes go to the record itself. doFrame updates every
 * instance with the entity's state each frame. Murder stops and releases all instances,
 * destruction releases them, and a record left without an instance is obtained again when next
 * played.
 */
#include "audio/sound/SoundComponent.h"

#include "audio/sound/SoundManager.h"
#include "audio/sound/SoundSystem.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "reflection/python/PythonSequences.h"

SoundComponent::SoundComponent() = default;

SoundComponent::~SoundComponent() {
    releaseEvents();
}

void SoundComponent::releaseEvents() {
    // Each instance is held by the library until it is given back: without
    // this, every component that ever played would keep its instances for
    // the life of the process.
    snd::AudioLibrary* lib = SoundSystem::library();
    // Runs from both onMurder and the destructor.
    for (SoundMap* map : {&sounds_, &music_})
        for (auto& [name, e] : *map) {
            if (lib && e.pEvent_.isValid())
                lib->releaseEvent(e.pEvent_);
            e = SoundEvent();  // obtained afresh should it be played again
        }
}

void SoundComponent::obtain(SoundEvent& rEvent, const String& name, bool music) {
    SoundSystem* sys = getSystemDeref<SoundSystem>();
    snd::AudioLibrary* lib = SoundSystem::library();
    // Without the sound system or library the record keeps no instance; an unknown name likewise
    // leaves pEvent_ invalid and skips parameter setup and the owner.
    if (!sys || !lib)
        return;
    rEvent.pEvent_ = lib->getEvent(music ? sys->pMusic_ : sys->pSoundEffects_, std::string(name.view()));
    if (!rEvent.pEvent_.isValid())
        return;
    rEvent.initializeParams();
    // doFrame compares this owner with the entity to decide whether the event gets the entity's
    // state.
    rEvent.hEntity = checked_handle_cast<Entity>(getParent());
}

void SoundComponent::setSoundEventPtr(SoundEvent& rEvent, const String& sound) {
    obtain(rEvent, sound, false);
}

void SoundComponent::setMusicEventPtr(SoundEvent& rEvent, const String& music) {
    obtain(rEvent, music, true);
}

void SoundComponent::addSoundEffect(String sound) {
    if (sounds_.count(sound))
        return;  // the first entry of a name stays
    SoundEvent e;
    setSoundEventPtr(e, sound);
    // The record is stored even when no instance was obtained, so the name counts as registered
    // and later play calls try to obtain it again.
    sounds_.emplace(sound, e);
}

void SoundComponent::addMusic(String music) {
    if (music_.count(music))
        return;
    SoundEvent e;
    setMusicEventPtr(e, music);
    music_.emplace(music, e);
}

SoundManager* SoundComponent::levelSoundManager() const {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return nullptr;
    return checked_handle_cast<SoundManager>(level->getManager("sound"_s)).lookup().get();
}

void SoundComponent::play(SoundMap& map, const String& name, bool music) {
    SoundManager* m = levelSoundManager();
    if (!m)
        return;
    auto it = map.find(name);
    if (it == map.end())
        return;
    // The pause mark is cleared before the instance check, so a name that cannot be obtained still
    // ends up unpaused.
    it->second.paused_ = false;
    // A record released by releaseEvents, or never obtained, gets an instance now; if that still
    // fails nothing plays.
    if (!it->second.pEvent_.isValid()) {
        obtain(it->second, name, music);
        if (!it->second.pEvent_.isValid())
            return;
    }
    m->PlayEvent(name, it->second);
}

void SoundComponent::stopOne(SoundMap& map, const String& name) {
    SoundManager* m = levelSoundManager();
    if (!m)
        return;
    auto it = map.find(name);
    if (it == map.end())
        return;
    // Stopping clears the pause mark so a later pause call is not dropped as redundant.
    it->second.paused_ = false;
    m->StopEvent(name, it->second);
}

void SoundComponent::pauseOne(SoundMap& map, const String& name, bool pause) {
    SoundManager* m = levelSoundManager();
    if (!m)
        return;
    auto it = map.find(name);
    // A call matching the current mark is dropped, so repeated pauses reach the manager once.
    if (it == map.end() || it->second.paused_ == pause)
        return;
    it->second.paused_ = pause;
    m->PauseEvent(name, it->second, pause);
}

void SoundComponent::stopAll(SoundMap& map) {
    SoundManager* m = levelSoundManager();
    if (!m)
        return;
    for (auto& [name, e] : map) {
        e.paused_ = false;
        m->StopEvent(name, e);
    }
}

void SoundComponent::pauseAll(SoundMap& map, bool pause) {
    SoundManager* m = levelSoundManager();
    if (!m)
        return;
    for (auto& [name, e] : map)
        if (e.paused_ != pause) {
            e.paused_ = pause;
            m->PauseEvent(name, e, pause);
        }
}

void SoundComponent::setVolumeAll(SoundMap& map, float vol) {
    // Records without an instance are skipped, and the value is not kept, so an instance obtained
    // later does not get it.
    for (auto& [name, e] : map)
        if (e.pEvent_.isValid())
            e.setVolume(vol);
}

void SoundComponent::playSoundEffect(String sound) {
    play(sounds_, sound, false);
}
void SoundComponent::stopSoundEffect(String sound) {
    stopOne(sounds_, sound);
}
void SoundComponent::stopAllSoundEffects() {
    stopAll(sounds_);
}
void SoundComponent::pauseSoundEffect(String sound) {
    pauseOne(sounds_, sound, true);
}
void SoundComponent::unpauseSoundEffect(String sound) {
    pauseOne(sounds_, sound, false);
}
void SoundComponent::pauseAllSoundEffects() {
    pauseAll(sounds_, true);
}
void SoundComponent::unpauseAllSoundEffects() {
    pauseAll(sounds_, false);
}
void SoundComponent::playMusic(String music) {
    play(music_, music, true);
}
void SoundComponent::stopMusic(String sound) {
    stopOne(music_, sound);
}
void SoundComponent::stopAllMusic() {
    stopAll(music_);
}
void SoundComponent::pauseMusic(String music) {
    pauseOne(music_, music, true);
}
void SoundComponent::unpauseMusic(String music) {
    pauseOne(music_, music, false);
}
void SoundComponent::pauseAllMusic() {
    pauseAll(music_, true);
}
void SoundComponent::unpauseAllMusic() {
    pauseAll(music_, false);
}

void SoundComponent::stopAllSound() {
    stopAllSoundEffects();
    stopAllMusic();
}
void SoundComponent::pauseAllSound() {
    pauseAllSoundEffects();
    pauseAllMusic();
}
void SoundComponent::unpauseAllSound() {
    unpauseAllSoundEffects();
    unpauseAllMusic();
}

void SoundComponent::setMusicVolume(float vol) {
    setVolumeAll(music_, vol);
}

void SoundComponent::setSoundVolume(float vol) {
    setVolumeAll(sounds_, vol);
}

void SoundComponent::setPlayerAsListener() {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    hListener = level ? checked_handle_cast<Entity>(level->getChild("Player"_s)) : Handle<Entity>();
}

void SoundComponent::setParam(String sound, String paramName, float value) {
    auto it = sounds_.find(sound);
    if (it == sounds_.end() || !it->second.pEvent_.isValid())
        return;
    // Only sound effects are searched, and an unknown parameter name is ignored.
    auto p = it->second.params.find(paramName);
    if (p != it->second.params.end())
        p->second.SetParam(value);
}

void SoundComponent::setEventVolume(String eventName, float vol) {
    auto it = sounds_.find(eventName);
    if (it != sounds_.end() && it->second.pEvent_.isValid())
        it->second.setVolume(vol);
}

void SoundComponent::setSoundList(PythonObject sounds) {
    forEachStringItem(sounds, [this](const String& name) { addSoundEffect(name); });
}

void SoundComponent::setMusicList(PythonObject music) {
    forEachStringItem(music, [this](const String& name) { addMusic(name); });
}

void SoundComponent::onMurder() {
    // Events are stopped through the manager before their instances are released; the base class
    // runs last.
    stopAllSound();
    releaseEvents();
    SimpleComponent::onMurder();
}

void SoundComponent::onLoadComplete() {
    SoundSystem* sys = getSystemDeref<SoundSystem>();
    if (!sys)
        return;
    // Records added after this call do not receive these volumes.
    setMusicVolume(sys->musicVolume);
    setSoundVolume(sys->soundEffectVolume);
}

void SoundComponent::doFrame() {
    Handle<Entity> own = checked_handle_cast<Entity>(getParent());
    // Entity state is gathered once per frame and shared by every event tied to this entity;
    // events tied to another entity update without it, and records with no instance are skipped.
    SoundEvent::EntityState state = SoundEvent::gatherState(own);
    for (SoundMap* map : {&sounds_, &music_})
        for (auto& [name, e] : *map) {
            if (!e.pEvent_.isValid())
                continue;
            if (e.hEntity == own)
                e.updateEvent(state);
            else
                e.updateEvent();
        }
}
