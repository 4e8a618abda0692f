// Handle resolution and the life cycle of engine objects.

#include "core/memory/Allocators.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"

#include "support/InterleavedPair.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

class BenchBase : public Object {
public:
    int payload = 0;
};
class BenchLeaf : public BenchBase {};

AllocationCategory benchCategory;

template <class T>
Handle<T> makeObject() {
    return unchecked_handle_cast<T>(createRegisteredObject<T>(DefaultAllocator(), benchCategory));
}

// A table of `count` live objects and their handles in random order, so each
// look-up goes to another part of the table.
struct Population {
    std::vector<Handle<BenchLeaf>> handles;

    explicit Population(size_t count) {
        handles.reserve(count);
        for (size_t i = 0; i < count; ++i)
            handles.push_back(makeObject<BenchLeaf>());
        std::shuffle(handles.begin(), handles.end(), std::mt19937(42));
    }
    ~Population() {
        for (const Handle<BenchLeaf>& h : handles)
            if (BenchLeaf* obj = h.lookup().get())
                obj->murder();
        cremateDeadObjects();
    }
};

// Resolution of one handle that stays in cache: the cost of the look-up itself.
template <class T>
void BM_HandleLookupHot(benchmark::State& state) {
    Population pop(static_cast<size_t>(state.range(0)));
    Handle<T> h = unchecked_handle_cast<T>(pop.handles[pop.handles.size() / 2]);
    for (auto _ : state) {
        typename Handle<T>::Result r = h.lookup();
        benchmark::DoNotOptimize(r.ptr);
    }
}
// Untyped (Handle<Object>), the exact class (one type comparison), and a base
// class of the object (the class test falls back to dynamic_cast).
BENCHMARK_TEMPLATE(BM_HandleLookupHot, Object)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_HandleLookupHot, BenchLeaf)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_HandleLookupHot, BenchBase)->Arg(1000)->Arg(100000);

// Resolution of handles spread over the whole table, in random order.
template <class T>
void BM_HandleLookupSpread(benchmark::State& state) {
    Population pop(static_cast<size_t>(state.range(0)));
    std::vector<Handle<T>> handles;
    for (const Handle<BenchLeaf>& h : pop.handles)
        handles.push_back(unchecked_handle_cast<T>(h));
    size_t i = 0;
    for (auto _ : state) {
        typename Handle<T>::Result r = handles[i].lookup();
        benchmark::DoNotOptimize(r.ptr);
        if (++i == handles.size())
            i = 0;
    }
}
BENCHMARK_TEMPLATE(BM_HandleLookupSpread, Object)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_HandleLookupSpread, BenchLeaf)->Arg(1000)->Arg(100000);

// An id that was cremated: the miss path.
void BM_HandleLookupDead(benchmark::State& state) {
    Population pop(1000);
    Handle<BenchLeaf> dead = makeObject<BenchLeaf>();
    dead.lookup()->murder();
    cremateDeadObjects();
    for (auto _ : state) {
        Handle<BenchLeaf>::Result r = dead.lookup();
        benchmark::DoNotOptimize(r.ptr);
    }
}
BENCHMARK(BM_HandleLookupDead);

// 100,000 objects created (allocated, constructed, registered), murdered and
// cremated (hooks, detach, destroy, free, deregister), as separate roots.
void BM_CreateMurderCremate(benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<Handle<BenchLeaf>> handles(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            handles[i] = makeObject<BenchLeaf>();
        for (size_t i = 0; i < count; ++i)
            handles[i].lookup()->murder();
        cremateDeadObjects();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_CreateMurderCremate)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same 100,000 objects as the children of one root, which one murder kills.
void BM_CreateMurderCremateTree(benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        Handle<BenchLeaf> root = makeObject<BenchLeaf>();
        Handle<Object> rootHandle = unchecked_handle_cast<Object>(root);
        for (size_t i = 0; i < count; ++i)
            makeObject<BenchLeaf>().lookup()->setParent(rootHandle);
        root.lookup()->murder();
        cremateDeadObjects();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (count + 1)));
}
BENCHMARK(BM_CreateMurderCremateTree)->Arg(100000)->Unit(benchmark::kMillisecond);

// The pair: one object created, murdered and cremated, against what the
// same life costs with the standard library's parts: a block of the same
// size from new, its id entered in and erased from an unordered_map, and
// delete. Both run beside a live population of 1000 objects (entries).
void BM_ObjectLifeVsNewAndMap(benchmark::State& state) {
    Population pop(1000);
    struct Plain {
        alignas(BenchLeaf) unsigned char bytes[sizeof(BenchLeaf)];
    };
    std::unordered_map<uint32_t, Plain*> table;
    uint32_t nextId = 1;
    for (size_t i = 0; i < 1000; ++i)
        table.emplace(nextId++, new Plain());
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                Handle<BenchLeaf> h = makeObject<BenchLeaf>();
                h.lookupNoCheck()->murder();
                cremateDeadObjects();
                benchmark::DoNotOptimize(h);
            }
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                Plain* p = new Plain();
                benchmark::DoNotOptimize(p);
                uint32_t id = nextId++;
                table.emplace(id, p);
                auto found = table.find(id);
                Plain* back = found->second;
                table.erase(found);
                delete back;
            }
        },
        10000, 1.2);
    for (auto& entry : table)
        delete entry.second;
}
BENCHMARK(BM_ObjectLifeVsNewAndMap);

}  // namespace
