#pragma once

#include "core/object/Handle.h"

class PhysicsComponent;

// A trigger entity's "trigger" component that creates an object when the
// player's body enters; the gameplay spawner implements it.
class IObjectSpawner {
public:
    // `phys` is the body that entered. May let a script error through.
    virtual void spawnObject(Handle<PhysicsComponent> phys) = 0;

protected:
    ~IObjectSpawner() = default;
};
