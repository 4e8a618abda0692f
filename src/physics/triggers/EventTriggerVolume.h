#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <vector>

class DebugCollectorComponent;

// A volume that fires a scripted event once: the first update that finds the
// player's volume among its colliders calls the event function once per
// entity name (with its own entity and the name), records in the level's
// persistent state that its entity is to be murdered on every later load of
// the map, and murders that entity. A trigger without a function never fires
// and never removes itself.
class EventTriggerVolume : public BoundingVolume {
    ENABLE_REFLECTOR_AND_DC(EventTriggerVolume)
public:
    // The event check, then the ordinary update of the volume (which empties
    // the collider list).
    void doFrame() override;
    // Empty, like the volume's own: a trigger has nothing to prepare once its
    // map has loaded.
    void onLoadComplete() override;
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    // A null function clears it.
    void setEventFunc(ReflectorPtr func) { eventFunc = func; }
    // Appends the items of a Python sequence of strings, in order, after the
    // names already held. Something that is no sequence, or an item that is
    // no string, raises TypeError to the calling script (as the sound and
    // behaviour lists do); the names before that item stay.
    void setEventEntityNames(PythonObject entityNames);

    const std::vector<String>& getEventEntityNameList() const { return eventEntityNames; }

protected:
    EventTriggerVolume();
    ~EventTriggerVolume() override;

private:
    // Calls the function for every name, records the murder and murders the
    // entity.
    void fire(Object& entity);

    ReflectorPtr eventFunc;
    std::vector<String> eventEntityNames;
};
