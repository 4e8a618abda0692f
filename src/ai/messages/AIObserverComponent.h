#pragma once

#include "core/level/AbstractComponent.h"
#include "reflection/runtime/EnableReflector.h"

// Marks an entity that perceives AI messages; the message measures the
// observer's situation from the observer's entity (its "transform").
class AIObserverComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(AIObserverComponent)
protected:
    AIObserverComponent();
    ~AIObserverComponent() override;
};
