#pragma once

#include "core/base/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/bodies/RigidBody.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

class AbstractComponent;
class DebugCollectorComponent;

// The body of a hinged door (key "physics" of a door entity): it never
// translates and turns only about its hinge. Opening swings it away from the
// player, to a quarter turn at most either way from its closed angle;
// closing swings it back until it would pass the closed angle. It plays
// "DoorOpen" and "DoorLocked" through the entity's "sound" component when
// there is one.
//
// Angles are in radians about `pivot` (its direction: the door turns about
// the normalised axis, whatever its length within setPivot's bounds);
// prevAngle is how far the door stands open (signed). The door's closed
// orientation is closedAngle about the pivot; a hinge given afterwards keeps
// that orientation and only decides how the door swings from it, and a
// closed angle given afterwards turns it about that hinge. So the closed
// orientation depends on the order in which the two were given: it is a
// value of its own (closedOrientation), which a saved map keeps with them.
//
// The player's side decides the swing: a player on the side where the door's
// x axis crossed with the way to the player points up turns the door about -y
// (the swing angle of the default -y hinge grows), one on the other side
// about +y. A hinge that is not vertical swings the same way about its own
// axis taken pointing up.
class DoorPhysics : public RigidBody {
    ENABLE_REFLECTOR_AND_DC(DoorPhysics)
public:
    // One sub-step of the door: integrates the torque into the angular
    // velocity (only its part along the hinge axis survives), advances the
    // swing angle and turns the transform about the hinge by as much,
    // stopping at the open limit (a step that would pass it ends at it, and
    // the angular velocity becomes 0) or at the last angle before the closed
    // one, which is at most the default speed's step of 1/60 s (0.0255 rad)
    // from it: a closing door comes to rest shut at any speed and step. No
    // linear motion. The sub-steps of a frame swing the door as far as one
    // step of the whole frame would. A torque that would make the swing not
    // a number is refused (see RigidBody).
    void advance(Seconds step) override;
    // Caches the transform and turns it to its closed orientation and by
    // prevAngle about the pivot from there, so a door saved half open comes
    // back half open. A swing angle beyond the open limits is first brought
    // within them, as setPrevAngle does.
    void onLoadComplete() override;
    // The numeric setters refuse values that are not finite with a warning
    // (see PhysicsComponent). setPivot also refuses, with an error, an axis
    // of length 1e-6 or less or more than 1e18, about which the door would
    // not swing; the door keeps the axis it had. A new axis keeps the door's
    // closed orientation (closedAngle then turns the door about the new axis
    // from there), and a door that has loaded stands at its swing angle about
    // the new axis at once. A door swinging goes on about the new axis the
    // way it swung: on to its stop, or shut.
    void setPivot(Vec4 piv);
    Vec4 getPivot() const { return pivot; }
    void setPivotPosition(Vec4 pivPos);
    // Stores the flag only; no motion starts.
    void setOpen(bool val) { opening = val; }
    bool getOpen() const { return opening; }
    // Nothing when already opening. A locked door plays "DoorLocked" and
    // stays shut. Otherwise `other` (the player's component) must resolve
    // under an entity with a transform; the door then swings away from the
    // player's side and plays "DoorOpen".
    void openDoor(Handle<AbstractComponent> other);
    // When opening: swings the door back towards its closed angle, from
    // whichever side and about whichever hinge axis, and plays "DoorOpen".
    // `other` is not used.
    void closeDoor(Handle<AbstractComponent> other);
    Vec4 getPivotPosition() const { return pivotPosition; }
    // The angle (radians) by which tools have turned the door since it was
    // made; kept with the door, not used by its swing.
    void setOffsetAngle(float angle);
    float getOffsetAngle() const { return offsetAngle; }
    // closeDoor when open, else openDoor.
    virtual void interact(Handle<AbstractComponent> player);
    void setLocked(bool lock) { locked = lock; }
    bool getLocked() const { return locked; }
    // A swing angle beyond the open limits is brought within them, to the
    // same place when it is whole turns off, else to the nearer limit, with
    // a warning naming the door. A door that has loaded stands at the angle
    // at once; no motion starts.
    void setPrevAngle(float angle);
    float getPrevAngle() const { return prevAngle; }
    // The closed orientation turns about the pivot with the closed angle,
    // and a door that has loaded turns with it at once, as for setPrevAngle.
    void setClosedAngle(float angle);
    float getClosedAngle() const { return closedAngle; }
    // The door's orientation when closed, which the pivot and the closed
    // angle turn as said above. Setting it turns a loaded door to stand at
    // its swing angle from there; an orientation that is not finite or of
    // zero length is refused with a warning. Set after the closed angle, and
    // before or after the pivot (which keeps it), it gives back the pose a
    // door was saved in, whatever order its hinge and closed angle were set.
    void setClosedOrientation(Quaternion q);
    Quaternion getClosedOrientation() const { return orientationAt(0.0f); }
    // Two unit lines from the door's position: the closed direction in
    // yellow and the current one in pink.
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    // The swing speed in radians a second, of opening and closing. A speed
    // that is not finite or below 0.01 (a door that swings the wrong way or
    // not at all never shuts) is refused with a warning, and the door keeps
    // its speed; one above 30 pi (94.2), a quarter turn in 1/60 s, is taken
    // as that, with a warning: no step shows a faster swing.
    void setClosingVelocity(float vel);
    float getClosingVelocity() const { return closingVelocity; }

protected:
    DoorPhysics();
    ~DoorPhysics() override;

private:
    // The pivot with w 0, normalised.
    Vec4 hingeAxis() const;
    // The rotation by `angle` about the normalised pivot.
    Quaternion rotationAboutPivot(float angle) const;
    // The door's orientation when it stands `swing` open from closed.
    Quaternion orientationAt(float swing) const;
    // prevAngle = angle, brought within the open limits (with a warning when
    // it was not).
    void takeSwingAngle(float angle);
    // Turns a loaded door's transform to stand at its swing angle.
    void standAtSwingAngle();
    // Plays a sound effect of the entity's "sound" component, if it has one.
    void playDoorSound(const String& sound);

    float offsetAngle;
    Vec4 pivot;
    Vec4 pivotPosition;
    float prevAngle;
    float closedAngle;
    // What closedAngle turns about the pivot to give the closed orientation:
    // none until a new hinge axis keeps the orientation the door had.
    Quaternion closedBase;
    float targetAngle;
    float closingVelocity;
    bool opening;
    int32_t closeDirection;
    bool locked;
};
