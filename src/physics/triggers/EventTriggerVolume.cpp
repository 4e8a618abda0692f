#include "physics/triggers/EventTriggerVolume.h"

#include "physics/triggers/NamedCalls.h"
#include "reflection/python/PythonSequences.h"

EventTriggerVolume::EventTriggerVolume() = default;

EventTriggerVolume::~EventTriggerVolume() = default;

void EventTriggerVolume::onLoadComplete() {}

void EventTriggerVolume::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    BoundingVolume::applyDebugDraw(dcc);
}

void EventTriggerVolume::setEventEntityNames(PythonObject entityNames) {
    forEachStringItem(entityNames, [this](const String& name) { eventEntityNames.push_back(name); });
}

void EventTriggerVolume::fire(Object& entity) {
    const Handle<Object> entityHandle = entity.getHandle();
    // The function may change the list (a script can set more names); walk
    // a copy.
    const std::vector<String> names = eventEntityNames;
    const ReflectorPtr function = eventFunc;
    for (const String& name : names)
        NamedCalls::callFunction(function, {Variant(entityHandle), Variant(name)});
    if (Object* alive = entityHandle.lookup().get()) {
        alive->addToPersistentStateNoArgs("murder"_s);
        if (!alive->isDying())
            alive->murder();
    }
}

void EventTriggerVolume::doFrame() {
    for (const Handle<BoundingVolume>& collider : collisions) {
        BoundingVolume* other = collider.lookup().get();
        if (!other || other->getVolumeType() != BV_PLAYER || !eventFunc)
            continue;
        Object* entity = getParent().lookup().get();
        if (!entity)
            continue;
        // The player's volume can stand in the list more than once (the
        // trigger rule records it again); the event fires once all the same.
        fire(*entity);
        break;
    }
    BoundingVolume::doFrame();
}
