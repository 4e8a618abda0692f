#pragma once

#include "core/base/String.h"
#include "core/level/AbstractComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/triggers/IObjectSpawner.h"
#include "reflection/runtime/EnableReflector.h"

class PhysicsComponent;

// Creates one object when its trigger fires, then retires for good. A
// trigger entity carries it under the key "trigger" (no per-frame work);
// the body trigger function useObjectSpawner calls spawnObject with the
// body that entered. The object comes from the Python factory `objectType`
// of the module `level`, called with the parent of the spawner's entity
// (normally the map) and an empty name; it answers a sequence whose item 0
// is the new entity's handle. The entity is put at `position` and, when it
// leads a flock, its flock is populated. The spawner's entity is then
// murdered, and recorded in the level's persistent state so that it is
// murdered again whenever its map is loaded later.
class ObjectSpawner : public AbstractComponent, public IObjectSpawner {
    ENABLE_REFLECTOR_AND_DC(ObjectSpawner)
public:
    // Fires once; later calls do nothing. `phys` (the body that entered the
    // trigger) is not used. A Python error from the import or the factory
    // leaves the spawner armed and reaches the caller as that error; a
    // result that is no entity spawns nothing but still retires the spawner.
    void spawnObject(Handle<PhysicsComponent> phys) override;
    void setPosition(Vec4 pos) { position = pos; }
    Vec4 getPosition() const { return position; }
    void setLevel(String l) { level = l; }
    void setObjectType(String t) { objectType = t; }
    String getObjectType() const { return objectType; }
    // False once the spawner has fired.
    bool isActive() const { return active; }

protected:
    ObjectSpawner();
    ~ObjectSpawner() override;

private:
    bool active;
    Vec4 position;
    String level;
    String objectType;
};
