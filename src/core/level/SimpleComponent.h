#pragma once

#include "core/level/AbstractComponent.h"
#include "reflection/runtime/EnableReflector.h"

// A component with work to do every frame: its SimpleManager calls doFrame
// once per frame, in the order in which the components were created.
class SimpleComponent : public AbstractComponent {
    ENABLE_REFLECTOR(SimpleComponent)
public:
    // The component's work for one frame.
    virtual void doFrame() = 0;

protected:
    SimpleComponent();
    ~SimpleComponent() override;
};
