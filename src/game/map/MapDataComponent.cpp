/*
 * Implements the map root's data component. onLoadComplete creates the auxiliary path grid, the
 * partitioning grid, the floor and the ceiling as children of the map. updateSize then scales and
 * places every child whose name starts with ".MapData_", using the map's transform. The guide
 * waypoint index moves only when wayPointReached is called, because getNextWaypoint reads without
 * advancing. Debug drawing finds the main path grid again through its path under the map.
 */
#include "game/map/MapDataComponent.h"

#include "ai/path/SquareGrid.h"
#include "core/base/Logger.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Entity.h"
#include "core/level/ParentFollowerComponent.h"
#include "core/level/TransformComponent.h"
#include "core/memory/Allocators.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/runtime/IReflectedThing.h"

namespace {

// Every child this component creates gets this prefix, and updateSize uses it to find them again;
// a child renamed without it is no longer sized.
const String kAuxiliaryPrefix = ".MapData_"_s;
const String kFloorName = ".MapData_floor"_s;
const String kCeilingName = ".MapData_ceiling"_s;
// World units per partitioning cell, applied on every updateSize.
constexpr float kPartitioningCellSize = 3.0f;

// A new entity under `map`, named `name`.
Handle<Entity> newChild(Object& map, const String& name) {
    // The entity exists before it has a name or a parent; if the lookup fails, the handle is
    // returned unchanged for the caller to test.
    Handle<Entity> h = construct<Entity>(defaultAllocationCategory);
    if (Entity* e = h.lookup().get()) {
        e->setName(name);
        e->setParent(map.getHandle());
    }
    return h;
}

// A half-built auxiliary entity is not left behind.
void discard(Entity& e) {
    // An entity that is already dying is left alone, so it is not murdered twice.
    if (!e.isDying())
        e.murder();
}

}  // namespace

MapDataComponent::MapDataComponent() : nextWayPoint(0), playerMovedHex(false), gridCellSize(0.5f) {}

MapDataComponent::~MapDataComponent() = default;

void MapDataComponent::doFrame() {}

void MapDataComponent::wayPointReached() {
    ++nextWayPoint;
}

ErrorReturn<GridCell> MapDataComponent::getNextWaypoint() const {
    // An index equal to the size means every waypoint has been reached; wayPointReached has no
    // bound, so larger indices also land here.
    if (nextWayPoint >= guideWaypoints.size())
        return ErrorReturn<GridCell>(GridCell(), ErrorCode::MAP_DATA_ERROR);
    return ErrorReturn<GridCell>(guideWaypoints[nextWayPoint]);
}

void MapDataComponent::setGuideWaypoints(const HexCont& waypoints) {
    // New cells follow the old ones, so the current index still points at the same entry.
    guideWaypoints.insert(guideWaypoints.end(), waypoints.begin(), waypoints.end());
}

ErrorReturn<GridCell> MapDataComponent::getPlayerHex() const {
    if (playerCell.isValid())
        return ErrorReturn<GridCell>(playerCell);
    return ErrorReturn<GridCell>(GridCell(), ErrorCode::MAP_DATA_ERROR);
}

// Each component is loaded as soon as it is added: transform first, then follower, then grid. Any
// failure murders the half-built entity and returns an invalid handle.
Handle<SquareGrid> MapDataComponent::constructGrid(const String& name) {
    Object* map = getParent().lookup().get();
    if (!map)
        return Handle<SquareGrid>();
    Handle<Entity> h = newChild(*map, name);
    Entity* e = h.lookup().get();
    if (!e)
        return Handle<SquareGrid>();
    TransformComponent* transform = e->addComponent<TransformComponent>("transform"_s).lookup().get();
    if (!transform) {
        discard(*e);
        return Handle<SquareGrid>();
    }
    transform->onLoadComplete();
    ParentFollowerComponent* follower = e->addComponent<ParentFollowerComponent>("parentFollower"_s).lookup().get();
    if (!follower) {
        discard(*e);
        return Handle<SquareGrid>();
    }
    follower->onLoadComplete();
    SquareGrid* grid = e->addComponent<SquareGrid>("grid"_s).lookup().get();
    if (!grid) {
        discard(*e);
        return Handle<SquareGrid>();
    }
    grid->onLoadComplete();
    return grid->getTypedHandle();
}

Handle<PartitioningGrid> MapDataComponent::constructPartitioning(const String& name) {
    Object* map = getParent().lookup().get();
    if (!map)
        return Handle<PartitioningGrid>();
    Handle<Entity> h = newChild(*map, name);
    Entity* e = h.lookup().get();
    if (!e)
        return Handle<PartitioningGrid>();
    PartitioningGrid* grid = e->addComponent<PartitioningGrid>("partitioning"_s).lookup().get();
    if (!grid) {
        discard(*e);
        return Handle<PartitioningGrid>();
    }
    // Loaded through onLoadBegin; its cell size, size and position come later from updateSize.
    grid->onLoadBegin();
    return grid->getTypedHandle();
}

