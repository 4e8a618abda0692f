/*
 * Subtracts each frame's seconds from the lifetime, which starts at 1 s, and murders the parent
 * entity once it reaches 0.
 */
#include "game/events/TutorialComponent.h"

#include "core/level/Coordinator.h"

TutorialComponent::TutorialComponent() : lifetime(1.0) {}

TutorialComponent::~TutorialComponent() = default;

void TutorialComponent::doFrame() {
    lifetime -= levelFrameSeconds(*this);
    if (lifetime > 0.0)
        return;
    Object* entity = getParent().lookup().get();
    if (entity && !entity->isDying())
        entity->murder();
}
