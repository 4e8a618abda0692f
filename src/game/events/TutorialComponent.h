#pragma once

#include "core/level/SimpleComponent.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

// Gives an entity of the tutorial (a prompt on the screen, say) a limited
// life (component key "tutorial"): once `lifetime` seconds of the level's
// "master" time have passed, the entity is murdered with everything on it.
// The countdown pauses while the level is stopped.
class TutorialComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(TutorialComponent)
public:
    // Counts the frame's time off the lifetime; at 0 or below murders the
    // entity (unless something murdered it already).
    void doFrame() override;
    // The seconds left; the count goes on from the new value.
    void setLifetime(Seconds time) { lifetime = time; }
    Seconds getLifetime() const { return lifetime; }

protected:
    TutorialComponent();
    ~TutorialComponent() override;

private:
    Seconds lifetime;
};
