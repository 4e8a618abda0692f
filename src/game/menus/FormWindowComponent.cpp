/*
 * Stores a window form's rectangle and colour for scripts. Each frame it resets the scale of the
 * transform of the parent entity's "EntQuad" child.
 */
#include "game/menus/FormWindowComponent.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"

FormWindowComponent::FormWindowComponent()
    : start(0, 0, 0, 0), end(0, 0, 0, 0), alpha(0.0f), red(0.0f), green(0.0f), blue(0.0f) {}

// The colour parameters arrive as red, blue, green but are stored by name, so blue_ lands in blue
// and green_ in green.
FormWindowComponent::FormWindowComponent(Vec4 start_, Vec4 end_, float alpha_, float red_, float blue_, float green_)
    : start(start_), end(end_), alpha(alpha_), red(red_), green(green_), blue(blue_) {}

FormWindowComponent::~FormWindowComponent() = default;

void FormWindowComponent::doFrame() {
    // Any missing link in the chain (parent entity, "EntQuad" child, its "transform") makes the
    // frame do nothing.
    Entity* window = checked_handle_cast<Entity>(getParent()).lookup().get();
    Entity* quad = window ? checked_handle_cast<Entity>(window->getChild("EntQuad"_s)).lookup().get() : nullptr;
    if (TransformComponent* t = quad ? quad->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr)
        t->setScale(Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}
