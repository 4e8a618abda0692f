#include "physics/bodies/PhysicsManager.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/TransformComponent.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeSystem.h"
#include "physics/bodies/PhysicsComponent.h"
#include "physics/bodies/PlayerPhysics.h"
#include "physics/broadphase/BoundingVolumeManager.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/broadphase/PartitioningManager.h"
#include "physics/shapes/BoundingVolume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The level's manager of `key` when the level has made it; none is made.
template <class M>
M* existingManager(const Coordinator& level, const String& key) {
    return checked_handle_cast<M>(level.findManager(key)).lookup().get();
}

float acrossTheFloor(const Vec4& v) {
    return std::hypot(v.x, v.z);
}

// A speed or push as a bound: what is no number counts as nothing.
double bound(float v) {
    return v >= 0.0f ? double(v) : 0.0;
}

// Where volumes can be listed in a grid, in the coordinates of the
// transforms that registration reads: the grid's extent with a cell to
// spare on every side (coordinates from -1 to 0 fall into the first cells).
struct GridArea {
    double x0, x1, z0, z1;
};

// Every settling of contacts between sub-steps marks what moved with a mark
// of its own, unique in the process.
uint64_t nextSettleMark() {
    static uint64_t mark = 0;
    return ++mark;
}

Seconds clockReading(TimeSystem& clock) {
    return clock.toSeconds(clock.now());
}

}  // namespace

PhysicsManager::PhysicsManager() : currentPlayer() {}

PhysicsManager::~PhysicsManager() = default;

PhysicsManager* PhysicsManager::of(const Object& inLevel) {
    const Coordinator* level = inLevel.getAncestorOfType<Coordinator>().lookup().get();
    return level ? existingManager<PhysicsManager>(*level, "physics"_s) : nullptr;
}

const BoundingVolume* PhysicsManager::steppedVolume(const PhysicsComponent& body) {
    static const String volumeKey = "boundingVolume"_s;
    const BoundingVolume* volume = body.getSiblingAs<BoundingVolume>(volumeKey).lookupNoCheck().get();
    return volume && volume->getVolumeType() != BV_WALL ? volume : nullptr;
}

void PhysicsManager::doFrame() {
    step(levelFrameSeconds(*this));
}

StepPlan PhysicsManager::plan(Seconds frameTime) const {
    if (!StepPlan::steppable(frameTime))
        return StepPlan::forFrame(frameTime);
    // Contacts are found only in the partitioning grids: a body whose way
    // this frame reaches none of them meets nothing, however fast it goes.
    std::vector<GridArea> areas;
    const Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (const PartitioningManager* grids =
            level ? existingManager<PartitioningManager>(*level, "partitioning"_s) : nullptr)
        for (const Handle<PartitioningGrid>& h : grids->getComponents())
            if (const PartitioningGrid* grid = h.lookup().get()) {
                const Vec4 p = grid->getPosition(), half = grid->getSize() * 0.5f;
                const double spare = grid->getCellSize();
                areas.push_back(GridArea{double(p.x) - half.x - spare, double(p.x) + half.x + spare,
                                         double(p.z) - half.z - spare, double(p.z) + half.z + spare});
            }
    const Seconds simulated = std::min(frameTime, StepPlan::kLongestFrame);
    static const String transformKey = "transform"_s;
    float speed = 0.0f, push = 0.0f;
    for (const Handle<SimpleComponent>& handle : components) {
        // A body without a transform never moves, whatever piles up in its
        // accumulator.
        const PhysicsComponent* body = unchecked_handle_cast<PhysicsComponent>(handle).lookup().get();
        const BoundingVolume* volume = body ? steppedVolume(*body) : nullptr;
        const TransformComponent* transform =
            volume ? body->getSiblingAs<TransformComponent>(transformKey).lookupNoCheck().get() : nullptr;
        if (!transform)
            continue;
        const float s = acrossTheFloor(body->getVelocity());
        const float p = acrossTheFloor(body->getAcceleration() + body->getNetForce() * body->getInverseMass());
        if (!(s > speed) && !(p > push))
            continue;
        // Where the volume can be this frame: along its velocity (damping
        // only slows it), as far aside as its push can take it, and its
        // shape around that (the hit box's diagonal bounds any of them).
        const Vec4 at = transform->getPosition(), velocity = body->getVelocity(), box = volume->getHitBox();
        const double alongX = double(velocity.x) * simulated, alongZ = double(velocity.z) * simulated;
        const double aside = bound(p) * simulated * simulated +
                             std::sqrt(double(box.x) * box.x + double(box.y) * box.y + double(box.z) * box.z);
        const double x0 = at.x + std::min(alongX, 0.0) - aside, x1 = at.x + std::max(alongX, 0.0) + aside;
        const double z0 = at.z + std::min(alongZ, 0.0) - aside, z1 = at.z + std::max(alongZ, 0.0) + aside;
        const bool meets = std::any_of(areas.begin(), areas.end(), [&](const GridArea& a) {
            return x1 >= a.x0 && x0 <= a.x1 && z1 >= a.z0 && z0 <= a.z1;
        });
        if (!meets)
            continue;
        speed = std::max(speed, s);
        push = std::max(push, p);
    }
    return StepPlan::forFrame(frameTime, speed, push);
}

