// A profiled scope opened and closed, as the level wraps every updater call:
// two records into the ring (in steady state each one spills the oldest) and
// two clock readings.

#include "core/profiler/FunctionTimeProfiler.h"
#include "core/profiler/ProfilerSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/BSTimeSource.h"
#include "core/time/TimeSystem.h"
#include "reflection/database/AutoReflector.h"

#include "support/InterleavedPair.h"

#include <benchmark/benchmark.h>

#include <ctime>

#include <string>
#include <vector>

namespace {

struct RunningProfiler {
    explicit RunningProfiler(bool deterministicClock) {
        AutoReflector::initAutoReflector();
        SystemSystem::bootstrap();
        if (deterministicClock) {
            Handle<Object> source = BSTimeSource::staticType->construct(defaultAllocationCategory);
            getSystemDeref<TimeSystem>()->setSource(checked_handle_cast<TimeSource>(source));
            owned = source;
        }
        getSystem<ProfilerSystem>();
    }
    ~RunningProfiler() {
        if (Object* obj = owned.lookup().get())
            obj->murder();
        SystemSystem::shutdown();
    }
    Handle<Object> owned;
};

// `names` scopes under one key, opened in turn, as the level's updaters are.
void profiledScopes(benchmark::State& state, bool deterministicClock, size_t names) {
    RunningProfiler running(deterministicClock);
    std::vector<String> funcs;
    for (size_t i = 0; i < names; ++i)
        funcs.push_back(String::copyFrom("Updater" + std::to_string(i) + "::doFrame"));
    const String key = "UPDATER"_s;
    // Fill the ring first, so every iteration measures the steady state in
    // which each new record spills the oldest.
    for (size_t i = 0; i < ProfilerSystem::kRecordCapacity; ++i)
        FunctionTimeProfiler scope(funcs[i % names], key);
    size_t next = 0;
    for (auto _ : state) {
        FunctionTimeProfiler scope(funcs[next], key);
        benchmark::DoNotOptimize(scope.getBeginID());
        if (++next == names)
            next = 0;
    }
}

// One scope over and over, with the default clock (CLOCK_MONOTONIC read at
// both ends). The spilled records hold the same texts, which stay in place.
void BM_ProfilerScopeOpenClose(benchmark::State& state) {
    profiledScopes(state, false, 1);
}
BENCHMARK(BM_ProfilerScopeOpenClose);

// 41 scopes in turn under one key: the spilled record holds the same key but
// another function name (20000 is not a multiple of 41), the usual case in a
// level.
void BM_ProfilerScopeOpenCloseMixed(benchmark::State& state) {
    profiledScopes(state, false, 41);
}
BENCHMARK(BM_ProfilerScopeOpenCloseMixed);

// With the fixed-step source: the profiler's own cost without the clock.
void BM_ProfilerScopeOpenCloseNoClock(benchmark::State& state) {
    profiledScopes(state, true, 41);
}
BENCHMARK(BM_ProfilerScopeOpenCloseNoClock);

// The pair: a scope opened and closed with the default clock (41 names in
// turn, the ring full) against what it cannot do without, two readings of
// the monotonic clock.
void BM_ProfilerScopeVsTwoClockReads(benchmark::State& state) {
    RunningProfiler running(false);
    constexpr size_t names = 41;
    std::vector<String> funcs;
    for (size_t i = 0; i < names; ++i)
        funcs.push_back(String::copyFrom("Updater" + std::to_string(i) + "::doFrame"));
    const String key = "UPDATER"_s;
    for (size_t i = 0; i < ProfilerSystem::kRecordCapacity; ++i)
        FunctionTimeProfiler scope(funcs[i % names], key);
    size_t next = 0;
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                FunctionTimeProfiler scope(funcs[next], key);
                benchmark::DoNotOptimize(scope.getBeginID());
                if (++next == names)
                    next = 0;
            }
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                timespec a{}, b{};
                clock_gettime(CLOCK_MONOTONIC, &a);
                benchmark::DoNotOptimize(a);
                clock_gettime(CLOCK_MONOTONIC, &b);
                benchmark::DoNotOptimize(b);
            }
        },
        10000, 1.2);
}
BENCHMARK(BM_ProfilerScopeVsTwoClockReads);

}  // namespace
