#include "game/player/FlashlightMount.h"

#include "core/level/Entity.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/math/Vector.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "render/components/LightComponent.h"

namespace {

// Where a picked-up flashlight hangs from the camera: right, below, in front.
const Vec4 flashlightOffset(0.15f, -0.1f, 0.25f, 0.0f);

}  // namespace

void FlashlightMount::hang(PhysicsComponent& body, Entity& item, Entity& camera) {
    // Recorded under the object's map path (before the rename), so the
    // object is removed again whenever the map is loaded later.
    item.addToPersistentStateNoArgs("murder"_s);
    item.setName("flashlight"_s);
    Handle<TransformOffsetComponent> follower = checked_handle_cast<TransformOffsetComponent>(
        item.addComponent("parentFollower"_s, ReflectorPtr(TransformOffsetComponent::staticType)));
    if (TransformOffsetComponent* f = follower.lookup().get())
        f->setPositionOffset(flashlightOffset);
    item.setParent(camera.getHandle());
    if (!body.isDying())
        body.murder();
    if (BoundingVolume* volume = item.getComponentAs<BoundingVolume>("boundingVolume"_s).lookup().get())
        volume->setVolumeType(BV_NONE);
    if (LightComponent* light =
            checked_handle_cast<LightComponent>(item.getDescendantByPath("flashlight/graphics2"_s)).lookup().get())
        light->setCastShadows(true);
}
