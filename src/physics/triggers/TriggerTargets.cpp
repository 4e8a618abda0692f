#include "physics/triggers/TriggerTargets.h"

#include "core/level/AbstractComponent.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/ObjectGroupManager.h"
#include "core/level/TransformComponent.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/shapes/BoundingVolume.h"
#include "physics/triggers/NamedCalls.h"

#include <vector>

namespace {

// The receiver's "trigger" component when its class is `className`.
Handle<Object> triggerComponentOf(const AbstractComponent& self, const String& className) {
    Handle<Object> trigger = unchecked_handle_cast<Object>(self.getSibling("trigger"_s));
    Object* obj = trigger.lookup().get();
    return obj && NamedCalls::isA(*obj, className) ? trigger : Handle<Object>();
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

}  // namespace

void TriggerTargets::useObjectSpawner(PhysicsComponent& self, Handle<PhysicsComponent> phys) {
    NamedCalls::callMember(triggerComponentOf(self, "ObjectSpawner"_s), "spawnObject"_s, {Variant(phys)});
}

void TriggerTargets::playSound(PhysicsComponent& self, Handle<PhysicsComponent> phys) {
    NamedCalls::callMember(triggerComponentOf(self, "SoundTrigger"_s), "playSound"_s, {Variant(phys)});
}

void TriggerTargets::hitCreditsTrigger(PhysicsComponent& self, Handle<PhysicsComponent> phys) {
    PlayerPhysics* player = checked_handle_cast<PlayerPhysics>(phys).lookup().get();
    if (!player)
        return;
    if (Coordinator* level = self.getAncestorOfType<Coordinator>().lookup().get()) {
        Handle<Object> graphics = unchecked_handle_cast<Object>(level->getManager("graphics2"_s));
        if (graphics.lookup()) {
            NamedCalls::setProperty(graphics, "dissolveAmount"_s, Variant(0.005f));
            NamedCalls::setProperty(graphics, "dissolveColor"_s, Variant(Vec4(1.0f, 1.0f, 1.0f, 1.0f)));
        }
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
        NamedCalls::setProperty(componentOf(*entity, "graphics2"_s), "visible"_s, Variant(pulse));
}

void TriggerTargets::followPlayer(BoundingVolume& self, ObjectGroupComponent::Group groupType) {
    for (Entity* entity : groupEntities(self, groupType)) {
        // Usually a behaviour-tree component stands there, which has no such
        // member and is passed over; the invoker checks the receiver's class.
        NamedCalls::callMember(componentOf(*entity, "behaviors"_s), "followPlayer"_s);
    }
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
    Handle<Object> light = map ? map->getDescendantByPath("lightSwitchLight/graphics2"_s) : Handle<Object>();
    ErrorReturn<Variant> visible = NamedCalls::getProperty(light, "visible"_s);
    ErrorReturn<bool> wasVisible =
        visible.code.succeeded() ? visible.value.get<bool>() : ErrorReturn<bool>(visible.code);
    if (!wasVisible.code.succeeded())
        return;
    const bool nowVisible = !wasVisible.value;
    if (!NamedCalls::setProperty(light, "visible"_s, Variant(nowVisible)).succeeded() || !nowVisible)
        return;
    Handle<Object> counter = entity->getChild("interactCounter"_s);
    ErrorReturn<Variant> count = NamedCalls::getProperty(counter, "count"_s);
    ErrorReturn<int32_t> current =
        count.code.succeeded() ? count.value.get<int32_t>() : ErrorReturn<int32_t>(count.code);
    if (!current.code.succeeded())
        return;
    const int32_t next = current.value + 1;
    if (NamedCalls::setProperty(counter, "count"_s, Variant(next)).succeeded() && next == 3)
        pulseLights(self, ObjectGroupComponent::PULSING_LIGHT, true);
}
