/*
 * An AI action that plays one idle sound effect through the entity's "sound" component the first
 * time it finds that component, and then reports itself in progress forever.
 */
#include "game/actions/ActBlobSounds.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"
#include "physics/bodies/RigidBody.h"

ActBlobSounds::ActBlobSounds() = default;

ActBlobSounds::~ActBlobSounds() = default;

ActionStatus ActBlobSounds::update(Seconds frameTime) {
    // A nonzero elapsedTime marks the sound as already started, so nothing plays again.
    if (elapsedTime != 0.0)
        return AS_InProgress;
    Entity* entity = getEntity().lookup().get();
    SoundComponent* sound = entity ? entity->getComponentAs<SoundComponent>("sound"_s).lookup().get() : nullptr;
    if (!sound)
        return AS_InvalidHandle;
    // Sets the listener before the effect is started, so the effect is heard from the player.
    sound->setPlayerAsListener();
    elapsedTime += frameTime;
    sound->playSoundEffect("BlobIdle"_s);
    return AS_InProgress;
}

void ActBlobSounds::reset() {
    resetStatus();
}

Handle<Action> ActBlobSounds::clone() {
    return unchecked_handle_cast<Action>(construct<ActBlobSounds>(defaultAllocationCategory));
}
