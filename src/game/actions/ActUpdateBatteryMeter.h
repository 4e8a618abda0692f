#pragma once

#include "ai/actions/Action.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

// Shrinks the battery meter (the "transform" of the action's entity) in
// width with the charge left in the flashlight: its x scale is the full
// scale, captured at the first update, times the charge left over a full
// battery's lifetime (the "player" of the level's "Player"). A ratio above
// 1, or not a number, leaves the meter as it is. Never ends.
class ActUpdateBatteryMeter : public Action {
    ENABLE_REFLECTOR_AND_DC(ActUpdateBatteryMeter)
public:
    ActionStatus update(Seconds frameTime) override;
    // percentDone 0 and currentStatus AS_InProgress; elapsedTime is kept.
    void reset() override;
    Handle<Action> clone() override;

    Vec4 getOriginalMeterScale() const { return originalMeterScale; }

protected:
    ActUpdateBatteryMeter();
    ~ActUpdateBatteryMeter() override;

private:
    Vec4 originalMeterScale;
};
