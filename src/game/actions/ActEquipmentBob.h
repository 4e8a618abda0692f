#pragma once

#include "ai/actions/Action.h"
#include "game/actions/BobMotion.h"
#include "reflection/runtime/EnableReflector.h"

class PlayerComponent;
class TransformOffsetComponent;

// Bobs the held equipment in step with the player's walk, like the camera's
// head bob but a tenth of its size and without footsteps: it moves the
// offset ("parentFollower") of the entity that holds the action's entity,
// reading the "player" of the level's "Player". Never ends.
class ActEquipmentBob : public Action {
    ENABLE_REFLECTOR_AND_DC(ActEquipmentBob)
public:
    ActionStatus update(Seconds frameTime) override;
    // Also forgets the walk time: the equipment waits 0.2 s of walking again.
    void reset() override;
    Handle<Action> clone() override;

    // Finds the level's player and the holder's "parentFollower".
    void getHandles();
    void updateBob(Seconds frameTime, bool playerMoving);
    void updateSway(Seconds frameTime, bool playerMoving);
    void centerSway(Seconds frameTime, float headbobRate);

    //! \cond
    const BobMotion& getMotion() const { return motion; }
    //! \endcond

protected:
    ActEquipmentBob();
    ~ActEquipmentBob() override;

private:
    Handle<PlayerComponent> hPlayerComp;
    Handle<TransformOffsetComponent> hParentFollower;
    bool initialized;
    BobMotion motion;
};
