#pragma once

#include "core/base/String.h"
#include "core/level/Entity.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstddef>
#include <deque>

// A developer's helper, driven by scripts, that puts hinged doors into the
// running level and turns them. createDoor builds a door from the pattern
// `doorPattern` of the module `doorLevel` in the map that holds the given
// point, and puts the door's child entities "opener" and "closer" beside it;
// orientDoor and rotateDoor then turn the last door made together with
// those children, the pivot position of its hinged body and that body's
// offsetAngle. Unlike the editor's tools it takes no mouse or key input.
//
// Its transform changes are written straight into the transforms, not
// through their reflected properties, so doors placed this way are not
// marked for saving with the map. Missing door parts are skipped.
class DoorPlacer : public Object {
    ENABLE_REFLECTOR_AND_DC(DoorPlacer)
public:
    // The Python module and pattern of the door.
    static const String doorLevel;
    static const String doorPattern;
    // How many of the doors made are remembered.
    static constexpr size_t kDoorListCapacity = 20;

    // A new door at `position` in the running level's map that holds it;
    // the opener goes 1 to the right and 2 ahead of it, the closer 1 to the
    // right and 2 behind. Invalid when there is no running level, and when
    // the pattern fails (the error is dropped: the door placer is a quick
    // tool, and the last door stays the one it turns).
    Handle<Entity> createDoor(const Vec4& position);
    // Turns the last door further by q (its orientation times q); its
    // children turn with it about its position and the hinge's offset angle
    // drops by a twelfth of a turn, whatever q is.
    void rotateDoor(const Quaternion& q);
    // Sets the last door's orientation to q; its children and hinge pivot
    // are turned by q from where they are, and the hinge's offset angle
    // drops by q's angle.
    void orientDoor(const Quaternion& q);
    void setActive(bool act) { active = act; }

    Handle<Entity> getLastDoor() const { return lastDoor; }
    const std::deque<Handle<Object>>& getDoorList() const { return doorList; }

protected:
    DoorPlacer();
    ~DoorPlacer() override;

private:
    // Sets the door's orientation through `orient`, turns its children and
    // its hinge's pivot by q and lowers the offset angle by `angleDrop`.
    template <class Orient>
    void turnDoor(const Quaternion& q, Orient&& orient, float angleDrop);

    bool active;
    Handle<Entity> lastDoor;
    std::deque<Handle<Object>> doorList;
};
