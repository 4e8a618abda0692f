/*
 * The first update subscribes to FlashlightOn and finds the player component. Later updates match
 * the "graphics2" light to the player's battery and flashlight flag. The message handler only
 * plays a sound and raises stateChanged; update applies the change, so the light switches on the
 * next update after the message.
 */
#include "game/actions/ActFlashlightOn.h"

#include "audio/sound/SoundComponent.h"
#include "core/level/Entity.h"
#include "core/message/MessageType.h"
#include "game/player/PlayerComponent.h"
#include "render/components/LightComponent.h"

ActFlashlightOn::ActFlashlightOn()
    : initialized(false),
      stateChanged(false),
      fadeVal(1.5707964f),
      flickerRandomizer(0),
      flickerSpeed(0.07f),
      originalDiffuse(0.0f, 0.0f, 0.0f, 0.0f) {}

ActFlashlightOn::~ActFlashlightOn() = default;

LightComponent* ActFlashlightOn::getLightComponent() const {
    Entity* entity = getEntity().lookup().get();
    if (!entity)
        return nullptr;
    return checked_handle_cast<LightComponent>(entity->getChild("graphics2"_s)).lookup().get();
}

ActionStatus ActFlashlightOn::update(Seconds) {
    // initialized is set before the lookup, so a missing player is never searched for again. Every
    // later update answers AS_InvalidHandle through hPlayerComp, which was never set.
    if (!initialized) {
        initialized = true;
        subscribe(FlashlightOn, "handleFlashlightMessage"_s);
        Entity* player = getLevelPlayer().lookup().get();
        if (!player)
            return AS_InvalidHandle;
        hPlayerComp = player->getComponentAs<PlayerComponent>("player"_s);
    }
    PlayerComponent* player = hPlayerComp.lookup().get();
    if (!player)
        return AS_InvalidHandle;
    LightComponent* light = getLightComponent();
    if (!light)
        return AS_InvalidHandle;
    // An empty battery wins over a pending change. stateChanged stays raised, so a toggle made
    // while the battery is empty is applied once charge returns.
    if (player->getCurrBatteryTimeLeft() <= 0.0) {
        light->setVisible(false);
    } else if (stateChanged) {
        stateChanged = false;
        light->setVisible(player->isFlashlightOn());
    }
    return AS_InProgress;
}

// The sound follows the message's on flag, while the light later follows the player's
// isFlashlightOn. A missing entity or "sound" only skips the sound.
void ActFlashlightOn::handleFlashlightMessage(const ReflectorPtr&, bool on) {
    stateChanged = true;
    Entity* entity = getEntity().lookup().get();
    if (SoundComponent* sound = entity ? entity->getComponentAs<SoundComponent>("sound"_s).lookup().get() : nullptr)
        sound->playSoundEffect(on ? "FlashlightOn"_s : "FlashlightOff"_s);
}

void ActFlashlightOn::reset() {
    resetStatus();
}

Handle<Action> ActFlashlightOn::clone() {
    return unchecked_handle_cast<Action>(construct<ActFlashlightOn>(defaultAllocationCategory));
}
