#pragma once

// An engine object whose members serve as bound message handlers in the post
// office tests.

#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>
#include <vector>

class MessageProbe : public Object {
    ENABLE_REFLECTOR_AND_DC(MessageProbe)
public:
    MessageProbe() = default;

    // The shape of the input handlers: the message type, then a key code.
    void handleKeyMessage(const ReflectorPtr& messageType, int32_t key) {
        types.push_back(messageType.get());
        keys.push_back(key);
    }
    // A handler of messages without arguments of their own.
    void handlePing(const ReflectorPtr& messageType) { types.push_back(messageType.get()); }
    // Takes every slot: receiver, type and three arguments.
    void handleMouse(const ReflectorPtr& messageType, int32_t button, float x, float y) {
        types.push_back(messageType.get());
        keys.push_back(button);
        lastX = x;
        lastY = y;
    }

    std::vector<const IReflectedThing*> types;
    std::vector<int32_t> keys;
    float lastX = 0.0f;
    float lastY = 0.0f;
};
