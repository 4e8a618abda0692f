#include "ai/bt/BTComponent.h"

#include "ai/bt/BTLib.h"
#include "core/level/Entity.h"
#include "core/system/SystemSystem.h"
#include "reflection/python/PythonSequences.h"

BTComponent::BTComponent() = default;

BTComponent::~BTComponent() = default;

Handle<BTTask> BTComponent::getBehaviorTree(const String& name) const {
    // Find, never insert: asking for a name must not make it present.
    auto it = behaviors.find(name);
    return it == behaviors.end() ? Handle<BTTask>() : it->second;
}

void BTComponent::doFrame() {
    if (BTTask* tree = getBehaviorTree(activeBehavior).lookup().get())
        tree->run();
}

void BTComponent::setBehavior(String behaviorName) {
    if (behaviors.find(behaviorName) == behaviors.end())
        return;
    // A component whose active name has no live tree (a default that was
    // never among its behaviours) can still be given one: there is just
    // nothing to terminate.
    if (BTTask* active = getBehaviorTree(activeBehavior).lookup().get())
        active->terminate();
    activeBehavior = behaviorName;
}

void BTComponent::addBehavior(String behaviorName) {
    if (behaviors.find(behaviorName) != behaviors.end())
        return;
    BTLib* lib = getSystemDeref<BTLib>();
    if (!lib)
        return;
    ErrorReturn<Handle<BTTask>> copy = lib->BTLookUp(behaviorName);
    BTTask* root = copy.value.lookup().get();
    if (!root)
        return;
    root->setTreeParent(checked_handle_cast<Entity>(getParent()));
    behaviors.emplace(behaviorName, copy.value);
}

void BTComponent::onLoadComplete() {
    activeBehavior = defaultBehavior;
    setBehavior(defaultBehavior);
}

void BTComponent::setBehaviors(PythonObject behaviorList) {
    forEachStringItem(behaviorList, [this](const String& name) { addBehavior(name); });
}

void BTComponent::setDefaultBehavior(String behavior) {
    defaultBehavior = behavior;
}
