/*
 * Builds hinged doors from a script pattern and keeps the newest one as `lastDoor`. It also keeps
 * up to `kDoorListCapacity` door handles in `doorList`, with the oldest first. `orientDoor` and
 * `rotateDoor` differ only in how they set the door's own orientation and how far the hinge angle
 * drops. Both pass that work to `turnDoor`, which then carries the children, the scales and the
 * hinge pivot along. Every turn acts on `lastDoor` only, so a later `createDoor` moves the target
 * to the new door.
 */
#include "tools/editor/DoorPlacer.h"

#include "core/level/Coordinator.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/system/GameLoopSystem.h"
#include "physics/bodies/DoorPhysics.h"
#include "reflection/python/PythonIntegration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

const String DoorPlacer::doorLevel = "DemoLevel"_s;
const String DoorPlacer::doorPattern = "Door"_s;

namespace {

// The child entity's transform, if it has both.
TransformComponent* childTransform(const Entity& door, const String& name) {
    // Null when the door has no child of that name or the child has no "transform" component;
    // callers skip that part.
    Entity* child = checked_handle_cast<Entity>(door.getChild(name)).lookup().get();
    return child ? child->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
}

// All four components, w included, are made non-negative.
Vec4 absolute(const Vec4& v) {
    return Vec4(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), std::fabs(v.w));
}

}  // namespace

DoorPlacer::DoorPlacer() : active(false) {}

DoorPlacer::~DoorPlacer() = default;

Handle<Entity> DoorPlacer::createDoor(const Vec4& position) {
    GameLoopSystem* loop = GameLoop();
    Coordinator* level = loop ? loop->getCurrentlyActiveCoordinator().lookup().get() : nullptr;
    if (!level)
        return Handle<Entity>();
    const Handle<Object> map = unchecked_handle_cast<Object>(level->findMap(position));
    Handle<Entity> door;
    bool built = false;
    try {
        // An empty String is passed as the name, unlike the editor camera's load, which names its
        // entity.
        door = checked_handle_cast<Entity>(loadFromPatternToHandle(doorLevel, doorPattern, map, String()));
        built = true;
    } catch (...) {
        // Dropped on purpose (see the header); describing takes the error.
        describeCurrentException();
    }
    // After a failed load `lastDoor` is untouched, so turns keep acting on the previous door.
    if (!built)
        return Handle<Entity>();
    // A door that is already null or dying still becomes `lastDoor` and is returned, but it is not
    // listed or placed.
    lastDoor = door;
    Entity* e = lastDoor.lookup().get();
    if (!e || e->isDying())
        return lastDoor;
    // Full at 20 entries: the oldest handle is dropped before the new one goes at the back.
    if (doorList.size() == kDoorListCapacity)
        doorList.pop_front();
    doorList.push_back(unchecked_handle_cast<Object>(lastDoor));
    if (TransformComponent* t = e->getComponentAs<TransformComponent>("transform"_s).lookup().get())
        t->setPosition(position);
    if (TransformComponent* opener = childTransform(*e, "opener"_s))
        opener->setPosition(Vec4(position.x + 1.0f, position.y, position.z + 2.0f, position.w));
    if (TransformComponent* closer = childTransform(*e, "closer"_s))
        closer->setPosition(Vec4(position.x + 1.0f, position.y, position.z - 2.0f, position.w));
    return lastDoor;
}

template <class Orient>
void DoorPlacer::turnDoor(const Quaternion& q, Orient&& orient, float angleDrop) {
    Entity* door = lastDoor.lookup().get();
    if (!door || door->isDying())
        return;
    TransformComponent* t = door->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    if (!t)
        return;
    // The door's orientation is set first; its position is not changed, so the children below turn
    // about the door's current position.
    orient(*t);
    const Matrix4 r = q.generateRotation();
    for (const String& name : {"opener"_s, "closer"_s}) {
        TransformComponent* c = childTransform(*door, name);
        if (!c)
            continue;
        // Offset from the door, rotated, then added back: a child 2 ahead of the door ends up 2
        // along the rotated forward axis.
        c->setPosition(r * (c->getPosition() - t->getPosition()) + t->getPosition());
        c->setOrientation(t->getOrientation());
        // A rotated scale vector can have swapped axes and negative signs; fabs keeps every extent
        // positive.
        c->setScale(absolute(r * c->getScale()));
    }
    if (DoorPhysics* hinge = door->getComponentAs<DoorPhysics>("physics"_s).lookup().get()) {
        // The pivot is rotated as a vector about the origin, not about the door's position.
        hinge->setPivotPosition(r * hinge->getPivotPosition());
        hinge->setOffsetAngle(hinge->getOffsetAngle() - angleDrop);
    }
}

void DoorPlacer::orientDoor(const Quaternion& q) {
    // A quaternion that is not of unit length must not give a NaN angle.
    const double cosHalf = std::clamp(static_cast<double>(q.r), -1.0, 1.0);
    // q.r is cos(angle/2): r = 1 gives 0, r = 0 gives pi (a half turn), r = -1 gives 2*pi.
    const float angle = 2.0f * static_cast<float>(std::acos(cosHalf));
    turnDoor(
        q, [&](TransformComponent& t) { t.setOrientation(q); }, angle);
}

void DoorPlacer::rotateDoor(const Quaternion& q) {
    // The lambda holds q by reference, which is sound because `turnDoor` calls it before
    // returning.
    turnDoor(
        q,
        [&](TransformComponent& t) {
            Quaternion turned = t.getOrientation();
            turned *= q;
            t.setOrientation(turned);
        },
        static_cast<float>(std::numbers::pi / 6.0));
}
