// The physics step per body at 1,000 and 10,000 bodies, and what its
// per-body sibling look-up (the "boundingVolume" that decides whether and
// how a body is stepped) costs on its own.

#include "PhysicsBenchLevel.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void populate(PhysicsBenchLevel& level, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const Vec4 pos(static_cast<float>(i % 100), 1000.0f, static_cast<float>(i / 100), 1.0f);
        BoundingVolume* v = level.add(pos, Quaternion(), BV_BOX, Vec4(1, 1, 1, 0));
        // Held up against gravity so the bodies stay where they are.
        if (RigidBody* b = v->getSiblingAs<RigidBody>("physics"_s).lookup().get()) {
            b->setAcceleration(Vec4(0, PhysicsManager::kGravity, 0, 0));
            b->setAngularVelocity(Vec4(0, 0.1f, 0, 0));
        }
    }
}

void BM_PhysicsStep(benchmark::State& state) {
    PhysicsBenchLevel level;
    populate(level, state.range(0));
    PhysicsManager* manager = checked_handle_cast<PhysicsManager>((*level).getManager("physics"_s)).lookup().get();
    for (auto _ : state)
        manager->step(1.0 / 60.0);
    state.counters["us_per_body"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The sibling look-ups of one step alone: each body's "boundingVolume"
// by key and its class check.
void BM_PhysicsStepSiblingLookups(benchmark::State& state) {
    PhysicsBenchLevel level;
    populate(level, state.range(0));
    PhysicsManager* manager = checked_handle_cast<PhysicsManager>((*level).getManager("physics"_s)).lookup().get();
    const String key = "boundingVolume"_s;
    for (auto _ : state) {
        int walls = 0;
        for (const Handle<SimpleComponent>& h : manager->getComponents()) {
            PhysicsComponent* body = unchecked_handle_cast<PhysicsComponent>(h).lookup().get();
            const BoundingVolume* v = body->getSiblingAs<BoundingVolume>(key).lookupNoCheck().get();
            walls += v->getVolumeType() == BV_WALL;
        }
        benchmark::DoNotOptimize(walls);
    }
    state.counters["us_per_body"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysicsStepSiblingLookups)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
