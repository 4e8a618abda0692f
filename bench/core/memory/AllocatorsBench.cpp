#include "core/memory/Allocators.h"
#include "core/memory/PoolAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

AllocationCategory benchCategory;

// The pool's own allocate and free: pop and push of the free-list head. The
// pool lives on the heap like the engine's (a stack object can get its
// counters forwarded for free by some CPUs, which flatters the figure).
void BM_PoolAllocateFree(benchmark::State& state) {
    auto pool = std::make_unique<PoolAllocator>(48);
    for (auto _ : state) {
        void* block = pool->ballocate(40).block;
        benchmark::DoNotOptimize(block);
        pool->deallocate(block);
    }
}
BENCHMARK(BM_PoolAllocateFree);

// The same through the interface, as the allocator group and deallocate() call it.
void BM_PoolAllocateFreeVirtual(benchmark::State& state) {
    std::unique_ptr<IAllocator> pool = std::make_unique<PoolAllocator>(48);
    IAllocator* volatile opaque = pool.get();  // keeps the calls virtual
    IAllocator* allocator = opaque;
    for (auto _ : state) {
        void* block = allocator->ballocate(40).block;
        benchmark::DoNotOptimize(block);
        allocator->deallocate(block);
    }
}
BENCHMARK(BM_PoolAllocateFreeVirtual);

// What engine code pays: header, category charge, the group's size classes.
void BM_BallocateDefaultSmall(benchmark::State& state) {
    IAllocator& allocator = DefaultAllocator();
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* block = ballocate(allocator, benchCategory, size);
        benchmark::DoNotOptimize(block);
        deallocate(block);
    }
}
BENCHMARK(BM_BallocateDefaultSmall)->Arg(8)->Arg(40)->Arg(200);

// The same bookkeeping with the heap behind it: what the pools save the engine.
void BM_BallocateHeapSmall(benchmark::State& state) {
    IAllocator& allocator = MallocAllocator();
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* block = ballocate(allocator, benchCategory, size);
        benchmark::DoNotOptimize(block);
        deallocate(block);
    }
}
BENCHMARK(BM_BallocateHeapSmall)->Arg(8)->Arg(40)->Arg(200);

// The C runtime heap for the same element sizes.
void BM_MallocFree(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}
BENCHMARK(BM_MallocFree)->Arg(8)->Arg(40)->Arg(200);

// A burst of 64 live blocks, then all released: the free list under churn.
void BM_PoolBurst64(benchmark::State& state) {
    auto pool = std::make_unique<PoolAllocator>(48);
    void* blocks[64];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = pool->ballocate(40).block;
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            pool->deallocate(block);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_PoolBurst64);

void BM_MallocBurst64(benchmark::State& state) {
    void* blocks[64];
    for (auto _ : state) {
        for (void*& block : blocks)
            block = std::malloc(40);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_MallocBurst64);

}  // namespace
