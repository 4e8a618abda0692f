#include "physics/triggers/TriggerTargets.h"

#include "audio/triggers/SoundTrigger.h"
#include "core/level/AbstractComponent.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/IShowable.h"
#include "core/level/MapRootEntity.h"
#include "core/level/ObjectGroupManager.h"
#include "core/level/TransformComponent.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/IScreenFade.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/shapes/BoundingVolume.h"
#include "physics/triggers/IInteractCounter.h"
#include "physics/triggers/IObjectSpawner.h"
#include "physics/triggers/IPlayerFollower.h"
#include "physics/triggers/NamedCalls.h"
#include "reflection/python/PythonIntegration.h"

#include <vector>

namespace {

// The receiver's "trigger" component as the interface or class T, or null.
template <class T>
T* triggerComponentOf(const AbstractComponent& self) {
    return dynamic_cast<T*>(self.getSibling("trigger"_s).lookup().get());
}

// The entities of the members of a group of the level above `self`, taken
// before any of them is acted on (acting may change the group).
std::vector<Entity*> groupEntities(const AbstractComponent& self, ObjectGroupComponent::Group groupType) {
    std::vector<Entity*> entities;
    Coordinator* level = self.getAncestorOfType<Coordinator>().lookup().get();
    ObjectGroupManager* groups =
        level ? checked_handle_cast<ObjectGroupManager>(level->getManager("objectGroup"_s)).lookup().get() : nullptr;
    if (!groups)
        return entities;
    std::vector<Handle<Entity>> handles;
    for (const Handle<ObjectGroupComponent>& member : groups->getGroup(groupType))
        if (ObjectGroupComponent* component = member.lookup().get())
            handles.push_back(checked_handle_cast<Entity>(component->getParent()));
    for (const Handle<Entity>& h : handles)
        if (Entity* entity = h.lookup().get())
            entities.push_back(entity);
    return entities;
}

Handle<Object> componentOf(const Entity& entity, const String& key) {
    return unchecked_handle_cast<Object>(entity.getComponent(key));
}

// The object behind `h` as the interface I, or null when it is gone or of
// another kind.
template <class I>
I* as(const Handle<Object>& h) {
    return dynamic_cast<I*>(h.lookup().get());
}

}  // namespace

void TriggerTargets::useObjectSpawner(PhysicsComponent& self, Handle<PhysicsComponent> phys) {
    // The spawner runs the level's object factory; a script error there is
    // reported and the frame goes on.
    if (IObjectSpawner* spawner = triggerComponentOf<IObjectSpawner>(self))
        runGuarded([&] { spawner->spawnObject(phys); });
}

void TriggerTargets::playSound(PhysicsComponent& self, Handle<PhysicsComponent> phys) {
    if (SoundTrigger* trigger = triggerComponentOf<SoundTrigger>(self))
        trigger->playSound(unchecked_handle_cast<AbstractComponent>(phys));
}

void TriggerTargets::hitCreditsTrigger(PhysicsComponent& self, Handle<PhysicsComponent> phys) {
    PlayerPhysics* player = checked_handle_cast<PlayerPhysics>(phys).lookup().get();
    // The volume fires in every frame the player stands in it, and a player
    // who has won stands still there: only the first touch starts the end.
    // Starting it again would set the whitening back to its first step in
    // every frame, and the picture would never turn white.
    if (!player || player->getWon())
        return;
    if (Coordinator* level = self.getAncestorOfType<Coordinator>().lookup().get())
        if (IScreenFade* fade = dynamic_cast<IScreenFade*>(level->getManager("graphics2"_s).lookup().get())) {
            fade->setDissolveAmount(0.005f);
            fade->setDissolveColor(Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        }
    player->setWon(true);
}

void TriggerTargets::interactWithPlayer(BoundingVolume& self, Handle<AbstractComponent> player) {
    NamedCalls::callFunction(self.getTriggerFunc(), {Variant(player), Variant(self.getParent())});
}

void TriggerTargets::requestParentDoor(BoundingVolume& self, Handle<PhysicsComponent> phys, bool open) {
    PlayerPhysics* player = checked_handle_cast<PlayerPhysics>(phys).lookup().get();
    Object* entity = self.getParent().lookup().get();
    Object* doorEntity = entity ? entity->getParent().lookup().get() : nullptr;
    if (!player || !doorEntity)
        return;
    Handle<DoorPhysics> door = checked_handle_cast<DoorPhysics>(doorEntity->getChild("physics"_s));
    if (door.isValid())
        player->addDoor(door, open);
}

void TriggerTargets::slamDoors(BoundingVolume& self, ObjectGroupComponent::Group groupType,
                               Handle<PlayerPhysics> player) {
    Handle<AbstractComponent> playerComponent;
    if (PlayerPhysics* body = player.lookup().get())
        if (Entity* playerEntity = checked_handle_cast<Entity>(body->getParent()).lookup().get())
            playerComponent = playerEntity->getComponent("player"_s);
    for (Entity* entity : groupEntities(self, groupType))
        if (DoorPhysics* door = entity->getComponentAs<DoorPhysics>("physics"_s).lookup().get())
            door->closeDoor(playerComponent);
}

void TriggerTargets::pulseLights(BoundingVolume& self, ObjectGroupComponent::Group groupType, bool pulse) {
    for (Entity* entity : groupEntities(self, groupType))
        if (IShowable* graphics = as<IShowable>(componentOf(*entity, "graphics2"_s)))
            graphics->setVisible(pulse);
}

void TriggerTargets::followPlayer(BoundingVolume& self, ObjectGroupComponent::Group groupType) {
    // Usually a behaviour-tree component stands there, which is no follower
    // and is passed over.
    for (Entity* entity : groupEntities(self, groupType))
        if (IPlayerFollower* follower = as<IPlayerFollower>(componentOf(*entity, "behaviors"_s)))
            follower->followPlayer();
}

void TriggerTargets::lightSwitchInteract(BoundingVolume& self) {
    Entity* entity = checked_handle_cast<Entity>(self.getParent()).lookup().get();
    if (!entity)
        return;
    if (TransformComponent* t = entity->getComponentAs<TransformComponent>("transform"_s).lookup().get()) {
        const Quaternion q = t->getOrientation();
        // q times (0, 0, 0, 1): half a turn about the local z axis.
        t->setOrientation(Quaternion(-q.k, q.j, -q.i, q.r));
    }
    MapRootEntity* map = entity->getAncestorOfType<MapRootEntity>().lookup().get();
    IShowable* light = map ? as<IShowable>(map->getDescendantByPath("lightSwitchLight/graphics2"_s)) : nullptr;
    if (!light)
        return;
    const bool nowVisible = !light->getVisible();
    light->setVisible(nowVisible);
    if (!nowVisible)
        return;
    IInteractCounter* counter = as<IInteractCounter>(entity->getChild("interactCounter"_s));
    if (!counter)
        return;
    counter->increment();
    if (counter->getCount() == 3)
        pulseLights(self, ObjectGroupComponent::PULSING_LIGHT, true);
}
