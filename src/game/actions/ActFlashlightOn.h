#pragma once

#include "ai/actions/Action.h"
#include "core/math/PerlinNoise.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

class LightComponent;
class PlayerComponent;

// Switches the flashlight's light (the "graphics2" LightComponent of the
// action's entity) with the player: each "FlashlightOn" plays "FlashlightOn"
// or "FlashlightOff" on the entity's "sound" and makes the next update with
// charge left show the light as the player's flashlightOn says. While the
// battery is empty the light is kept off. The player is the "player" of the
// level's "Player", looked up once. Never ends.
class ActFlashlightOn : public Action {
    ENABLE_REFLECTOR_AND_DC(ActFlashlightOn)
public:
    ActionStatus update(Seconds frameTime) override;
    // percentDone 0 and currentStatus AS_InProgress; elapsedTime is kept.
    void reset() override;
    Handle<Action> clone() override;

    // Plays the switch sound and marks the change for the next update.
    void handleFlashlightMessage(const ReflectorPtr& messageType, bool on);

    bool getStateChanged() const { return stateChanged; }

protected:
    ActFlashlightOn();
    ~ActFlashlightOn() override;

private:
    //! \cond
    // The entity's light, or nothing.
    LightComponent* getLightComponent() const;
    //! \endcond

    Handle<PlayerComponent> hPlayerComp;
    // The first update has run (it subscribes and finds the player, once).
    bool initialized;
    // A "FlashlightOn" waits to be applied.
    bool stateChanged;
    // Kept for a fading and flickering light; nothing reads them yet.
    float fadeVal;
    int32_t flickerRandomizer;
    float flickerSpeed;
    Vec4 originalDiffuse;
    PerlinNoise noiseGenerator;
};
