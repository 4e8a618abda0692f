/*
 * Keeps, for each object group, a set of member handles and a join-and-leave counter, both in
 * small deques that are searched linearly and grow lazily. Members enter through
 * addComponentToManager and move between sets through changeGroups, which the component's setGroup
 * calls. They leave every set through removeComponentFromManager. Construction is counted under
 * this file's allocation category, and destroyComponent does nothing.
 */
#include "core/level/ObjectGroupManager.h"

#include "core/level/AbstractComponent.h"

AllocationCategory objectGroupAllocationCategory;

ObjectGroupManager::ObjectGroupManager() = default;

ObjectGroupManager::~ObjectGroupManager() = default;

void ObjectGroupManager::doFrame() {}

ObjectGroupManager::ComponentGroup& ObjectGroupManager::getGroup(ObjectGroupComponent::Group g) {
    for (auto& entry : groups)
        if (entry.first == g)
            return entry.second;
    // A miss appends an empty set, so even a read creates the entry; getGroup(FLOOR) on a fresh
    // manager leaves one entry in groups.
    groups.emplace_back(g, ComponentGroup());
    return groups.back().second;
}

int32_t& ObjectGroupManager::generationOf(ObjectGroupComponent::Group g) {
    for (auto& entry : generations)
        if (entry.first == g)
            return entry.second;
    // Counters start at 0 and exist only once a member joined or left that group, which is what
    // getCountedGroupCount reports.
    generations.emplace_back(g, 0);
    return generations.back().second;
}

int32_t ObjectGroupManager::getGeneration(ObjectGroupComponent::Group g) {
    // Reading adds no entry: a script asking about any number of groups
    // grows nothing.
    for (const auto& entry : generations)
        if (entry.first == g)
            return entry.second;
    return 0;
}

void ObjectGroupManager::changeGroups(Handle<ObjectGroupComponent> c, ObjectGroupComponent::Group oldGroup,
                                      ObjectGroupComponent::Group newGroup) {
    // Erasing a handle absent from the old set does nothing, and inserting one already present
    // adds no copy.
    getGroup(oldGroup).erase(c);
    getGroup(newGroup).insert(c);
}

Handle<AbstractComponent> ObjectGroupManager::constructComponent(const ReflectorPtr& type) {
    return constructThroughRecord(type, objectGroupAllocationCategory);
}

void ObjectGroupManager::addComponentToManager(Handle<AbstractComponent> component, Handle<Entity>) {
    Handle<ObjectGroupComponent> member = unchecked_handle_cast<ObjectGroupComponent>(component);
    ObjectGroupComponent* c = member.lookup().get();
    if (!c)
        return;
    // Set and counter follow the group stored at join time: a WALL component raises WALL's counter
    // from 0 to 1.
    getGroup(c->getGroup()).insert(member);
    ++generationOf(c->getGroup());
}

void ObjectGroupManager::removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity>) {
    Handle<ObjectGroupComponent> member = unchecked_handle_cast<ObjectGroupComponent>(component);
    ObjectGroupComponent* c = member.lookup().get();
    if (!c)
        return;
    // A member moved with changeGroups sits in a set other than its group's;
    // leaving only its group's set would keep a dead handle in the other one.
    getGroup(c->getGroup());
    for (auto& entry : groups)
        entry.second.erase(member);
    // The counter of the group stored now is raised. A member that joined as WALL and was then set
    // to FLOOR counts its join under WALL and its leave under FLOOR.
    ++generationOf(c->getGroup());
}

void ObjectGroupManager::destroyComponent(Handle<AbstractComponent>) {}
