/*
 * Each frame, resolves the parent entity and lets its flat "graphics2" component place the
 * entity's transform from windowPosition's x and y, each axis read in its own unit. It then writes
 * windowPosition.z into the transform's z.
 */
#include "render/components/ScreenSpaceHelperComponent.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "render/scene/GraphicsComponent2.h"

ScreenSpaceHelperComponent::ScreenSpaceHelperComponent()
    : windowCoordinateSystemX(WCS_NORMALIZED),
      windowCoordinateSystemY(WCS_NORMALIZED),
      windowPosition(0, 0, 0, 0),
      relToParent(false) {}

ScreenSpaceHelperComponent::~ScreenSpaceHelperComponent() = default;

void ScreenSpaceHelperComponent::doFrame() {
    Entity* entity = checked_handle_cast<Entity>(getParent()).lookup().get();
    // A parent that no longer resolves ends the frame's work without a report.
    if (!entity)
        return;
    // Anything but a flat component under "graphics2" is left where it is.
    if (FlatGraphicsComponent* flat = entity->getComponentAs<FlatGraphicsComponent>("graphics2"_s).lookup().get()) {
        const WindowCoordinate coord(windowPosition.x, windowPosition.y, windowCoordinateSystemX,
                                     windowCoordinateSystemY);
        flat->updateTransformByWindowCoordinates(
            coord, relToParent ? checked_handle_cast<Entity>(getParent()) : Handle<Entity>());
    }
    if (TransformComponent* t = entity->getComponentAs<TransformComponent>("transform"_s).lookup().get()) {
        // Runs after the flat update, so x and y keep whatever that update wrote, and the
        // transform ends with windowPosition.z as its depth.
        Vec4 p = t->getPosition();
        p.z = windowPosition.z;
        t->setPosition(p);
    }
}
