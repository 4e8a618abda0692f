#pragma once

#include "core/level/AbstractManager.h"
#include "core/level/ObjectGroupComponent.h"
#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <deque>
#include <unordered_set>
#include <utility>

// The level's manager of the key "objectGroup": for every group the set of
// its members and a counter (generation) that grows by one whenever a member
// joins or leaves the manager. A reader that caches a group's members and
// compares the counter notices arrivals and departures (moves between groups
// with setGroup or changeGroups do not count).
class ObjectGroupManager : public AbstractManager {
    ENABLE_REFLECTOR_AND_DC(ObjectGroupManager)
public:
    // Members of one group, hashed by object id; iteration order carries no
    // meaning.
    typedef std::unordered_set<Handle<ObjectGroupComponent>> ComponentGroup;
    // One entry per group asked for, looked up linearly (seven groups). A
    // deque, so that asking for a new group never moves the sets that
    // callers hold by reference.
    typedef std::deque<std::pair<ObjectGroupComponent::Group, ComponentGroup>> ComponentGroupMap;
    typedef std::deque<std::pair<ObjectGroupComponent::Group, int32_t>> GroupGenerationMap;

    // Empty: the groups change only as members join, leave or move.
    void doFrame() override;
    // The join-and-leave counter of group `g` (0 for a group never used).
    // Asking keeps nothing.
    int32_t getGeneration(ObjectGroupComponent::Group g);
    // How many groups have a counter (groups that members joined or left).
    size_t getCountedGroupCount() const { return generations.size(); }
    // Erases `c` from the set of `oldGroup`, then inserts it into the set of
    // `newGroup`. Neither reads nor changes c's own group value, nor the
    // counters.
    void changeGroups(Handle<ObjectGroupComponent> c, ObjectGroupComponent::Group oldGroup,
                      ObjectGroupComponent::Group newGroup);
    // Through the class record, with the default allocator, counted under
    // objectGroupAllocationCategory.
    Handle<AbstractComponent> constructComponent(const ReflectorPtr& type) override;
    // An ObjectGroupComponent joins the set of its current group; the
    // group's counter grows by one. Anything else is ignored.
    void addComponentToManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    // An ObjectGroupComponent leaves every group's set (a member that was
    // moved with changeGroups may sit in a set other than its group's); the
    // counter of its current group grows by one. Anything else is ignored.
    void removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    // Nothing: the component stays alive.
    void destroyComponent(Handle<AbstractComponent> component) override;

    // The members of group `g` (an empty set, created on first use, for a
    // group nobody has joined). The reference stays valid until the manager
    // is destroyed. Physics and the renderer iterate it.
    ComponentGroup& getGroup(ObjectGroupComponent::Group g);

protected:
    ObjectGroupManager();
    ~ObjectGroupManager() override;

private:
    int32_t& generationOf(ObjectGroupComponent::Group g);

    ComponentGroupMap groups;
    GroupGenerationMap generations;
};

// What object-group components cost, counted apart from other objects.
extern AllocationCategory objectGroupAllocationCategory;
