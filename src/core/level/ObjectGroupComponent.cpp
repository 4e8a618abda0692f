/*
 * Stores an entity's object group, keeps the manager's member sets in step when it changes, and
 * names group values.
 */
#include "core/level/ObjectGroupComponent.h"

#include "core/level/ObjectGroupManager.h"

ObjectGroupComponent::ObjectGroupComponent() : group(NONE) {}

ObjectGroupComponent::~ObjectGroupComponent() = default;

void ObjectGroupComponent::setGroup(Group val) {
    // The manager is told before the field changes, so changeGroups gets the old group still
    // stored. Without a resolving manager, only the field changes.
    if (ObjectGroupManager* owner = unchecked_handle_cast<ObjectGroupManager>(manager).lookup().get())
        owner->changeGroups(getTypedHandle(), group, val);
    group = val;
}

const char* ObjectGroupComponent::getGroupName(int32_t value) {
    switch (value) {
        case NONE:
            return "NONE";
        case WALL:
            return "WALL";
        case CEILING:
            return "CEILING";
        case FLOOR:
            return "FLOOR";
        case SLAMMING_DOOR_0:
            return "SLAMMING_DOOR_0";
        case PULSING_LIGHT:
            return "PULSING_LIGHT";
        case PLAYER_FOLLOW:
            return "PLAYER_FOLLOW";
        // Any value outside 0 to 6 lands here.
        default:
            return "<invalid enum value>";
    }
}
