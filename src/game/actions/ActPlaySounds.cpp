/*
 * Starts the music on the first update that finds the entity's "sound". After that, elapsedTime
 * serves as the mark that the work is done.
 */
#include "game/actions/ActPlaySounds.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"

ActPlaySounds::ActPlaySounds() : played(false) {}

ActPlaySounds::~ActPlaySounds() = default;

ActionStatus ActPlaySounds::update(Seconds frameTime) {
    // Once elapsedTime has grown, nothing is looked up again. A first update with frameTime 0
    // leaves it at 0, so the next update checks again, and played keeps the music from starting
    // twice.
    if (elapsedTime != 0.0)
        return AS_InProgress;
    Entity* entity = getEntity().lookup().get();
    SoundComponent* sound = entity ? entity->getComponentAs<SoundComponent>("sound"_s).lookup().get() : nullptr;
    if (!sound)
        return AS_InvalidHandle;
    if (!played) {
        played = true;
        sound->playMusic("Ambience"_s);
    }
    elapsedTime += frameTime;
    return AS_InProgress;
}

Handle<Action> ActPlaySounds::clone() {
    return unchecked_handle_cast<Action>(construct<ActPlaySounds>(defaultAllocationCategory));
}
