#include "game/actions/LeanClearance.h"

#include "core/base/String.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/math/Matrix4.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/bodies/RigidBody.h"
#include "physics/bodies/StepPlan.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "physics/shapes/PairTests.h"
#include "render/scene/ViewerComponent.h"

#include <algorithm>
#include <cmath>

namespace {

// What the eye keeps from a solid beyond the near plane's own reach.
constexpr float kLeanEyeSlack = 0.05f;
// The picture's width over its height when no window tells.
constexpr float kLeanFallbackAspect = 16.0f / 9.0f;
// Halvings of the search for the farthest clear roll: a full lean of pi/6
// narrows to half a thousandth of a radian, under a millimetre at the eyes.
constexpr int kLeanSearchSteps = 10;

// A box that stops a body stops the eye: walls, doors and boxes with a body
// that are no trigger (triggers, sensors and room bands let the body pass;
// so do items without a body, and a held item, whose volume takes part in
// nothing).
bool stopsTheEye(const BoundingVolume& volume) {
    if (volume.getTrigger() || volume.getIsPartitioningDummy())
        return false;
    switch (volume.getVolumeType()) {
        case BV_WALL:
        case BV_DOOR:
        case BV_BOX:
            return volume.body() != nullptr;
        default:
            return false;
    }
}

float windowAspect() {
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>())
        if (window->getWidth() > 0 && window->getHeight() > 0)
            return static_cast<float>(window->getWidth()) / static_cast<float>(window->getHeight());
    return kLeanFallbackAspect;
}

Vec4 turnedOffset(const Quaternion& orientation, const Vec4& offset) {
    const Vec4 v = orientation.generateRotation() * Vec4(offset.x, offset.y, offset.z, 0.0f);
    return Vec4(v.x, v.y, v.z, 0.0f);
}

Vec4 offsetPoint(const Vec4& base, const Vec4& offset) {
    return Vec4(base.x + offset.x, base.y + offset.y, base.z + offset.z, 1.0f);
}

}  // namespace

