// A reflected member call with two arguments, through its record, invoker and
// Variants, side by side with the direct virtual call it stands for.

#include "core/memory/Allocators.h"
#include "core/object/Object.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/PartialFunctionApplication.h"

#include "support/InterleavedPair.h"

#include <benchmark/benchmark.h>

#include <iterator>

class ReflBenchTarget : public Object {
    ENABLE_REFLECTOR_AND_DC(ReflBenchTarget)
public:
    // Out of line, so the baseline is a real call and not inlined arithmetic.
    virtual int32_t add(int32_t a, int32_t b) const;
    int32_t bias = 0;
};

__attribute__((noinline)) int32_t ReflBenchTarget::add(int32_t a, int32_t b) const {
    return a + b + bias;
}

namespace {

struct ReflBenchTableTag;

// clang-format off
DoxyElement records[] = {
    DoxyElement("bench_add", "add", "ReflBenchTarget::add", IReflectedThing::FUNCTION, "", "", "(null)", "(int32_t a, int32_t b) const", nullptr, 0, nullptr, 0, nullptr, 0, "bench/ReflectionBench.cpp(21)", nullptr, nullptr, 0, 3),
    DoxyElement("bench_target", "ReflBenchTarget", "ReflBenchTarget", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 1, nullptr, 0, nullptr, 0, "bench/ReflectionBench.cpp(18)", nullptr, nullptr, 0, 0),
};
const DoxyRef members_ReflBenchTarget[] = {
    {&records[0], "add", IReflectedThing::PUBLIC, 0, 1, 0, 1, 0, IReflectedThing::VIRTUAL},
};
// clang-format on

}  // namespace

const IReflectedThing* const ReflBenchTarget::staticType = &records[1];

template <>
AutoReflector::LinkTable ARInvokers2::links<ReflBenchTableTag>() {
    static const AutoReflector::DoxyLink table[] = {
        {&records[1], members_ReflBenchTarget, nullptr, nullptr,
         ARInvokers::constructor_invoker_factory<ReflBenchTarget>(),
         ARInvokers::class_invoker_factory<ReflBenchTarget>()},
        {&records[0], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&ReflBenchTarget::add>()},
    };
    return {table, std::size(table)};
}

namespace {

struct ReflBenchWorld {
    Handle<Object> target;
    ReflectorPtr add;

    ReflBenchWorld() {
        AutoReflector::initAutoReflector();
        AutoReflector::bindLinks(ARInvokers2::links<ReflBenchTableTag>());
        AutoReflector::registerRecords(records, std::size(records));
        target = ReflBenchTarget::staticType->construct(defaultAllocationCategory);
        add = ReflBenchTarget::staticType->getMember("add"_s);
    }
};

ReflBenchWorld& world() {
    static ReflBenchWorld w;
    return w;
}

// The baseline: resolve nothing, convert nothing, one virtual call.
void BM_DirectVirtualCall(benchmark::State& state) {
    const ReflBenchTarget* target = static_cast<const ReflBenchTarget*>(world().target.lookup().get());
    int32_t a = 2, b = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(target);
        benchmark::DoNotOptimize(a);
        int32_t r = target->add(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_DirectVirtualCall);

// What the engine pays per call made by name: pack the receiver and two
// values into Variants, run the record's invoker (count, receiver resolved
// and class-checked, both arguments converted), wrap the result.
void BM_ReflectedCall(benchmark::State& state) {
    const IReflectedThing* add = world().add.get();
    Handle<ReflBenchTarget> target = unchecked_handle_cast<ReflBenchTarget>(world().target);
    int32_t a = 2, b = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        ErrorReturn<Variant> r = add->call(target, a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReflectedCall);

// The invoker alone, on arguments packed once (a message delivery re-uses
// one argument list for every handler).
void BM_InvokerOnPackedArguments(benchmark::State& state) {
    const IReflectedThing* add = world().add.get();
    SavedArguments args(3);
    args[0] = world().target;
    args[1] = 2;
    args[2] = 3;
    for (auto _ : state) {
        ErrorReturn<Variant> r = add->do_call(args);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_InvokerOnPackedArguments);

// The pair: the reflected call with packing against the direct virtual call,
// interleaved in one run. The goal is at most three times the virtual call.
void BM_ReflectedCallVsVirtualCall(benchmark::State& state) {
    const IReflectedThing* add = world().add.get();
    Handle<ReflBenchTarget> target = unchecked_handle_cast<ReflBenchTarget>(world().target);
    const ReflBenchTarget* direct = static_cast<const ReflBenchTarget*>(world().target.lookup().get());
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                int32_t a = static_cast<int32_t>(i);
                benchmark::DoNotOptimize(a);
                ErrorReturn<Variant> r = add->call(target, a, 3);
                benchmark::DoNotOptimize(r);
            }
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                int32_t a = static_cast<int32_t>(i);
                const ReflBenchTarget* t = direct;
                benchmark::DoNotOptimize(a);
                benchmark::DoNotOptimize(t);
                int32_t r = t->add(a, 3);
                benchmark::DoNotOptimize(r);
            }
        },
        100000, 3.0);
}
BENCHMARK(BM_ReflectedCallVsVirtualCall);

// A bound member (an updater or message handler) called with two values.
void BM_BoundMemberCall(benchmark::State& state) {
    ReflectorPtr bound = PartialFunctionApplication::construct(world().add, world().target);
    const IReflectedThing* fn = bound.get();
    int32_t a = 2, b = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        ErrorReturn<Variant> r = fn->call(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BoundMemberCall);

// Packing alone: three values into a fresh argument list, and its release.
void BM_PackThreeArguments(benchmark::State& state) {
    Handle<ReflBenchTarget> target = unchecked_handle_cast<ReflBenchTarget>(world().target);
    int32_t a = 2, b = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        SavedArguments args(3);
        args[0].set(target);
        args[1].set(a);
        args[2].set(b);
        benchmark::DoNotOptimize(args);
    }
}
BENCHMARK(BM_PackThreeArguments);

}  // namespace
