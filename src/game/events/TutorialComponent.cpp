#include "game/events/TutorialComponent.h"

#include "core/level/Coordinator.h"
#include "core/time/TimeKeeper.h"

TutorialComponent::TutorialComponent() : lifetime(1.0) {}

TutorialComponent::~TutorialComponent() = default;

void TutorialComponent::doFrame() {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    TimeKeeper* master = level ? level->getTimer("master"_s) : nullptr;
    lifetime -= master ? master->getFrameTimeSeconds() : 0.0;
    if (lifetime > 0.0)
        return;
    Object* entity = getParent().lookup().get();
    if (entity && !entity->isDying())
        entity->murder();
}
