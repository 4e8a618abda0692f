#include "game/actions/ActPlayerLean.h"

#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Quaternion.h"
#include "core/message/MessageType.h"
#include "game/actions/LeanClearance.h"

#include <algorithm>
#include <cmath>

namespace {
// The farthest lean to either side.
constexpr float kLeanLimit = 0.5235988f;  // pi / 6
// Full leans per second.
constexpr double kLeanRate = 1.3;
// The part of that pace at which a lean that a wall holds back goes on.
constexpr float kHeldBackPace = 0.25f;

float stepOf(Seconds frameTime) {
    return static_cast<float>(frameTime * kLeanRate) * kLeanLimit;
}
}  // namespace

ActPlayerLean::ActPlayerLean() : leanDir(LD_None), currAngle(0.0f), appliedAngle(0.0f), subscribed(false) {}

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
    if (leanDir == LD_None) {
        // A lean that stands still still keeps off a wall that comes near,
        // and leans on again once it has gone.
        if (currAngle != 0.0f || appliedAngle != 0.0f)
            follow(currAngle, frameTime);
        return AS_InProgress;
    }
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

bool ActPlayerLean::follow(float wanted, Seconds frameTime) {
    Entity* entity = getEntity().lookup().get();
    TransformComponent* transform =
        entity ? entity->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    if (!transform)
        return false;
    const float allowed = LeanClearance(*entity, appliedAngle, frameTime).reach(wanted);
    // Back towards upright at once (a wall has come near, or the lean
    // returns); away from it no faster than the lean's own pace, and slower
    // while a wall holds the lean back: the head bob sways the eyes as the
    // player walks, and the roll that a wall leaves comes and goes with it,
    // which the slow way back mostly evens out.
    float pace = stepOf(frameTime);
    if (allowed != wanted)
        pace *= kHeldBackPace;
    float next = allowed;
    if (allowed > 0.0f && allowed > appliedAngle)
        next = std::min(allowed, std::max(appliedAngle, 0.0f) + pace);
    else if (allowed < 0.0f && allowed < appliedAngle)
        next = std::max(allowed, std::min(appliedAngle, 0.0f) - pace);
    if (next != appliedAngle) {
        const float angle = next - appliedAngle;
        const Quaternion r(std::cos(angle / 2.0f), 0.0f, 0.0f, std::sin(angle / 2.0f));
        transform->setOrientation(transform->getOrientation() * r);
        appliedAngle = next;
    }
    return true;
}

void ActPlayerLean::updateLeanLeft(Seconds frameTime) {
    // From a right lean that a wall holds back, the way left starts where
    // the body is.
    if (currAngle < appliedAngle)
        currAngle = appliedAngle;
    float next = currAngle;
    if (currAngle < kLeanLimit) {
        next = currAngle + stepOf(frameTime);
        if (next > kLeanLimit) {
            next = kLeanLimit;
            leanDir = LD_None;
        }
    }
    if (follow(next, frameTime))
        currAngle = next;
}

void ActPlayerLean::updateLeanRight(Seconds frameTime) {
    if (currAngle > appliedAngle)
        currAngle = appliedAngle;
    float next = currAngle;
    if (currAngle > -kLeanLimit) {
        next = currAngle - stepOf(frameTime);
        if (next < -kLeanLimit) {
            next = -kLeanLimit;
            leanDir = LD_None;
        }
    }
    if (follow(next, frameTime))
        currAngle = next;
}

void ActPlayerLean::updateLeanReturn(Seconds frameTime) {
    // The body's roll lies between upright and the lean: back from there.
    currAngle = appliedAngle;
    const float step = stepOf(frameTime);
    float next = currAngle;
    if (currAngle > 0.0f) {
        next = currAngle - step;
        if (next < 0.0f) {
            next = 0.0f;
            leanDir = LD_None;
        }
    } else if (currAngle < 0.0f) {
        next = currAngle + step;
        if (next > 0.0f) {
            next = 0.0f;
            leanDir = LD_None;
        }
    }
    if (follow(next, frameTime))
        currAngle = next;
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
        appliedAngle = 0.0f;
    }
}
