#pragma once

// A level with its system registry for the physics benchmarks, and entities
// with a transform, a body and a bounding volume.

#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/object/Object.h"
#include "core/system/SystemSystem.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/bodies/RigidBody.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/database/AutoReflector.h"

#include <string>

struct PhysicsBenchLevel {
    PhysicsBenchLevel() {
        AutoReflector::initAutoReflector();
        SystemSystem::bootstrap();
        level = construct<Coordinator>(defaultAllocationCategory);
        level.lookup()->setName("BenchLevel"_s);
    }
    ~PhysicsBenchLevel() {
        if (Coordinator* c = level.lookup().get())
            c->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
    }
    Coordinator& operator*() { return *level.lookup(); }

    // An entity with a transform at pos, a RigidBody (or no body) and a
    // volume of the given type and size; returns the volume.
    BoundingVolume* add(Vec4 pos, Quaternion orientation, VolumeType type, Vec4 hitBox, bool withBody = true) {
        static const String transform = "transform"_s, physics = "physics"_s, volume = "boundingVolume"_s;
        Handle<Entity> e = construct<Entity>(defaultAllocationCategory);
        Entity* entity = e.lookup().get();
        std::string name = "E";
        name += std::to_string(count++);
        entity->setName(String::copyFrom(name));
        entity->setParent(unchecked_handle_cast<Object>(level));
        TransformComponent* t = entity->addComponent<TransformComponent>(transform).lookup().get();
        pos.w = 1.0f;
        t->setPosition(pos);
        t->setOrientation(orientation);
        if (withBody)
            entity->addComponent<RigidBody>(physics).lookup()->onLoadComplete();
        BoundingVolume* v = entity->addComponent<BoundingVolume>(volume).lookup().get();
        v->setVolumeType(type);
        v->setHitBox(hitBox);
        return v;
    }

    Handle<Coordinator> level;
    int count = 0;
};
