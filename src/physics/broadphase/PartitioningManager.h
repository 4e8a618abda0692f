#pragma once

#include "core/level/AbstractManager.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <set>
#include <vector>

class PartitioningGrid;

// The level's manager of the key "partitioning": keeps the partitioning grids
// of the level's maps and, once per frame, runs each grid's broad phase and
// contact resolution, right after the bounding volumes have been brought up
// to date. Does not run while the level is stopped.
class PartitioningManager : public AbstractManager {
    ENABLE_REFLECTOR_AND_DC(PartitioningManager)
public:
    // The grids, ascending object id; handles only.
    typedef std::set<Handle<PartitioningGrid>> ComponentSet;

    // The broad phase and contact resolution of every grid that resolves, in
    // ascending id order, with the frame time of the level's "master" timer.
    void doFrame() override;
    // Through the class record, with the default allocator and the default
    // allocation category.
    Handle<AbstractComponent> constructComponent(const ReflectorPtr& type) override;
    // Inserts the component's id into the set of grids.
    void addComponentToManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    // Erases the component's id from the set of grids.
    void removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    // Murders the component unless it is dying already.
    void destroyComponent(Handle<AbstractComponent> component) override;

    const ComponentSet& getComponents() const { return components; }

protected:
    PartitioningManager();
    ~PartitioningManager() override;

private:
    ComponentSet components;
};
