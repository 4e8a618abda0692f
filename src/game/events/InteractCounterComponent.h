#pragma once

#include "core/level/AbstractComponent.h"
#include "physics/triggers/IInteractCounter.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

// A count of interactions that level scripts keep on an entity (component
// key "interactCounter", no per-frame work).
class InteractCounterComponent : public AbstractComponent, public IInteractCounter {
    ENABLE_REFLECTOR_AND_DC(InteractCounterComponent)
public:
    void increment() override { ++count; }
    void reset() { count = 0; }
    int32_t getCount() const override { return count; }

protected:
    InteractCounterComponent();
    ~InteractCounterComponent() override;

private:
    int32_t count;
};
