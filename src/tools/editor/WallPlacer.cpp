/*
 * Builds and reshapes wall entities from two world points picked with the mouse. onMouseDown
 * records the ends in mouseClicks and counts them in numClicks. The second press calls placeWall,
 * which creates the wall from the pattern in the map holding the midpoint. While that button stays
 * down, onMouseMoveAbsolute keeps calling moveWall on currentWall. onMouseUp after the second end
 * resets the count, so the next press starts a new wall.
 */
#include "tools/editor/WallPlacer.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/level/Coordinator.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/runtime/Variant.h"

#include <cmath>

const String WallPlacer::WallLevel = "objects.GameObjects"_s;
const String WallPlacer::WallPattern = "Wall"_s;

namespace {

constexpr float kWallHeight = 2.7432f;
// Half of kWallHeight, so a box centred at this height stands on y = 0.
constexpr float kWallCentreHeight = 1.3716f;
constexpr float kWallThickness = 1.0f;

}  // namespace

WallPlacer::WallPlacer() : numClicks(0), down(false), prevCursorMode(WindowSystem2::CURSOR_ABSOLUTE) {}

WallPlacer::~WallPlacer() = default;

// Starting at zero drops any end left over from an earlier activation; prevCursorMode is handed to
// freeCursor here and back to restoreCursor in onDeactivate.
void WallPlacer::onActivate() {
    numClicks = 0;
    freeCursor(prevCursorMode);
}

void WallPlacer::onDeactivate() {
    restoreCursor(prevCursorMode);
}

void WallPlacer::onMouseDown(unsigned, float x, float y) {
    // Both ends are recorded while a drag is under way: a press of a second
    // button then has no end left to fix.
    if (numClicks >= 2)
        return;
    mouseClicks[numClicks] = screenToWorld(x, y, 0.5f);
    ++numClicks;
    down = true;
    if (numClicks == 2)
        currentWall = placeWall();
}

void WallPlacer::onMouseUp(unsigned, float, float) {
    // A release after only the first press keeps numClicks at 1, so the next press fixes the
    // second end; after the second end the count goes back to 0.
    down = false;
    if (numClicks >= 2)
        numClicks = 0;
}

void WallPlacer::onMouseMoveAbsolute(float x, float y) {
    if (!down || numClicks < 2)
        return;
    // Only the far end follows the cursor; mouseClicks[0] stays where the first press put it.
    mouseClicks[1] = screenToWorld(x, y, 0.5f);
    moveWall(currentWall, mouseClicks[0], mouseClicks[1]);
}

Handle<Entity> WallPlacer::placeWall() {
    Coordinator* level = getLevelCoordinator().lookup().get();
    if (!level)
        return Handle<Entity>();
    // The map is chosen by the midpoint of the two ends; with no map there is a warning and an
    // invalid handle.
    const MapRootEntity* map = level->findMap((mouseClicks[0] + mouseClicks[1]) * 0.5f).lookup().get();
    KV_CHECK_WARN(map, Handle<Entity>(), "Could not find a map to put the object in");
    Handle<Entity> wall = createFromPattern(WallLevel, WallPattern, map->getHandle());
    const Entity* entity = wall.lookup().get();
    if (!entity)
        return Handle<Entity>();
    // A wall without a transform stays in the map but is never shaped.
    if (!entity->getComponentAs<TransformComponent>("transform"_s).lookup())
        KV_WARN("Placed object does not have a transform. The object is still in the map.");
    else
        moveWall(wall, mouseClicks[0], mouseClicks[1]);
    return wall;
}

void WallPlacer::moveWall(Handle<Entity> e, const Vec4& startVec, const Vec4& endVec) {
    const Vec4 d = endVec - startVec;
    // The length is the full four-component distance plus 0.999; for example, ends 5 apart give
    // 5.999.
    const float length = float(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w) + 1.0 - 0.001);
    const Vec4 mid = (startVec + endVec) * 0.5f;
    // Two ends straight above one another give no heading: the wall keeps
    // the unturned one instead of a NaN that would be saved with the map.
    float theta = 0.0f;
    if (d.x != 0.0f || d.z != 0.0f) {
        // With d.x = 0 and d.z nonzero the slope is infinite and atan gives a quarter turn; for
        // example, d = (3, 0, 4) gives slope 4/3 and theta ≈ -0.927.
        const float slope = d.z / d.x;
        theta = float(-std::atan(double(slope)));
    }
    const Quaternion q(std::cos(theta / 2), 0.0f, std::sin(theta / 2), 0.0f);
    // (sin theta, cos theta) is perpendicular to the drawn line in x and z, so shifting by half of
    // kWallThickness puts one face on the line; y is fixed at kWallCentreHeight.
    const Vec4 position(mid.x + 0.5f * std::sin(theta), kWallCentreHeight, mid.z + 0.5f * std::cos(theta), mid.w);
    // One extent serves as both the transform's scale and the bounding volume's hitBox, with w set
    // to 0.
    const Vec4 extent(length, kWallHeight, kWallThickness, 0.0f);

    Entity* entity = e.lookup().get();
    // The shape is computed before the look-up; an unresolved or dying entity is left untouched.
    if (!entity || entity->isDying())
        return;
    if (TransformComponent* transform = entity->getComponentAs<TransformComponent>("transform"_s).lookup().get()) {
        transform->setPropertyValue("position"_s, Variant(position), true);
        transform->setPropertyValue("orientation"_s, Variant(q), true);
        transform->setPropertyValue("scale"_s, Variant(extent), true);
    }
    if (BoundingVolume* volume = entity->getComponentAs<BoundingVolume>("boundingVolume"_s).lookup().get())
        volume->setPropertyValue("hitBox"_s, Variant(extent), true);
}
