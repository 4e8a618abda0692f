#pragma once

// Components that exist only in the test binary, for the component, entity,
// object-group and level tests. Their records, factories and invokers are
// generated from this header like the engine's own.

#include "core/base/String.h"
#include "core/level/AbstractComponent.h"
#include "core/level/SimpleComponent.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <string>
#include <vector>

// A per-frame component that writes "<name>#<frame call>" into a shared log
// on every doFrame, and can be given one thing to do in its next doFrame.
class LogComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(LogComponent)
public:
    LogComponent() = default;

    void doFrame() override {
        ++calls;
        log().push_back(label.empty() ? std::string(getName().toCString()) : label);
        if (action)
            action(*this);
    }

    // Shared by every LogComponent: the labels in call order.
    static std::vector<std::string>& log() {
        static std::vector<std::string> entries;
        return entries;
    }

    int32_t getCalls() const { return calls; }

    int32_t calls = 0;
    std::string label;
    // Run after logging in each doFrame (null: nothing).
    void (*action)(LogComponent& self) = nullptr;
    // Free for the action's use.
    Handle<Object> target;
};

// A component without per-frame work, of another branch of the class tree.
class PlainComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(PlainComponent)
public:
    PlainComponent() = default;

    void onLoadBegin() override { ++loadBegins; }
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override {
        ++debugDraws;
        lastCollector = unchecked_handle_cast<Object>(dcc);
    }

    int32_t loadBegins = 0;
    int32_t debugDraws = 0;
    Handle<Object> lastCollector;
};
