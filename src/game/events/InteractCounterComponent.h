#pragma once

#include "core/level/AbstractComponent.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

// A count of interactions that level scripts keep on an entity (component
// key "interactCounter", no per-frame work).
class InteractCounterComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(InteractCounterComponent)
public:
    void increment() { ++count; }
    void reset() { count = 0; }
    int32_t getCount() const { return count; }

protected:
    InteractCounterComponent();
    ~InteractCounterComponent() override;

private:
    int32_t count;
};
