// The registry lookup that every per-frame caller makes: getSystem<T>() and
// getSystemDeref<T>() of a system that already exists.

#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeSystem.h"
#include "reflection/database/AutoReflector.h"

#include <benchmark/benchmark.h>

namespace {

// A registry holding a few systems, so the lookup is not simply the first
// entry.
struct RunningRegistry {
    RunningRegistry() {
        AutoReflector::initAutoReflector();
        SystemSystem::bootstrap();
        getSystem<GlobalConfigSystem>();
        getSystem<TimeSystem>();
    }
    ~RunningRegistry() { SystemSystem::shutdown(); }
};

void BM_GetSystemOfExistingSystem(benchmark::State& state) {
    RunningRegistry registry;
    for (auto _ : state) {
        Handle<TimeSystem> h = getSystem<TimeSystem>();
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_GetSystemOfExistingSystem);

void BM_GetSystemDerefOfExistingSystem(benchmark::State& state) {
    RunningRegistry registry;
    for (auto _ : state) {
        TimeSystem* ts = getSystemDeref<TimeSystem>();
        benchmark::DoNotOptimize(ts);
    }
}
BENCHMARK(BM_GetSystemDerefOfExistingSystem);

}  // namespace