LeanClearance::LeanClearance(const Entity& player, float roll, Seconds frameTime)
    : limited(false), eyeMargin(kLeanEyeSlack) {
    const TransformComponent* transform = player.getComponentAs<TransformComponent>("transform"_s).lookup().get();
    const Entity* camera = checked_handle_cast<Entity>(player.getChild("camera"_s)).lookup().get();
    const TransformOffsetComponent* follower =
        camera ? camera->getComponentAs<TransformOffsetComponent>("parentFollower"_s).lookup().get() : nullptr;
    const BoundingVolume* volume = player.getComponentAs<BoundingVolume>("boundingVolume"_s).lookup().get();
    PartitioningGrid* grid = volume ? volume->getRegisteredGrid().lookup().get() : nullptr;
    if (!transform || !follower || !grid)
        return;

    feet = transform->getPosition();
    upright = transform->getOrientation() * Quaternion(std::cos(roll / 2.0f), 0.0f, 0.0f, -std::sin(roll / 2.0f));
    offset = follower->getPositionOffset();
    eyeNow = offsetPoint(feet, turnedOffset(upright, offset));
    if (const ViewerComponent* viewer = camera->getComponentAs<ViewerComponent>("viewer"_s).lookup().get())
        eyeMargin += nearPlaneReach(*viewer, windowAspect());

    // This frame's way across the floor, as the physics step will take it:
    // its sub-steps, each the rigid body's own linear step (gravity, added
    // by that step, only pulls down; contacts are the solids' business).
    feetNext = feet;
    if (const PhysicsComponent* body = player.getComponentAs<PhysicsComponent>("physics"_s).lookup().get()) {
        const PhysicsManager* physics = PhysicsManager::of(player);
        const StepPlan steps = physics ? physics->plan(frameTime) : StepPlan::forFrame(frameTime);
        const Vec4 a = body->getAcceleration() + body->getNetForce() * body->getInverseMass();
        Vec4 position = feet, velocity = body->getVelocity();
        for (int i = 0; i < steps.count; ++i)
            RigidBody::advanceLinear(position, velocity, a, body->getDamping(), static_cast<float>(steps.step));
        if (std::isfinite(position.x) && std::isfinite(position.z)) {
            feetNext.x = position.x;
            feetNext.z = position.z;
        }
    }

    // The solids of every cell that the rolled eye, its margin and the
    // path to it can reach.
    const float radius = std::sqrt(offset.dot(offset)) + eyeMargin;
    const Vec4 low = grid->getCellCoords(
        Vec4(std::min(feet.x, feetNext.x) - radius, 0.0f, std::min(feet.z, feetNext.z) - radius, 1.0f));
    const Vec4 high = grid->getCellCoords(
        Vec4(std::max(feet.x, feetNext.x) + radius, 0.0f, std::max(feet.z, feetNext.z) + radius, 1.0f));
    if (!(std::isfinite(low.x) && std::isfinite(low.z) && std::isfinite(high.x) && std::isfinite(high.z)))
        return;
    // Cell indices as the grid registers volumes, kept within int range (a
    // step that leaves the grid far behind reaches beyond it).
    const int columns = static_cast<int>(grid->getColumns()), rows = static_cast<int>(grid->getRows());
    const int x0 = std::max(0, PartitioningGrid::cellIndex(low.x));
    const int z0 = std::max(0, PartitioningGrid::cellIndex(low.z));
    const int x1 = std::min(columns - 1, PartitioningGrid::cellIndex(high.x));
    const int z1 = std::min(rows - 1, PartitioningGrid::cellIndex(high.z));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            for (const VolumeList* list : {&grid->getStaticGridCellList(unsigned(x), unsigned(z)),
                                           &grid->getGridCellList(unsigned(x), unsigned(z))})
                for (const GridEntry& entry : *list) {
                    const BoundingVolume* solid = entry.lookup().get();
                    if (solid && solid != volume && stopsTheEye(*solid) &&
                        std::find(solids.begin(), solids.end(), solid) == solids.end())
                        solids.push_back(solid);
                }
    limited = !solids.empty();
}

Vec4 LeanClearance::eyeAt(float roll) const {
    const Quaternion rolled = upright * Quaternion(std::cos(roll / 2.0f), 0.0f, 0.0f, std::sin(roll / 2.0f));
    return offsetPoint(feetNext, turnedOffset(rolled, offset));
}

bool LeanClearance::clear(float roll) const {
    if (!limited)
        return true;
    const Vec4 eye = eyeAt(roll);
    const Vec4 path(eye.x - eyeNow.x, eye.y - eyeNow.y, eye.z - eyeNow.z, 0.0f);
    for (const BoundingVolume* solid : solids)
        if (shapes::boxSegmentHit(*solid, eyeNow, path).collided || shapes::boxPointDistance(*solid, eye) < eyeMargin)
            return false;
    return true;
}

float LeanClearance::reach(float wanted) const {
    if (!limited || wanted == 0.0f || clear(wanted))
        return wanted;
    if (!clear(0.0f))
        return 0.0f;
    float free = 0.0f, blocked = wanted;
    for (int i = 0; i < kLeanSearchSteps; ++i) {
        const float middle = (free + blocked) / 2.0f;
        if (clear(middle))
            free = middle;
        else
            blocked = middle;
    }
    return free;
}

float LeanClearance::nearPlaneReach(const ViewerComponent& viewer, float aspect) {
    const float n = viewer.getNearClipDistance();
    if (viewer.getProjectionType() != ViewerComponent::PERSPECTIVE)
        return n;
    const float up = std::tan(viewer.getVerticalFieldOfViewAngle() / 2.0f);
    const float side = up * aspect;
    return n * std::sqrt(1.0f + up * up + side * side);
}
