/*
 * Maps four trigger entry points onto one dispatcher, fire. fire finds the sibling "sound"
 * component and plays or stops the stored event name as a sound effect or as music. When
 * positional, fire afterwards moves the sibling transform to the fixed position. For a played
 * sound, it also makes the entity owning the triggering body that component's listener.
 */
#include "audio/triggers/SoundTrigger.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/object/ObjectMap.h"

SoundTrigger::SoundTrigger() : sfx(false), positional(false), position(0.0f, 0.0f, 0.0f, 0.0f) {}

SoundTrigger::~SoundTrigger() = default;

void SoundTrigger::fire(Action action, const Handle<AbstractComponent>& phys) {
    SoundComponent* sc = getSiblingAs<SoundComponent>("sound"_s).lookup().get();
    // With no sibling "sound" component the trigger does nothing at all, including the positional
    // move.
    if (!sc)
        return;
    switch (action) {
        case Action::PlaySound:
            sc->playSoundEffect(sound);
            break;
        case Action::PlayMusic:
            sc->playMusic(sound);
            break;
        case Action::StopSound:
            sc->stopSoundEffect(sound);
            break;
        case Action::StopMusic:
            sc->stopMusic(sound);
            break;
    }
    if (!positional)
        return;
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
        t->setPosition(position);
    // The listener changes only on PlaySound and only when the body handle still resolves.
    if (action == Action::PlaySound)
        if (AbstractComponent* body = phys.lookup().get())
            sc->setListener(checked_handle_cast<Entity>(body->getParent()));
}

void SoundTrigger::playSound(Handle<AbstractComponent> phys) {
    fire(Action::PlaySound, phys);
}

void SoundTrigger::playMusic(Handle<AbstractComponent> phys) {
    fire(Action::PlayMusic, phys);
}

void SoundTrigger::stopSound(Handle<AbstractComponent> phys) {
    fire(Action::StopSound, phys);
}

void SoundTrigger::stopMusic(Handle<AbstractComponent> phys) {
    fire(Action::StopMusic, phys);
}
