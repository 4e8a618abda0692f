#include "core/object/Object.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <benchmark/benchmark.h>

namespace {

class BenchTarget : public Object {};
class BenchOther : public Object {};

// The arithmetic read every reflected call makes per argument.
void BM_VariantGetIntFromInt64(benchmark::State& state) {
    Variant v(int64_t(300));
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        ErrorReturn<int32_t> r = v.get<int32_t>();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_VariantGetIntFromInt64);

void BM_VariantGetUCharFromDouble(benchmark::State& state) {
    Variant v(300.9);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        ErrorReturn<unsigned char> r = v.get<unsigned char>();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_VariantGetUCharFromDouble);

// A typed handle read: one object-table look-up for the class test.
void BM_VariantGetTypedHandle(benchmark::State& state) {
    Handle<Object> h = createRegisteredObject<BenchTarget>(DefaultAllocator(), defaultAllocationCategory);
    Variant v(h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        ErrorReturn<Handle<BenchTarget>> r = v.get<Handle<BenchTarget>>();
        benchmark::DoNotOptimize(r);
    }
    ObjectMap().lookup(h)->murder();
    cremateDeadObjects();
}
BENCHMARK(BM_VariantGetTypedHandle);

// The same, refused: an object of another class goes through dynamic_cast.
void BM_VariantGetTypedHandleForeign(benchmark::State& state) {
    Handle<Object> h = createRegisteredObject<BenchOther>(DefaultAllocator(), defaultAllocationCategory);
    Variant v(h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        ErrorReturn<Handle<BenchTarget>> r = v.get<Handle<BenchTarget>>();
        benchmark::DoNotOptimize(r);
    }
    ObjectMap().lookup(h)->murder();
    cremateDeadObjects();
}
BENCHMARK(BM_VariantGetTypedHandleForeign);

// Packing a three-value call: what a message delivery builds on the stack.
void BM_SavedArgumentsPackThree(benchmark::State& state) {
    String s = String::copyFrom("name");
    for (auto _ : state) {
        SavedArguments args(3);
        args[0] = Handle<Object>();
        args[1] = 1.5f;
        args[2] = s;
        benchmark::DoNotOptimize(args);
    }
}
BENCHMARK(BM_SavedArgumentsPackThree);

}  // namespace
