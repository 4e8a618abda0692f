#include "core/level/TransformOffsetComponent.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"

TransformOffsetComponent::TransformOffsetComponent() : positionOffset(0, 0, 0, 0) {}

TransformOffsetComponent::~TransformOffsetComponent() = default;

void TransformOffsetComponent::doFrame() {
    Entity* self = checked_handle_cast<Entity>(getParent()).lookup().get();
    if (!self)
        return;
    Entity* parent = checked_handle_cast<Entity>(self->getParent()).lookup().get();
    TransformComponent* t = self->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    TransformComponent* p = parent ? parent->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    if (!t || !p)
        return;
    const Vec4 turned = p->getTransformationMatrix(TransformComponent::OMIT_SCALE) *
                        Vec4(positionOffset.x, positionOffset.y, positionOffset.z, 0.0f);
    const Vec4 base = p->getPosition();
    t->setPosition(Vec4(base.x + turned.x, base.y + turned.y, base.z + turned.z, base.w));
    t->setOrientation(p->getOrientation() * orientationOffset);
}
