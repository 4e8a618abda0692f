// What a long frame of the physics costs beside a short one, in the levels
// where sub-steps used to cost what the level holds rather than what moves:
//   - the stray body: Beta with one body at 1e6 units a second, 5,000 units
//     outside the map and flying away from it, against plain Beta, both in
//     frames of 1/60 s (goal: at most 3x);
//   - the empty big map: a map of 682 x 682 cells holding one slow crate, a
//     frame of 1 s against one of 1/60 s (goal: at most 4x);
//   - the trigger floors: Beta with 300 overlapping trigger floors (boxes
//     without bodies across the store room), a frame of 1 s against
//     one of 1/60 s (goal: at most 4x);
//   - many crates: Beta with 10,000 crates sliding slowly, the frame after a
//     stall of a second (a frame of 1 s) against the level's own frame of
//     1/60 s (goal: at most 5x).
// A frame here is the physics of the level's frame: the physics step with
// the frame's time, then the bounding volumes and the broad phase, the
// three managers as the level runs them. The level's clock is the wall clock,
// as in the game: it is what tells the step what its sub-steps cost.
//
// Beta is built by the game's own scripts, so these run from the source
// tree's bin/ (its "../scripts" and "../python.zip").

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "PhysicsBenchLevel.h"
#include "support/InterleavedPair.h"
#include "support/ScriptedEngine.h"
#include "support/SourceTree.h"

#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Random.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/bodies/RigidBody.h"
#include "physics/broadphase/BoundingVolumeManager.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/broadphase/PartitioningManager.h"
#include "physics/shapes/BoundingVolume.h"
#include "program/GameScripts.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/python/PythonIntegration.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kSixtieth = 1.0 / 60.0;

// The physics of one frame of `level`: the three managers in their order.
struct PhysicsFrame {
    explicit PhysicsFrame(Coordinator& level)
        : physics(checked_handle_cast<PhysicsManager>(level.getManager("physics"_s)).lookup().get()),
          volumes(checked_handle_cast<BoundingVolumeManager>(level.getManager("boundingVolume"_s)).lookup().get()),
          grids(checked_handle_cast<PartitioningManager>(level.getManager("partitioning"_s)).lookup().get()) {}
    bool ready() const { return physics && volumes && grids; }
    void operator()(Seconds frameTime) {
        physics->step(frameTime);
        volumes->doFrame();
        grids->doFrame();
    }
    PhysicsManager* physics;
    BoundingVolumeManager* volumes;
    PartitioningManager* grids;
};

// The level "Beta" as the game's scripts build it.
struct BetaPhysics {
    // First: it outlives the level the destructor murders.
    ScriptedEngine engine;

    BetaPhysics() { level = loadLevel("Beta"_s); }
    ~BetaPhysics() {
        if (Coordinator* c = level.lookup().get())
            if (!c->isDying())
                c->murder();
    }
    Coordinator* get() { return level.lookup().get(); }
    Handle<Object> map() { return get()->getDescendantByPath("beta"_s); }

    Handle<Coordinator> level;
};

// Whether Beta loaded with the managers of its physics; a benchmark that
// cannot run is skipped with the reason.
bool readyOrSkip(benchmark::State& state, BetaPhysics& beta) {
    if (!beta.get()) {
        state.SkipWithError("Beta did not load");
        return false;
    }
    if (!PhysicsFrame(*beta.get()).ready()) {
        state.SkipWithError("no physics managers");
        return false;
    }
    return true;
}

// An entity under `parent` with a transform at `pos`, a rigid body (unless
// it is a trigger) and a box volume of `size`; answers the volume.
BoundingVolume* addBox(Handle<Object> parent, const std::string& name, Vec4 pos, Vec4 size, bool trigger = false) {
    Handle<Entity> e = construct<Entity>(defaultAllocationCategory);
    Entity* entity = e.lookup().get();
    entity->setName(String::copyFrom(name));
    entity->setParent(parent);
    TransformComponent* t = entity->addComponent<TransformComponent>("transform"_s).lookup().get();
    pos.w = 1.0f;
    t->setPosition(pos);
    if (!trigger)
        entity->addComponent<RigidBody>("physics"_s).lookup()->onLoadComplete();
    BoundingVolume* volume = entity->addComponent<BoundingVolume>("boundingVolume"_s).lookup().get();
    volume->setVolumeType(BV_BOX);
    volume->setHitBox(size);
    volume->setTrigger(trigger);
    return volume;
}

RigidBody* bodyOf(BoundingVolume* volume) {
    return volume->getSiblingAs<RigidBody>("physics"_s).lookup().get();
}

TransformComponent* transformOf(RigidBody* body) {
    return body->getSiblingAs<TransformComponent>("transform"_s).lookup().get();
}

// Runs `ours` and `anchor` interleaved, one frame a batch.
template <class Ours, class Anchor>
void compare(benchmark::State& state, Ours&& ours, Anchor&& anchor, double goal) {
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                ours();
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                anchor();
        },
        1, goal);
    state.counters["ours_ms"] = state.counters["ours_ns"] / 1e6;
    state.counters["anchor_ms"] = state.counters["anchor_ns"] / 1e6;
}

