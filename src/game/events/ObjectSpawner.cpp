/*
 * Spawns a single object from a Python factory when the trigger fires. The new entity is placed
 * and its flock populated, and then the spawner's own entity is retired both now and in the saved
 * state.
 */
#include "game/events/ObjectSpawner.h"

#include "ai/steering/FlockingComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "physics/bodies/PhysicsComponent.h"
#include "reflection/python/PythonIntegration.h"

ObjectSpawner::ObjectSpawner() : active(true), position(0, 0, 0, 0) {}

ObjectSpawner::~ObjectSpawner() = default;

void ObjectSpawner::spawnObject(Handle<PhysicsComponent> /*phys*/) {
    if (!active)
        return;
    Object* spawnerEntity = getParent().lookup().get();
    if (!spawnerEntity)
        return;
    // Python errors leave from here, with the spawner still armed.
    const Handle<Entity> spawned =
        checked_handle_cast<Entity>(loadFromPatternToHandle(level, objectType, spawnerEntity->getParent(), String()));
    if (Entity* entity = spawned.lookup().get()) {
        if (TransformComponent* transform = entity->getComponentAs<TransformComponent>("transform"_s).lookup().get())
            transform->setPosition(position);
        if (FlockingComponent* flock = entity->getComponentAs<FlockingComponent>("flocking"_s).lookup().get())
            flock->populateFlock();
    }
    // Recorded before the murder so that reloading the map repeats it.
    spawnerEntity->addToPersistentStateNoArgs("murder"_s);
    // Skips an entity that is already dying, so it is not murdered a second time.
    if (!spawnerEntity->isDying())
        spawnerEntity->murder();
    // Cleared last, so a Python error raised above leaves the spawner armed.
    active = false;
}
