#pragma once

#include "ai/actions/Action.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

class Entity;

// Watches the flashlight's charge for a flicker to come: it finds the
// level's "Player", waits until the player's body holds the flashlight and
// from then on counts the time it is held, checking after delayTime that the
// flashlight's "graphics2" light is there. It changes nothing that can be
// seen. Never ends.
class ActFlashlightFlicker : public Action {
    ENABLE_REFLECTOR_AND_DC(ActFlashlightFlicker)
public:
    // How full the battery is; nothing uses it yet.
    enum AmmoLevel : int32_t {
        AL_LOW = 0,
        AL_EMPTY = 1,
        AL_MID = 2,
        AL_HIGH = 3,
        AL_MAX = 4,
    };

    ActionStatus update(Seconds frameTime) override;
    // Also forgets the time held and the flicker under way.
    void reset() override;
    Handle<Action> clone() override;

    // Does nothing; no message is subscribed to it.
    void handleAmmoMessage(const ReflectorPtr& messageType, uint32_t ammo);

    Seconds getDelayTime() const { return delayTime; }
    void setDelayTime(Seconds time) { delayTime = time; }

protected:
    ActFlashlightFlicker();
    ~ActFlashlightFlicker() override;

private:
    Handle<Entity> hPlayer;
    bool addedInfo;
    bool flickering;
    // The level's "Player" is still to be found.
    bool lookupPlayer;
    float flickerTime;
    float flickerLength;
    bool flashlightOn;
    float onMin;
    float onMax;
    float offMin;
    float offMax;
    // Time the flashlight is held before the light is checked.
    Seconds delayTime;
    Vec4 originalDiffuse;
};