void MapDataComponent::onLoadComplete() {
    // The returned handles are not kept, and a child that failed to build is simply absent when
    // updateSize runs.
    constructGrid(".MapData_mainPathGrid"_s);
    constructPartitioning(".MapData_partitioningGrid"_s);
    // A broken pattern leaves the map without that child, with the traceback
    // in the log; the map itself still loads and is sized.
    const Handle<Object> map = getParent();
    runGuarded([&] { loadFromPattern("objects.GameObjects"_s, "Floor"_s, map, kFloorName); });
    runGuarded([&] { loadFromPattern("objects.GameObjects"_s, "Ceiling"_s, map, kCeilingName); });
    // Sizing runs last, so the floor and the ceiling created by the patterns are fitted too.
    updateSize();
}

void MapDataComponent::updateSize() {
    Entity* map = checked_handle_cast<Entity>(getParent()).lookup().get();
    TransformComponent* mapTransform =
        map ? map->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    if (!mapTransform)
        return;
    const Vec4 scale = mapTransform->getScale();
    const Vec4 position = mapTransform->getPosition();
    // A copy: sizing a child never adds or removes children, but the list is
    // the map's.
    const Object::ChildList children = map->getChildren();
    for (const Handle<Object>& handle : children) {
        Entity* child = checked_handle_cast<Entity>(handle).lookup().get();
        if (!child)
            continue;
        const String name = child->getName();
        if (!name.view().starts_with(kAuxiliaryPrefix.view()))
            continue;
        if (TransformComponent* t = child->getComponentAs<TransformComponent>("transform"_s).lookup().get())
            t->setScale(scale);
        if (ParentFollowerComponent* f =
                child->getComponentAs<ParentFollowerComponent>("parentFollower"_s).lookup().get()) {
            // Example: a map with a y scale of 4 puts the floor 2 below the map root and the
            // ceiling 4 above it; other followers keep their offsets.
            if (name == kFloorName)
                f->setPositionOffset(Vec4(0.0f, -0.5f * scale.y, 0.0f, 0.0f));
            else if (name == kCeilingName)
                f->setPositionOffset(Vec4(0.0f, scale.y, 0.0f, 0.0f));
            // Running the follower's frame now moves the child to its new offset without waiting
            // for the next frame.
            f->doFrame();
        }
        if (SquareGrid* grid = child->getComponentAs<SquareGrid>("grid"_s).lookup().get()) {
            grid->setCellSize(gridCellSize);
            grid->updateSize();
        }
        if (PartitioningGrid* grid = child->getComponentAs<PartitioningGrid>("partitioning"_s).lookup().get()) {
            grid->setCellSize(kPartitioningCellSize);
            // The partitioning grid takes its world size from the map's scale and is centred on
            // the map's position; the path grid gets only its cell size and works out the rest in
            // its own updateSize.
            grid->setSize(scale);
            grid->setPosition(position);
            grid->updateSize();
        }
        if (BoundingVolume* volume = child->getComponentAs<BoundingVolume>("boundingVolume"_s).lookup().get())
            volume->setHitBox(scale);
    }
}

void MapDataComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    if (!config || !config->getDebugDrawPathfindingData())
        return;
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!collector)
        return;
    SquareGrid* grid =
        checked_handle_cast<SquareGrid>(getDescendantByPath("../.MapData_mainPathGrid/grid"_s)).lookup().get();
    if (!grid)
        return;
    const Handle<SquareGrid> gridHandle = grid->getTypedHandle();
    const Vec4 white(1.0f, 1.0f, 1.0f, 0.0f);
    for (int z = 0; z < grid->getGridRows(); ++z) {
        for (int x = 0; x < grid->getGridCols(); ++x) {
            const GridCell cell(x, z, gridHandle);
            // NaN is marked too: it is not equal to 0.
            if (!cell.isValid() || cell.getFloatValue(0) == 0.0f)
                continue;
            const Vec4 p = cell.getWorldCoords();
            // Each marked cell gets a diagonal line half a unit long in x and in z, starting at
            // the cell's world coordinates, always at height 5 whatever the map's height.
            collector->addLine3D(LS_LINE, Vec4(p.x, 5.0f, p.z, p.w), Vec4(p.x + 0.5f, 5.0f, p.z + 0.5f, p.w), white);
        }
    }
}
