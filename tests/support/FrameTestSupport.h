#pragma once

// A system registry with a deterministic time source, levels made through
// the Coordinator's class record, and TraceComponents that write what runs
// into frametest::trace(). For the coordinator, schedule and persistent-state
// tests; everything is murdered and cremated after each test.

#include "reflected/LevelTestClasses.h"

#include "core/base/Assertions.h"
#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"
#include "core/level/AbstractManager.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "reflection/runtime/IReflectedThing.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frametest {

using testhelpers::get;
using testhelpers::str;
using testhelpers::up;

// The log lines written while it exists.
using LogLines = ::LogCapture;

// Message boxes of assertions, captured instead of shown.
inline std::vector<std::string>& boxes() {
    static std::vector<std::string> list;
    return list;
}

inline void resetTrace() {
    trace().clear();
    onComponentFrame() = nullptr;
    onSystemTick() = nullptr;
    systemUpdaters().clear();
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Assertions::Hooks h = Assertions::defaultHooks();
        h.isDebuggerPresent = [] { return false; };
        h.breakIntoDebugger = [] {};
        h.showMessageBox = [](const char*, const char* body, MessageBox::Icon) { boxes().push_back(body); };
        oldHooks = Assertions::setHooks(h);
        boxes().clear();
        resetTrace();
        SystemSystem::bootstrap();
        ASSERT_NE(SystemSystem::getInstance(), nullptr);
        getSystemDeref<TimeSystem>()->setSource(str("BSTimeSource"));
    }

    void TearDown() override {
        for (const Handle<Object>& h : owned)
            if (Object* obj = h.lookup().get())
                if (!obj->isDying())
                    obj->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
        resetTrace();
        Assertions::setHooks(oldHooks);
    }

    // A new level (murdered after the test).
    Handle<Coordinator> newLevel(const char* name = "Level") {
        Handle<Coordinator> h = construct<Coordinator>(defaultAllocationCategory);
        get(h)->setName(str(name));
        owned.push_back(up(h));
        return h;
    }

    template <class T = Entity>
    Handle<T> newEntity(Handle<Object> parent, const char* name) {
        Handle<T> h = construct<T>(defaultAllocationCategory);
        get(h)->setName(str(name));
        get(h)->setParent(parent);
        return h;
    }

    // An entity of the level with a TraceComponent under `key` labelled
    // `label` (the component's name, its key, shows when there is none).
    Handle<TraceComponent> traced(Handle<Coordinator> level, const char* key, const char* label = "") {
        Handle<Entity> e = newEntity(up(level), label[0] ? label : key);
        Handle<TraceComponent> c = get(e)->addComponent<TraceComponent>(str(key));
        if (TraceComponent* t = get(c))
            t->setLabel(str(label));
        return c;
    }

    // One frame of `level` with `delta` ticks on the game-loop clock.
    void frame(Handle<Coordinator> level, TimerTicks delta = 68) {
        GameLoop()->getTime()->newFrame(delta);
        get(level)->doFrame();
    }

    std::vector<Handle<Object>> owned;
    Assertions::Hooks oldHooks{};
};

}  // namespace frametest
