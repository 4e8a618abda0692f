#include "core/level/SimpleManager.h"

#include "core/level/SimpleComponent.h"

SimpleManager::SimpleManager() = default;

SimpleManager::~SimpleManager() = default;

void SimpleManager::doFrame() {
    // A component's doFrame may add or remove components of this manager;
    // after each call the pass goes on with the smallest id above the one it
    // called, as the set then stands (see Pass).
    Pass pass;
    pass.next = components.begin();
    passes.push_back(&pass);
    struct Done {
        std::vector<Pass*>& passes;
        ~Done() { passes.pop_back(); }
    } done{passes};

    while (pass.next != components.end()) {
        const Handle<SimpleComponent> current = *pass.next;
        ++pass.next;
        if (SimpleComponent* c = current.lookup().get())
            c->doFrame();
        if (pass.inserted) {
            pass.next = components.upper_bound(current);
            pass.inserted = false;
        }
    }
}

void SimpleManager::insertComponent(const Handle<SimpleComponent>& component) {
    if (components.insert(component).second)
        for (Pass* pass : passes)
            pass->inserted = true;
}

void SimpleManager::eraseComponent(const Handle<SimpleComponent>& component) {
    auto found = components.find(component);
    if (found == components.end())
        return;
    for (Pass* pass : passes)
        if (pass->next == found)
            ++pass->next;
    components.erase(found);
}

Handle<AbstractComponent> SimpleManager::constructComponent(const ReflectorPtr& type) {
    return constructThroughRecord(type, defaultAllocationCategory);
}

void SimpleManager::addComponentToManager(Handle<AbstractComponent> component, Handle<Entity>) {
    if (component.isValid())
        insertComponent(unchecked_handle_cast<SimpleComponent>(component));
}

void SimpleManager::removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity>) {
    eraseComponent(unchecked_handle_cast<SimpleComponent>(component));
}

void SimpleManager::destroyComponent(Handle<AbstractComponent> component) {
    murderComponent(component);
}
