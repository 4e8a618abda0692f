#pragma once

// Every object registered while a scope exists is murdered and cremated when
// it ends, however the test ends: a failed ASSERT_ returns from the test body
// and still leaves nothing behind for the next test.

#include "core/object/Object.h"
#include "core/object/ObjectMap.h"

#include <cstdint>
#include <vector>

class ObjectScope {
public:
    ObjectScope() : firstId(ObjectMap().getNextID()) {}
    ~ObjectScope() { cleanUp(); }
    ObjectScope(const ObjectScope&) = delete;
    ObjectScope& operator=(const ObjectScope&) = delete;

    // Murders and cremates what was registered since the scope began (or
    // since the last cleanUp).
    void cleanUp() {
        std::vector<Handle<Object>> made;
        ObjectMap().forEachObject([&](uint32_t id, Object* obj) {
            if (id >= firstId && !obj->isDying())
                made.push_back(obj->getHandle());
        });
        for (const Handle<Object>& h : made)
            if (Object* obj = ObjectMap().lookup(h))
                obj->murder();
        cremateDeadObjects();
        firstId = ObjectMap().getNextID();
    }

    uint32_t firstObjectId() const { return firstId; }

private:
    uint32_t firstId;
};
