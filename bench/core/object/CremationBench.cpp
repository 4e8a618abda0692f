// Cremation cost per object, whatever the shape of the tree: N children of
// one living parent (the parent's omnifilicide), and N children of a parent
// that dies with them, each against the anchor of N objects with no parent
// at all, built and cremated in the same iteration. The per-object cost
// must stay flat from 10k to 1M, and the ratio near 1.

#include "core/memory/Allocators.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

class CremationBenchObject : public Object {};

AllocationCategory cremationBenchCategory;

Handle<Object> makeObject() {
    return createRegisteredObject<CremationBenchObject>(DefaultAllocator(), cremationBenchCategory);
}

double secondsOf(void (*work)(size_t), size_t n) {
    auto start = std::chrono::steady_clock::now();
    work(n);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<Handle<Object>>& built() {
    static std::vector<Handle<Object>> list;
    return list;
}

Handle<Object>& parentOf() {
    static Handle<Object> parent;
    return parent;
}

void buildUnderParent(size_t n) {
    parentOf() = makeObject();
    Object* parent = parentOf().lookup().get();
    for (size_t i = 0; i < n; ++i)
        makeObject().lookup()->setParent(parent->getHandle());
}

void buildLoose(size_t n) {
    built().clear();
    for (size_t i = 0; i < n; ++i)
        built().push_back(makeObject());
}

void cremateChildrenOfLivingParent(size_t) {
    parentOf().lookup()->omnifilicide();
    cremateDeadObjects();
}

void cremateParentWithChildren(size_t) {
    parentOf().lookup()->murder();
    cremateDeadObjects();
}

void cremateLoose(size_t) {
    for (const Handle<Object>& h : built())
        h.lookup()->murder();
    cremateDeadObjects();
}

template <bool parentDies>
void BM_CremateChildrenOfOneParent(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        buildUnderParent(n);
        buildLoose(n);
        double a = secondsOf(parentDies ? &cremateParentWithChildren : &cremateChildrenOfLivingParent, n);
        double b = secondsOf(&cremateLoose, n);
        if (!parentDies) {
            parentOf().lookup()->murder();
            cremateDeadObjects();
        }
        ours += a;
        anchor += b;
        state.SetIterationTime(a);
    }
    const double objects = static_cast<double>(n) * static_cast<double>(state.iterations());
    state.counters["ns_per_object"] = ours * 1e9 / objects;
    state.counters["anchor_ns_per_object"] = anchor * 1e9 / objects;
    state.counters["ratio"] = anchor > 0 ? ours / anchor : 0;
}
BENCHMARK_TEMPLATE(BM_CremateChildrenOfOneParent, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_TEMPLATE(BM_CremateChildrenOfOneParent, true)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
