/*
 * Finds the bounding volume in front of the player's camera and switches the reticle texture to
 * match. find resolves the reticle quad and the camera transform under the player, then the
 * partitioning grid of the map the camera belongs to, through cameraMap. Any missing piece gives
 * an empty handle and the plain reticle. Otherwise one segment is cast through the grid, and a
 * live hit shows the object reticle and is returned.
 */
#include "game/player/InteractorSearch.h"

#include "core/base/String.h"
#include "core/level/Coordinator.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/object/Object.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "render/drawables/QuadComponent2.h"

namespace {

const char* const reticleTexture = "reticle.dds";
const char* const reticleObjectTexture = "reticleObject.dds";

// The map the camera looks from. A level without maps (or a camera outside
// any level) has nothing to interact with; that is no fault, so the lookup,
// which reports a missing map as one, is not asked every frame then.
Handle<MapRootEntity> cameraMap(TransformComponent& camera) {
    if (camera.getAncestorOfType<MapRootEntity>().lookup())
        return camera.findMap();
    const Coordinator* level = camera.getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return Handle<MapRootEntity>();
    // A map anywhere among the level's children is enough for findMap to be asked, even when the
    // camera is not under that map.
    for (const Handle<Object>& child : level->getChildren())
        if (checked_handle_cast<MapRootEntity>(child).lookup())
            return camera.findMap();
    return Handle<MapRootEntity>();
}

}  // namespace

Handle<BoundingVolume> InteractorSearch::find(const Object& player, const BoundingVolume* volume) {
    QuadComponent2* reticle =
        checked_handle_cast<QuadComponent2>(player.getDescendantByPath("reticle/graphics2"_s)).lookup().get();
    TransformComponent* camera =
        checked_handle_cast<TransformComponent>(player.getDescendantByPath("camera/transform"_s)).lookup().get();
    PartitioningGrid* grid = nullptr;
    // The grid is looked up only once the camera resolves to a map, so a level with no map child
    // leaves grid null.
    if (camera)
        if (const MapRootEntity* map = cameraMap(*camera).lookup().get())
            grid = checked_handle_cast<PartitioningGrid>(
                       map->getDescendantByPath(".MapData_partitioningGrid/partitioning"_s))
                       .lookup()
                       .get();

    // The texture is only requested again when it changes.
    auto showReticle = [reticle](const char* texture) {
        const String name = String::fromStaticCString(texture);
        if (reticle && !(reticle->getTextureName() == name))
            reticle->setTexture(name);
    };

    if (!volume || !camera || !grid) {
        showReticle(reticleTexture);
        return Handle<BoundingVolume>();
    }

    // The camera's local +z, turned by its orientation, is the look direction.
    const Vec4 forward = camera->getOrientation().generateRotation() * Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    const Vec4 eye = camera->getPosition();
    // Example: a hit box 1 deep starts the segment 0.5 ahead of the eye, and w is copied from the
    // eye unchanged.
    const float startDistance = volume->getHitBox().z / 2.0f;
    const Vec4 begin(eye.x + forward.x * startDistance, eye.y + forward.y * startDistance,
                     eye.z + forward.z * startDistance, eye.w);
    // With a unit forward, the segment reaches 2 units beyond its start.
    const Vec4 dir = forward * 2.0f;
    const SegmentHit hit = grid->checkSegment(begin, dir, true);
    // A collision whose volume no longer resolves counts as a miss.
    if (hit.first.collided && hit.second.lookup().get()) {
        showReticle(reticleObjectTexture);
        return hit.second;
    }
    showReticle(reticleTexture);
    return Handle<BoundingVolume>();
}
