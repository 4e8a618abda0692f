#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/time/TimeTypes.h"

#include <vector>

class BoundingVolume;
class Entity;
class ViewerComponent;

// How far the walls let the player lean. A lean rolls the body about its
// feet, and the camera, held at eye height above them, swings out to the
// side: by 0.8 units at a full lean, well past the body's shoulders. Next to
// a wall that carries the eye (and the camera's near plane in front of it)
// through the wall's face, and the picture shows what lies behind the wall.
//
// One frame's look at the player entity: where the body stands now and
// where this frame's physics step will carry it (its velocity and the forces
// already on it, taken in the step's own sub-steps and integration; the lean
// runs before that step, and the camera is placed after it), the camera's offset and near plane, and the solid volumes
// around the body, found in the partitioning grid that the player's volume
// is listed in. A roll leaves the eye clear when the segment from the
// upright eye of now to the rolled eye of after the step meets none of
// them, and the rolled eye keeps margin() from each. Solid are the boxes
// that stop a body: walls, doors and boxes whose entity has a body and that
// are no trigger.
//
// Without a camera offset or a grid (or with no solid near), nothing limits
// the lean.
class LeanClearance {
public:
    // `player` is the entity whose "transform" the lean rolls; `roll` is the
    // part of the body's roll that the lean has applied, taken back off to
    // find the upright body.
    LeanClearance(const Entity& player, float roll, Seconds frameTime);

    // Of the rolls from 0 to `wanted` (radians, either sign), the one
    // nearest to `wanted` that leaves the eye clear. `wanted` itself when it
    // is clear or nothing limits the lean; 0 when not even the upright eye
    // is clear (the body's own contacts then push it off the wall).
    float reach(float wanted) const;
    // Whether a roll leaves the eye clear (always, when nothing limits the
    // lean).
    bool clear(float roll) const;
    // Where the camera stands after this frame's step with the body rolled
    // by `roll` from upright.
    Vec4 eyeAt(float roll) const;
    // How far the eye keeps from a solid: the reach of the camera's near
    // plane and a little more.
    float margin() const { return eyeMargin; }
    // The radius about the eye that holds the viewer's near plane, for a
    // picture `aspect` times as wide as high: the distance to the plane's
    // corners (the distance itself for a parallel viewer).
    static float nearPlaneReach(const ViewerComponent& viewer, float aspect);

private:
    bool limited;
    Vec4 feet;      // where the body stands now
    Vec4 feetNext;  // where this frame's step will leave it
    Quaternion upright;
    Vec4 offset;  // the camera's offset from the feet, in the body's frame
    Vec4 eyeNow;  // the upright eye of now
    float eyeMargin;
    std::vector<const BoundingVolume*> solids;
};
