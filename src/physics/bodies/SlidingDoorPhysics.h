#pragma once

#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/bodies/RigidBody.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

class AbstractComponent;

// The body of a sliding door: it slides along its velocity by at most the x
// size of its bounding volume's hit box, from the closed place (offset 0) to
// the open place (offset W) and back. Opening and closing add or take away
// the opening velocity (times `direction`); the step moves the door along
// its whole velocity but never further than the room left on its track, and
// stops it at either end. A door placed relative to a parent object (a
// "parentFollower" component) shifts that component's position offset by the
// same amount. Opening and closing play no sound.
class SlidingDoorPhysics : public RigidBody {
    ENABLE_REFLECTOR_AND_DC(SlidingDoorPhysics)
public:
    enum DIRECTION : int32_t {
        Left = 0,
        Right = 1,
    };

    // The door moves when the entity has a transform and a bounding volume;
    // without either it does nothing (forces stay).
    bool beginFrame(Seconds frameTime) override;
    // One sub-step of the slide; the sub-steps of a frame slide the door as
    // far as one step of the whole frame would.
    void advance(Seconds step) override;
    int32_t getDirection() const { return direction; }
    // Any integer is kept; 0 (Left) makes opening and closing add nothing.
    void setDirection(int32_t dir) { direction = dir; }
    Vec4 getOpenVelocity() const { return openVelocity; }
    // Refuses a velocity that is not finite with a warning.
    void setOpenVelocity(Vec4 vel);
    void setLocked(bool lock) { locked = lock; }
    bool getLocked() const { return locked; }
    // Unless locked: adds direction x openVelocity (turned into world space
    // unless the door follows a parent) to the velocity, or takes it away
    // when `bottom` is set, and marks the door open. `player` is not used.
    void openDoor(Handle<AbstractComponent> player, bool bottom);
    // The mirror image of openDoor; clears open.
    void closeDoor(Handle<AbstractComponent> player, bool bottom);
    // Refuses an offset that is not finite with a warning.
    void setCurrentOffset(float offset);
    float getCurrentOffset() const { return currentOffset; }
    // closeDoor when open, else openDoor.
    virtual void interactWithPlayer(Handle<AbstractComponent> player, bool bottom);
    void onLoadComplete() override;
    bool getOpen() const { return open; }
    // Stores the flag only; no motion starts.
    void setOpen(bool isOpen) { open = isOpen; }

protected:
    SlidingDoorPhysics();
    ~SlidingDoorPhysics() override;

private:
    // direction x openVelocity, in world space unless the door follows a
    // parent.
    Vec4 pushVelocity() const;

    bool open;
    int32_t direction;
    Vec4 openVelocity;
    bool locked;
    float currentOffset;
};
