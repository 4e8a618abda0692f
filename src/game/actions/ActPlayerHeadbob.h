#pragma once

#include "ai/actions/Action.h"
#include "core/math/Vector.h"
#include "game/actions/BobMotion.h"
#include "reflection/runtime/EnableReflector.h"

class PlayerComponent;
class TransformOffsetComponent;

// Bobs the player's camera while the player walks: the camera's offset (the
// "parentFollower" of the entity's child "camera") dips by 0.1 times the
// gait factor once per half sway and sways sideways by 0.05 times the gait
// factor, at the player's head-bob rate, after 0.2 s of walking; when the
// player stands both ease back. A "Footstep" plays on the entity's "sound"
// at each extreme of the sway. Reads the entity's "player". Never ends.
class ActPlayerHeadbob : public Action {
    ENABLE_REFLECTOR_AND_DC(ActPlayerHeadbob)
public:
    ActionStatus update(Seconds frameTime) override;
    // percentDone 0 and currentStatus AS_InProgress; the walk time is kept.
    void reset() override;
    Handle<Action> clone() override;

    // Finds the entity's "player" and its camera's "parentFollower".
    void getHandles();
    // The dip and the sway (with the footsteps) for one frame.
    void updateBob(Seconds frameTime, bool playerMoving);
    void updateSway(Seconds frameTime, bool playerMoving);
    // Eases the sway back to the centre.
    void centerSway(Seconds frameTime, float headbobRate);

    //! \cond
    const BobMotion& getMotion() const { return motion; }
    //! \endcond
    float getMultiplier() const { return motion.multiplier; }

protected:
    ActPlayerHeadbob();
    ~ActPlayerHeadbob() override;

private:
    Handle<PlayerComponent> hPlayerComp;
    Handle<TransformOffsetComponent> hParentFollower;
    // A footstep may play at the next extreme of the sway.
    bool step;
    // The handles are resolved and the original offset captured.
    bool initialized;
    // The phases, the gait factor, the dip so far and the camera's offset at
    // the first update.
    BobMotion motion;
};
