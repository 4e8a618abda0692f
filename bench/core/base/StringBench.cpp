#include "core/base/String.h"

#include <benchmark/benchmark.h>

#include <boost/functional/hash.hpp>

#include <atomic>
#include <new>

namespace {

const char kText[] = "Entities/Player/transform";

// Copy construction alone: one atomic increment. Copies go into raw storage
// in batches; their destruction happens with the clock stopped.
void BM_StringCopy(benchmark::State& state) {
    constexpr int kBatch = 4096;
    const String source = String::copyFromCString(kText);
    alignas(String) static unsigned char storage[kBatch * sizeof(String)];
    String* slots = reinterpret_cast<String*>(storage);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            new (&slots[i]) String(source);
        benchmark::ClobberMemory();
        state.PauseTiming();
        for (int i = 0; i < kBatch; ++i)
            slots[i].~String();
        state.ResumeTiming();
    }
    state.counters["per_copy"] =
        benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StringCopy);

// Copy construction and destruction: one atomic increment and one decrement.
void BM_StringCopyAndDestroy(benchmark::State& state) {
    const String source = String::copyFromCString(kText);
    for (auto _ : state) {
        String copy = source;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_StringCopyAndDestroy);

// The floor for the two benchmarks above on this machine: a bare atomic
// increment, and an increment/decrement pair, on a 32-bit counter.
void BM_AtomicIncrementReference(benchmark::State& state) {
    std::atomic<uint32_t> counter{1};
    for (auto _ : state) {
        counter.fetch_add(1, std::memory_order_relaxed);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AtomicIncrementReference);

void BM_AtomicIncDecReference(benchmark::State& state) {
    std::atomic<uint32_t> counter{1};
    for (auto _ : state) {
        counter.fetch_add(1, std::memory_order_relaxed);
        benchmark::ClobberMemory();
        if (counter.fetch_sub(1, std::memory_order_acq_rel) == 1)
            benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AtomicIncDecReference);

// Copy assignment into a live string that already shares the buffer.
void BM_StringAssign(benchmark::State& state) {
    const String source = String::copyFromCString(kText);
    String target = source;
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(BM_StringAssign);

// Copying from a literal links: one small record, no character copy.
void BM_StringFromLiteral(benchmark::State& state) {
    for (auto _ : state) {
        String s = String::fromStaticCString(kText);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_StringFromLiteral);

void BM_StringCopyFromCString(benchmark::State& state) {
    for (auto _ : state) {
        String s = String::copyFromCString(kText);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_StringCopyFromCString);

// Equal text in two buffers: the full byte comparison.
void BM_StringEqualDistinctBuffers(benchmark::State& state) {
    const String a = String::copyFromCString(kText);
    const String b = String::copyFromCString(kText);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_StringEqualDistinctBuffers);

void BM_StringLess(benchmark::State& state) {
    const String a = String::copyFromCString("Entities/Player/transform");
    const String b = String::copyFromCString("Entities/Player/transport");
    for (auto _ : state)
        benchmark::DoNotOptimize(a < b);
}
BENCHMARK(BM_StringLess);

void BM_StringHash(benchmark::State& state) {
    const String s = String::copyFromCString(kText);
    for (auto _ : state)
        benchmark::DoNotOptimize(boost::hash<String>()(s));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}
BENCHMARK(BM_StringHash);

}  // namespace
