#pragma once

#include "game/actions/ActWalkBob.h"
#include "reflection/runtime/EnableReflector.h"

// Bobs the player's camera while the player walks: the camera's offset (the
// "parentFollower" of the entity's child "camera") dips by 0.1 times the
// gait factor once per half sway and sways sideways by 0.05 times the gait
// factor, at the player's head-bob rate, after 0.2 s of walking; when the
// player stands both ease back. A "Footstep" plays on the entity's "sound"
// at each extreme of the sway. Reads the entity's "player". Never ends.
class ActPlayerHeadbob : public ActWalkBob {
    ENABLE_REFLECTOR_AND_DC(ActPlayerHeadbob)
public:
    // percentDone 0 and currentStatus AS_InProgress; the walk time is kept.
    void reset() override;
    Handle<Action> clone() override;

    // Finds the entity's "player" and its camera's "parentFollower".
    void getHandles() override;

    float getMultiplier() const { return motion.multiplier; }

protected:
    ActPlayerHeadbob();
    ~ActPlayerHeadbob() override;

    // The footstep at each extreme of the sway.
    void onSway(PlayerComponent& player) override;

private:
    // A footstep may play at the next extreme of the sway.
    bool step;
};
