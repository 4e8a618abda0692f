#pragma once

#include "ai/actions/Action.h"
#include "core/base/String.h"

// Hands its entity over to another named behaviour: asks the entity's
// "behaviors" component to switch (the switch takes effect at the
// component's next frame) and completes. AS_InvalidHandle when the entity
// has no behaviour component.
class ActGoToBehavior : public Action {
    ENABLE_REFLECTOR_AND_DC(ActGoToBehavior)
public:
    ActionStatus update(Seconds frameTime) override;
    Handle<Action> clone() override;
    void setBehaviorLookup(String behave);

    String getBehavior() const { return behavior; }

protected:
    ActGoToBehavior();
    ~ActGoToBehavior() override;

private:
    String behavior;
};
