#pragma once

#include "core/level/AbstractComponent.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

// Membership of its entity in one object group (all walls, all pulsing
// lights, ...). The level's "objectGroup" manager (ObjectGroupManager) keeps
// the members of every group.
class ObjectGroupComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(ObjectGroupComponent)
public:
    enum Group : int32_t {
        NONE = 0,
        WALL = 1,
        CEILING = 2,
        FLOOR = 3,
        SLAMMING_DOOR_0 = 4,
        PULSING_LIGHT = 5,
        PLAYER_FOLLOW = 6,
    };

    Group getGroup() const { return group; }
    // Moves the component from the member set of its current group to that
    // of `val` in its manager (the groups' counters do not change), then
    // stores `val`. Without a manager only the value is stored.
    void setGroup(Group val);

    // "NONE", "WALL", ... or "<invalid enum value>".
    static const char* getGroupName(int32_t group);

protected:
    ObjectGroupComponent();
    ~ObjectGroupComponent() override;

private:
    Group group;
};