void BM_StrayBodyFrameVsBeta(benchmark::State& state) {
    BetaPhysics beta;
    if (!readyOrSkip(state, beta))
        return;
    PhysicsFrame frame(*beta.get());
    // A child of the level, in world space: no map holds it.
    BoundingVolume* strayVolume =
        addBox(unchecked_handle_cast<Object>(beta.level), "stray", Vec4(5050, 1, 0), Vec4(1, 1, 1, 0));
    RigidBody* stray = bodyOf(strayVolume);
    if (!stray) {
        state.SkipWithError("the stray body was not made");
        return;
    }
    // Plain Beta's frames take the stray body out of the step: a wall's
    // volume is never stepped (and lies in no grid either).
    auto place = [&](VolumeType type) {
        strayVolume->setVolumeType(type);
        transformOf(stray)->setPosition(Vec4(5050, 1, 0, 1));
        stray->setVelocity(Vec4(1e6f, 0, 0, 0));
    };
    int straySteps = 0;
    compare(
        state,
        [&] {
            place(BV_BOX);
            straySteps = frame.physics->plan(kSixtieth).count;
            frame(kSixtieth);
        },
        [&] {
            place(BV_WALL);
            frame(kSixtieth);
        },
        3.0);
    state.counters["stray_sub_steps"] = straySteps;
}
BENCHMARK(BM_StrayBodyFrameVsBeta)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_EmptyBigMapLongFrameVsShort(benchmark::State& state) {
    PhysicsBenchLevel level;
    // 682 x 682 cells of 3 units, as a map of 2,046 units makes them.
    constexpr float extent = 682 * 3.0f;
    Handle<MapRootEntity> root = construct<MapRootEntity>(defaultAllocationCategory);
    root.lookup()->setName("BigMap"_s);
    root.lookup()->setParent(unchecked_handle_cast<Object>(level.level));
    root.lookup()->addComponent<TransformComponent>("transform"_s).lookup()->setScale(Vec4(extent, extent, extent, 0));
    Handle<Entity> holder = construct<Entity>(defaultAllocationCategory);
    holder.lookup()->setName(".MapData_partitioningGrid"_s);
    holder.lookup()->setParent(unchecked_handle_cast<Object>(root));
    PartitioningGrid* grid = holder.lookup()->addComponent<PartitioningGrid>("partitioning"_s).lookup().get();
    grid->setCellSize(3.0f);
    grid->setSize(Vec4(extent, 0, extent, 0));
    grid->updateSize();
    RigidBody* crate =
        bodyOf(addBox(unchecked_handle_cast<Object>(root), "crate", Vec4(0, 0, 0), Vec4(0.6f, 0.6f, 0.6f, 0)));
    PhysicsFrame frame(*level);
    if (!frame.ready() || grid->getColumns() != 682) {
        state.SkipWithError("no physics managers or no grid");
        return;
    }
    auto place = [&] {
        transformOf(crate)->setPosition(Vec4(0, 0, 0, 1));
        crate->setVelocity(Vec4(0.5f, 0, 0.25f, 0));
    };
    compare(
        state,
        [&] {
            place();
            frame(1.0);
        },
        [&] {
            place();
            frame(kSixtieth);
        },
        4.0);
    state.counters["cells"] = static_cast<double>(grid->getColumns()) * grid->getRows();
}
BENCHMARK(BM_EmptyBigMapLongFrameVsShort)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_TriggerFloorsLongFrameVsShort(benchmark::State& state) {
    BetaPhysics beta;
    if (!readyOrSkip(state, beta))
        return;
    PhysicsFrame frame(*beta.get());
    // Floors of 18 x 0.2 x 18 across the store room, each a little off the
    // last: every one overlaps every other and the player standing on them.
    // Triggers without bodies, as a sensor is: they stop nothing.
    seedRand15(7);
    for (int i = 0; i < 300; ++i)
        addBox(beta.map(), "triggerFloor" + std::to_string(i),
               Vec4(randomFloat(-0.5f, 0.5f), 0.0f, randomFloat(-0.5f, 0.5f)), Vec4(18.0f, 0.2f, 18.0f, 0), true);
    // A first frame lists them in the grid.
    frame(kSixtieth);
    compare(
        state, [&] { frame(1.0); }, [&] { frame(kSixtieth); }, 4.0);
}
BENCHMARK(BM_TriggerFloorsLongFrameVsShort)->Unit(benchmark::kMicrosecond)->Iterations(5);

void BM_ManyCratesFrameAfterAStallVsShort(benchmark::State& state) {
    BetaPhysics beta;
    if (!readyOrSkip(state, beta))
        return;
    PhysicsFrame frame(*beta.get());
    // 10,000 crates of 0.6 on a lattice 0.8 apart over the map's open
    // ground around the rooms (x -12 to 44, z -12 to 17 kept clear), each
    // sliding slowly its own way.
    seedRand15(11);
    int crates = 0;
    for (float z = -47.0f; z < 47.0f && crates < 10000; z += 0.8f)
        for (float x = -47.0f; x < 47.0f && crates < 10000; x += 0.8f) {
            if (x > -13.0f && x < 45.0f && z > -13.0f && z < 18.0f)
                continue;
            RigidBody* crate = bodyOf(
                addBox(beta.map(), "crate" + std::to_string(crates), Vec4(x, 0.3f, z), Vec4(0.6f, 0.6f, 0.6f, 0)));
            const float angle = randomFloat(0.0f, 6.2831853f);
            crate->setVelocity(Vec4(0.1f * std::cos(angle), 0, 0.1f * std::sin(angle), 0));
            ++crates;
        }
    frame(kSixtieth);
    int taken = 0;
    compare(
        state,
        [&] {
            frame(1.0);
            taken = frame.physics->getLastSteps().count;
        },
        [&] { frame(kSixtieth); }, 5.0);
    state.counters["crates"] = crates;
    state.counters["sub_steps_taken"] = taken;
}
BENCHMARK(BM_ManyCratesFrameAfterAStallVsShort)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
