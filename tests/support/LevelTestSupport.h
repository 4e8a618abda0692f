#pragma once

// A level to build components in: the system registry, one Coordinator made
// through its class record, and helpers to hang entities, map roots and
// components below it. Everything is murdered and cremated after each test.

#include "reflected/LevelTestComponents.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"
#include "core/level/AbstractComponent.h"
#include "core/level/AbstractManager.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "reflection/runtime/IReflectedThing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace leveltest {

using testhelpers::get;
using testhelpers::str;
using testhelpers::up;

using ::LogCapture;

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemSystem::bootstrap();
        ASSERT_NE(SystemSystem::getInstance(), nullptr);
        level = construct<Coordinator>(defaultAllocationCategory);
        ASSERT_TRUE(level.lookup());
        get(level)->setName(str("TestLevel"));
        LogComponent::log().clear();
    }

    void TearDown() override {
        if (Coordinator* c = get(level))
            c->murder();
        for (const Handle<Object>& h : extraRoots)
            if (Object* obj = h.lookup().get())
                obj->murder();
        cremateDeadObjects();
        LogComponent::log().clear();
        SystemSystem::shutdown();
    }

    // A new entity named `name` under `parent` (the level by default).
    template <class T = Entity>
    Handle<T> make(const char* name, Handle<Object> parent = Handle<Object>()) {
        Handle<T> h = construct<T>(defaultAllocationCategory);
        T* obj = get(h);
        obj->setName(str(name));
        obj->setParent(parent.isValid() ? parent : up(level));
        return h;
    }

    // An entity outside every level (murdered after the test).
    template <class T = Entity>
    Handle<T> makeOutside(const char* name) {
        Handle<T> h = construct<T>(defaultAllocationCategory);
        get(h)->setName(str(name));
        extraRoots.push_back(up(h));
        return h;
    }

    template <class T>
    Handle<T> add(Handle<Entity> entity, const char* key) {
        return get(entity)->template addComponent<T>(str(key));
    }

    AbstractManager* manager(const char* key) { return get(get(level)->getManager(str(key))); }

    Handle<Coordinator> level;
    std::vector<Handle<Object>> extraRoots;
};

}  // namespace leveltest
