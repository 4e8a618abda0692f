#pragma once

#include "ai/actions/Action.h"
#include "reflection/runtime/EnableReflector.h"

// Starts the level's ambient music "Ambience" on its entity's "sound"
// component, once. Never ends; until the entity and its sound component
// resolve it answers AS_InvalidHandle and tries again.
class ActPlaySounds : public Action {
    ENABLE_REFLECTOR_AND_DC(ActPlaySounds)
public:
    ActionStatus update(Seconds frameTime) override;
    // A fresh instance: a copy of a tree starts the music again.
    Handle<Action> clone() override;

    bool getPlayed() const { return played; }

protected:
    ActPlaySounds();
    ~ActPlaySounds() override;

private:
    // The music has been started; reset keeps it, so a reset never starts
    // the music a second time.
    bool played;
};
