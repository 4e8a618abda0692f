/*
 * Drives the battery meter's width from the player's remaining flashlight charge. The first update
 * records the meter's full scale. Each later update sets only the x scale to that full width times
 * the charge ratio. The meter's transform and the player's component are looked up again on every
 * frame.
 */
#include "game/actions/ActUpdateBatteryMeter.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "game/player/PlayerComponent.h"

ActUpdateBatteryMeter::ActUpdateBatteryMeter() : originalMeterScale(0.0f, 0.0f, 0.0f, 0.0f) {}

ActUpdateBatteryMeter::~ActUpdateBatteryMeter() = default;

ActionStatus ActUpdateBatteryMeter::update(Seconds frameTime) {
    Entity* entity = getEntity().lookup().get();
    TransformComponent* transform =
        entity ? entity->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    if (!transform)
        return AS_InvalidHandle;
    // Runs only while elapsedTime is still 0, so the full scale is captured once. reset leaves
    // elapsedTime alone, so a reset does not capture the already shrunk scale as the new full
    // width.
    if (elapsedTime == 0.0) {
        elapsedTime += frameTime;
        originalMeterScale = transform->getScale();
    }
    Entity* playerEntity = getLevelPlayer().lookup().get();
    PlayerComponent* player =
        playerEntity ? playerEntity->getComponentAs<PlayerComponent>("player"_s).lookup().get() : nullptr;
    if (!player)
        return AS_InvalidHandle;
    // For example, 30 s left of a 120 s battery gives 0.25, so a full x scale of 2 becomes 0.5.
    const float ratio = static_cast<float>(player->getCurrBatteryTimeLeft() / player->getBatteryLifetime());
    // A NaN ratio fails this test as well, so it leaves the meter unchanged.
    if (ratio <= 1.0f) {
        Vec4 scale = transform->getScale();
        scale.x = originalMeterScale.x * ratio;
        transform->setScale(scale);
    }
    return AS_InProgress;
}

void ActUpdateBatteryMeter::reset() {
    resetStatus();
}

Handle<Action> ActUpdateBatteryMeter::clone() {
    return unchecked_handle_cast<Action>(construct<ActUpdateBatteryMeter>(defaultAllocationCategory));
}
