// The cost of a level's frame: the fixed cost of the schedule with every
// registered manager created and nothing to manage, and how the cost grows
// with the number of entities; plus the cost of attaching a component.

#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/object/Object.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/runtime/IReflectedThing.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A level with its system registry; torn down with everything in it.
struct BenchLevel {
    BenchLevel() {
        AutoReflector::initAutoReflector();
        SystemSystem::bootstrap();
        level = construct<Coordinator>(defaultAllocationCategory);
        level.lookup()->setName("BenchLevel"_s);
    }
    ~BenchLevel() {
        if (Coordinator* c = level.lookup().get())
            c->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
    }
    Coordinator& operator*() { return *level.lookup(); }

    // N entities, each with a transform; with `perFrameKey`, the transform is
    // also run by that key's SimpleManager (a per-frame call that does
    // nothing, so the frame measures the schedule and the managers' passes).
    void populate(int64_t n, const char* perFrameKey) {
        static const String transform = "transform"_s;
        for (int64_t i = 0; i < n; ++i) {
            Handle<Entity> e = construct<Entity>(defaultAllocationCategory);
            Entity* entity = e.lookup().get();
            std::string name = "E";
            name += std::to_string(i);
            entity->setName(String::copyFrom(name));
            entity->setParent(unchecked_handle_cast<Object>(level));
            entity->addComponent<TransformComponent>(transform);
            if (perFrameKey)
                entity->addComponent<TransformComponent>(String::fromStaticCString(perFrameKey));
        }
    }

    Handle<Coordinator> level;
};

// Every registered key's manager exists and has nothing to do: the schedule,
// the timers and one reflected call per manager.
void BM_LevelFrameAllManagersEmpty(benchmark::State& state) {
    BenchLevel level;
    for (const auto& key : (*level).getManagerClasses())
        (*level).getManager(key.first);
    state.counters["managers"] = static_cast<double>((*level).getManagers().size());
    (*level).doFrame();  // the game loop's clock and the "master" timer come into being
    for (auto _ : state)
        (*level).doFrame();
}
BENCHMARK(BM_LevelFrameAllManagersEmpty)->Unit(benchmark::kMicrosecond);

// Transforms alone have no per-frame work (their key has a null manager): the
// frame does not grow with them.
void BM_LevelFrameTransformsOnly(benchmark::State& state) {
    BenchLevel level;
    level.populate(state.range(0), nullptr);
    (*level).doFrame();
    for (auto _ : state)
        (*level).doFrame();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LevelFrameTransformsOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Each entity also has a per-frame component: one object-table look-up and
// one virtual call each. Linear in the number of entities.
void BM_LevelFramePerEntity(benchmark::State& state) {
    BenchLevel level;
    level.populate(state.range(0), "dummy");
    (*level).doFrame();
    for (auto _ : state)
        (*level).doFrame();
    state.SetComplexityN(state.range(0));
    // Seconds per entity (printed with an SI prefix: "n" is nanoseconds).
    state.counters["per_entity"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The per-entity cost should stay flat from a thousand entities to a hundred
// thousand: at most 25 ns an entity at 100k.
BENCHMARK(BM_LevelFramePerEntity)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

// Attaching one component: the manager lookup by key, construction through
// the class record, naming, parenting and listing.
void BM_AddComponentToEntity(benchmark::State& state) {
    BenchLevel level;
    const String key = "dummy"_s;
    (*level).getManager(key);
    int64_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Handle<Entity> e = construct<Entity>(defaultAllocationCategory);
        e.lookup()->setParent(unchecked_handle_cast<Object>(level.level));
        state.ResumeTiming();
        benchmark::DoNotOptimize(e.lookup()->addComponent<TransformComponent>(key));
        ++made;
    }
    state.counters["components"] = static_cast<double>(made);
}
BENCHMARK(BM_AddComponentToEntity)->Unit(benchmark::kMicrosecond);

}  // namespace
