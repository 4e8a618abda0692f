#include "core/level/TransformOffsetComponent.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"

TransformOffsetComponent::TransformOffsetComponent() : positionOffset(0, 0, 0, 0) {}

TransformOffsetComponent::~TransformOffsetComponent() = default;

void TransformOffsetComponent::doFrame() {
    placeFollower(*this, positionOffset, orientationOffset, true);
}

void TransformOffsetComponent::placeFollower(const AbstractComponent& follower, const Vec4& positionOffset,
                                             const Quaternion& orientationOffset, bool turnOffset) {
    Entity* self = checked_handle_cast<Entity>(follower.getParent()).lookup().get();
    if (!self)
        return;
    Entity* parent = checked_handle_cast<Entity>(self->getParent()).lookup().get();
    if (!parent)
        return;
    // The parent's own follower first, so it is read where it stands this
    // frame whatever order the manager visits the two in. The object tree
    // has no cycles, so the recursion ends at the first entity without one.
    if (SimpleComponent* above =
            checked_handle_cast<SimpleComponent>(parent->getChild("parentFollower"_s)).lookup().get())
        above->doFrame();
    TransformComponent* t = self->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    TransformComponent* p = parent->getComponentAs<TransformComponent>("transform"_s).lookup().get();
    if (!t || !p)
        return;
    const Quaternion o = p->getOrientation();
    const Vec4 offset = turnOffset ? o.generateRotation() * positionOffset : positionOffset;
    const Vec4 base = p->getPosition();
    t->setPosition(Vec4(base.x + offset.x, base.y + offset.y, base.z + offset.z, base.w + offset.w));
    t->setOrientation(o * orientationOffset);
}
