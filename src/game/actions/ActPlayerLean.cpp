#include "game/actions/ActPlayerLean.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "core/message/MessageType.h"

#include <cmath>

namespace {
// The farthest lean to either side.
constexpr float kLeanLimit = 0.5235988f;  // pi / 6
// Full leans per second.
constexpr double kLeanRate = 1.3;

float stepOf(Seconds frameTime) {
    return static_cast<float>(frameTime * kLeanRate) * kLeanLimit;
}
}  // namespace

ActPlayerLean::ActPlayerLean() : leanDir(LD_None), currAngle(0.0f), subscribed(false) {}

ActPlayerLean::~ActPlayerLean() = default;

ActionStatus ActPlayerLean::update(Seconds frameTime) {
    if (elapsedTime == 0.0) {
        elapsedTime += frameTime;
    }
    if (!subscribed) {
        subscribed = true;
        subscribe(LeanLeftMessage, "handleLeanMessage"_s);
        subscribe(LeanRightMessage, "handleLeanMessage"_s);
        subscribe(LeanReturnMessage, "handleLeanMessage"_s);
        subscribe(StopLeaningMessage, "handleLeanMessage"_s);
    }
    if (leanDir == LD_None)
        return AS_InProgress;
    Entity* entity = getEntity().lookup().get();
    if (!entity || !entity->getComponentAs<TransformComponent>("transform"_s).lookup())
        return AS_InvalidHandle;
    switch (leanDir) {
        case LD_Left:
            updateLeanLeft(frameTime);
            break;
        case LD_Right:
            updateLeanRight(frameTime);
            break;
        case LD_Return:
            updateLeanReturn(frameTime);
            break;
        case LD_None:
            break;
    }
    return AS_InProgress;
}

void ActPlayerLean::reset() {
    resetStatus();
}

Handle<Action> ActPlayerLean::clone() {
    return unchecked_handle_cast<Action>(construct<ActPlayerLean>(defaultAllocationCategory));
}

bool ActPlayerLean::roll(float angle) {
    Entity* entity = getEntity().lookup().get();
    TransformComponent* transform =
        entity ? entity->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    if (!transform)
        return false;
    const Quaternion r(std::cos(angle / 2.0f), 0.0f, 0.0f, std::sin(angle / 2.0f));
    transform->setOrientation(transform->getOrientation() * r);
    return true;
}

void ActPlayerLean::updateLeanLeft(Seconds frameTime) {
    if (currAngle >= kLeanLimit)
        return;
    float step = stepOf(frameTime);
    float next = currAngle + step;
    if (next > kLeanLimit) {
        step = kLeanLimit - currAngle;
        next = kLeanLimit;
        leanDir = LD_None;
    }
    if (roll(step))
        currAngle = next;
}

void ActPlayerLean::updateLeanRight(Seconds frameTime) {
    if (currAngle <= -kLeanLimit)
        return;
    float step = stepOf(frameTime);
    float next = currAngle - step;
    if (next < -kLeanLimit) {
        step = currAngle + kLeanLimit;
        next = -kLeanLimit;
        leanDir = LD_None;
    }
    if (roll(-step))
        currAngle = next;
}

void ActPlayerLean::updateLeanReturn(Seconds frameTime) {
    float step = stepOf(frameTime);
    if (currAngle > 0.0f) {
        float next = currAngle - step;
        if (next < 0.0f) {
            step = currAngle;
            next = 0.0f;
            leanDir = LD_None;
        }
        if (roll(-step))
            currAngle = next;
    } else if (currAngle < 0.0f) {
        float next = currAngle + step;
        if (next > 0.0f) {
            step = -currAngle;
            next = 0.0f;
            leanDir = LD_None;
        }
        if (roll(step))
            currAngle = next;
    }
}

void ActPlayerLean::handleLeanMessage(const ReflectorPtr& messageType) {
    const IReflectedThing* type = messageType.get();
    if (type == &LeanLeftMessage) {
        leanDir = LD_Left;
    } else if (type == &LeanRightMessage) {
        leanDir = LD_Right;
    } else if (type == &LeanReturnMessage) {
        leanDir = LD_Return;
    } else {
        leanDir = LD_None;
        currAngle = 0.0f;
    }
}
