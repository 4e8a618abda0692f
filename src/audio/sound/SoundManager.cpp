/*
 * Per-frame driver and fan-out point for a level's sound. doFrame recomputes the global listener
 * from the level's "Player" entity, hands it to the audio library and advances the library, and
 * only then lets the base manager run its components. Volume, pause and silence requests reach
 * every SoundComponent through forEachComponent, which iterates a snapshot of the component set.
 * Silencing is a flag checked by the two volume setters. setSilenced zeroes the volumes before
 * raising the flag and restores the SoundSystem's stored volumes after clearing it. PlayEvent,
 * StopEvent and PauseEvent act on one event's library instance.
 */
#include "audio/sound/SoundManager.h"

#include "audio/sound/IVelocitySource.h"
#include "audio/sound/SoundComponent.h"
#include "audio/sound/SoundEvent.h"
#include "audio/sound/SoundSystem.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"

SoundManager::SoundManager() : silenced(false) {}

SoundManager::~SoundManager() = default;

void SoundManager::doFrame() {
    // Listener first, so that the library update and the components' pass below both see this
    // frame's position.
    updateGlobalListener();
    if (snd::AudioLibrary* lib = SoundSystem::library()) {
        const GlobalListener& l = globalListener;
        lib->setListener(l.position, l.velocity, l.directionVector, l.upVector);
        lib->update();
    }
    SimpleManager::doFrame();
}

void SoundManager::updateGlobalListener() {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    // Player is looked up by path each frame. When it, its transform or its "physics" component is
    // missing, the listener keeps its previous values.
    Entity* player = checked_handle_cast<Entity>(level->getDescendantByPath("Player"_s)).lookup().get();
    if (!player)
        return;
    TransformComponent* t = player->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    Object* body = player->getComponent("physics"_s).lookup().get();
    if (!t || !body)
        return;
    Vec4 p = t->getPosition();
    globalListener.position = snd::Vec3{p.x, p.y, p.z};
    // A body that cannot tell its velocity leaves the listener standing.
    Vec4 v;
    if (const IVelocitySource* source = dynamic_cast<const IVelocitySource*>(body))
        v = source->getVelocity();
    globalListener.velocity = snd::Vec3{v.x, v.y, v.z};
    // The engine's forward: the orientation applied to +z (the rotation's
    // third column). The library turns the engine's left-handed coordinates
    // into the device's, so a sound ahead of the player is heard ahead.
    Matrix4 r = t->getOrientation().generateRotation();
    // Row i, column 2 of the rotation. For an identity orientation this is (0, 0, 1), the same as
    // a SoundEvent's default orientation.
    globalListener.directionVector = snd::Vec3{r[0][2], r[1][2], r[2][2]};
    // Up is fixed to world +y whatever the player's pitch or roll.
    globalListener.upVector = snd::Vec3{0.0f, 1.0f, 0.0f};
}

template <class F>
void SoundManager::forEachComponent(F&& f) {
    // Over a copy: a component's reaction may add or remove components.
    ComponentSet snapshot = components;
    // Handles that no longer resolve, or that are not SoundComponents, are skipped.
    for (const Handle<SimpleComponent>& h : snapshot)
        if (SoundComponent* c = checked_handle_cast<SoundComponent>(h).lookup().get())
            f(*c);
}

void SoundManager::SetGlobalSoundVolume(float vol) {
    // While silenced, requests are dropped rather than stored; setSilenced(false) later applies
    // the SoundSystem's volumes instead.
    if (silenced)
        return;
    forEachComponent([vol](SoundComponent& c) { c.setSoundVolume(vol); });
}

void SoundManager::SetGlobalMusicVolume(float vol) {
    if (silenced)
        return;
    forEachComponent([vol](SoundComponent& c) { c.setMusicVolume(vol); });
}

void SoundManager::PauseSoundEffects(bool val) {
    forEachComponent([val](SoundComponent& c) {
        if (val)
            c.pauseAllSoundEffects();
        else
            c.unpauseAllSoundEffects();
    });
}

void SoundManager::PauseMusic(bool val) {
    forEachComponent([val](SoundComponent& c) {
        if (val)
            c.pauseAllMusic();
        else
            c.unpauseAllMusic();
    });
}

void SoundManager::setSilenced(bool val) {
    if (val) {
        // Volumes go to zero before the flag is raised, because once it is set both setters return
        // early.
        SetGlobalSoundVolume(0.0f);
        SetGlobalMusicVolume(0.0f);
        silenced = true;
        return;
    }
    // Cleared first for the same reason: the setters below must get through.
    silenced = false;
    SoundSystem* sys = getSystemDeref<SoundSystem>();
    // Without a SoundSystem, the level is unsilenced but keeps the zero volumes.
    if (!sys)
        return;
    SetGlobalSoundVolume(sys->soundEffectVolume);
    SetGlobalMusicVolume(sys->musicVolume);
}

void SoundManager::PlayEvent(const String& /*sound*/, SoundEvent& rEvent) {
    KV_CHECK_LOG(rEvent.pEvent_.isValid(), Logger_::I_DEBUG, , "pEvent value: %p", static_cast<const void*>(nullptr));
    snd::AudioLibrary* lib = SoundSystem::library();
    if (!lib)
        return;
    if (lib->getPaused(rEvent.pEvent_)) {
        lib->stop(rEvent.pEvent_);
        lib->setPaused(rEvent.pEvent_, false);
    }
    lib->start(rEvent.pEvent_);
}

void SoundManager::StopEvent(const String& /*sound*/, SoundEvent& rEvent) {
    snd::AudioLibrary* lib = SoundSystem::library();
    if (!lib || !rEvent.pEvent_.isValid())
        return;
    lib->stop(rEvent.pEvent_);
    // Unpausing after the stop means PlayEvent later finds the instance unpaused.
    if (lib->getPaused(rEvent.pEvent_))
        lib->setPaused(rEvent.pEvent_, false);
}

void SoundManager::PauseEvent(const String& /*sound*/, SoundEvent& rEvent, bool pause) {
    snd::AudioLibrary* lib = SoundSystem::library();
    if (lib && rEvent.pEvent_.isValid())
        lib->setPaused(rEvent.pEvent_, pause);
}
