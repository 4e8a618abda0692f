#pragma once

#include "core/level/HandleSetManager.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SimpleComponent;

// The manager of most keys: keeps its components in a set ordered by object
// id (see HandleSetManager) and calls each one's doFrame once per frame. A
// destroyed component keeps receiving doFrame until its cremation detaches
// it. Base of several managers of other subsystems.
class SimpleManager : public HandleSetManager<SimpleComponent> {
    ENABLE_REFLECTOR_AND_DC(SimpleManager)
public:
    // One pass over the components in ascending id order, calling each
    // SimpleComponent's doFrame. After every call the pass continues with the
    // smallest id above the one just visited, as the set then stands: a
    // component added during the pass (a newer id) is visited in the same
    // pass, one removed is not visited after its removal. Ids that no longer
    // resolve, or whose object is no SimpleComponent, are passed over; dying
    // components are still called until they are cremated.
    void doFrame() override;

    const ComponentSet& getComponents() const { return components; }

protected:
    SimpleManager();
    ~SimpleManager() override;

    // Insert and erase one id in `components`, keeping every pass under way
    // correct. Subclasses that change the set themselves use these.
    void insertComponent(const Handle<SimpleComponent>& component) override;
    void eraseComponent(const Handle<SimpleComponent>& component) override;

private:
    // The walk of a pass goes over `order`, a contiguous copy of the set's
    // ids in the same ascending order, and not over the tree's nodes, which
    // lie all over memory. An erased id stays in place, marked dead, until no
    // pass is under way and the dead make up half of it; then it is
    // compacted. New ids are the largest, so an insertion is an append.
    struct Entry {
        uint32_t id;
        bool live;
    };
    std::vector<Entry> order;
    size_t deadInOrder = 0;
    void compactOrder();

    // Where a pass stands: the position in `order` after the element being
    // called. Erasing only marks an entry, so positions hold still; an
    // insertion during the call makes the pass search once from the id it
    // called (the new id may lie anywhere after it).
    struct Pass {
        size_t next = 0;
        bool inserted = false;
    };
    // Passes under way, innermost last (a component's doFrame may run a pass
    // of this manager again, through a script for example).
    std::vector<Pass*> passes;
};