void PhysicsManager::step(Seconds frameTime) {
    settled = SettleCounts();
    if (!StepPlan::steppable(frameTime)) {
        // Such a frame would carry every body to no number at all, for good.
        KV_LOG(Logger_::I_WARNING, formatText("%s: frame time %g s refused; a frame time must be a finite number of "
                                              "seconds, 0 or more. Nothing was stepped.",
                                              getName(), frameTime));
        lastSteps = StepPlan::forFrame(frameTime);
        return;
    }
    const StepPlan steps = plan(frameTime);
    usualFrame = std::min(steps.simulated, std::max(usualFrame, StepPlan::kLongestStep) * kUsualRise);
    // What the sub-steps cost is read on the time system's clock, and only
    // when there are sub-steps to cut.
    TimeSystem* clock = steps.count > 1 ? getSystemDeref<TimeSystem>() : nullptr;
    const Seconds started = clock ? clockReading(*clock) : 0.0;
    PlayerPhysics* player = currentPlayer.lookup().get();
    // The player's shadow list holds this step's shadow bodies only.
    if (player)
        player->clearShadows();
    // A body's step may add or remove bodies (a script, a murder): walk a
    // snapshot, so the set can change under the walk.
    pass.assign(components.begin(), components.end());
    movers.clear();
    for (const Handle<SimpleComponent>& handle : pass) {
        PhysicsComponent* body = unchecked_handle_cast<PhysicsComponent>(handle).lookup().get();
        if (!body) {
            // Gone, or not a body at all: either way nothing to step.
            if (!handle.lookup())
                eraseComponent(handle);
            continue;
        }
        const BoundingVolume* volume = steppedVolume(*body);
        if (!volume)
            continue;
        body->addForce(Vec4(0.0f, -kGravity, 0.0f, 0.0f));
        // The first sub-step right after the body's frame begins: a frame of
        // one sub-step steps each body whole before the next, as it always
        // did (a door the player opens swings in this frame when it comes
        // after the player).
        if (steps.count == 1) {
            if (body->beginFrame(frameTime)) {
                body->advance(steps.step);
                body->endFrame();
            }
        } else {
            // Where the body stands before its frame: the first settling
            // looks for what moved since.
            const TransformComponent* place = volume->transform();
            Mover mover{body->getTypedHandle(), volume->getTypedHandle(), place ? place->getPosition() : Vec4(),
                        place ? place->getOrientation() : Quaternion()};
            if (body->beginFrame(frameTime)) {
                body->advance(steps.step);
                movers.push_back(mover);
            }
        }
        if (volume->getVolumeType() == BV_SHADOW && player)
            player->addShadow(body->getTypedHandle());
    }
    pass.clear();
    int taken = 1;
    const Seconds affordable = kAffordableShare * usualFrame;
    // Contacts are found only in grids: without one there is nothing to
    // settle between the sub-steps.
    const bool settling = steps.count > 1 && hasGrids();
    for (; taken < steps.count; ++taken) {
        if (clock) {
            // The sub-steps so far and one more at their average.
            const Seconds spent = clockReading(*clock) - started;
            if (spent + spent / taken > affordable)
                break;
        }
        if (settling)
            settleContacts(taken == 1);
        for (const Mover& mover : movers)
            if (PhysicsComponent* body = mover.body.lookup().get())
                body->advance(steps.step);
    }
    for (const Mover& mover : movers)
        if (PhysicsComponent* body = mover.body.lookup().get())
            body->endFrame();
    movers.clear();
    lastSteps = steps;
    if (taken < steps.count) {
        lastSteps.count = taken;
        lastSteps.simulated = steps.step * taken;
    }
}

bool PhysicsManager::hasGrids() const {
    const Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    const PartitioningManager* grids = level ? existingManager<PartitioningManager>(*level, "partitioning"_s) : nullptr;
    if (grids)
        for (const Handle<PartitioningGrid>& h : grids->getComponents())
            if (h.lookup())
                return true;
    return false;
}

void PhysicsManager::settleContacts(bool first) {
    const uint64_t mark = nextSettleMark();
    settledGrids.clear();
    auto settleAround = [&](BoundingVolume& volume) {
        ++settled.registrations;
        volume.markMoved(mark);
        if (PartitioningGrid* grid = volume.getRegisteredGrid().lookup().get())
            if (grid->listMovedCells(volume, mark))
                settledGrids.push_back(grid->getTypedHandle());
    };
    // Volumes that came this frame, before the step (a script's, a
    // spawner's), are in no grid yet: the sub-steps meet them too, as
    // volumes that moved there.
    if (first)
        if (const Coordinator* level = getAncestorOfType<Coordinator>().lookup().get())
            if (BoundingVolumeManager* volumes = existingManager<BoundingVolumeManager>(*level, "boundingVolume"_s)) {
                volumes->takeArrivals(arrivals);
                for (const Handle<SimpleComponent>& handle : arrivals)
                    if (BoundingVolume* volume = dynamic_cast<BoundingVolume*>(handle.lookup().get())) {
                        volume->updateRegistration();
                        settleAround(*volume);
                    }
            }
    for (Mover& mover : movers) {
        BoundingVolume* volume = mover.volume.lookup().get();
        const TransformComponent* place = volume ? volume->transform() : nullptr;
        if (!place)
            continue;
        // Moved since the last settling looked (up and down too, which the
        // grid does not see), or since it was registered (a script may have
        // placed it before the step).
        const Vec4 position = place->getPosition();
        const Quaternion orientation = place->getOrientation();
        const bool moved = position != mover.position || orientation != mover.orientation;
        if (!volume->followMove() && !moved)
            continue;
        mover.position = position;
        mover.orientation = orientation;
        if (!volume->movedUnder(mark))
            settleAround(*volume);
    }
    for (const Handle<PartitioningGrid>& h : settledGrids)
        if (PartitioningGrid* grid = h.lookup().get())
            grid->settleMovedCells(mark, settled);
}
