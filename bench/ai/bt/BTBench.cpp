// Behaviour trees: one tick of a 100-node tree that visits every node (ns per
// node), side by side with the same shape built of plain C++ objects linked
// by pointers (the cost of handles, the object table and the depth guard);
// and cloning a 100-node tree (us per node), beside what the reflection
// factory and the object table alone cost for as many nodes.

#include "ai/bt/BTAction.h"
#include "ai/bt/BTLib.h"
#include "ai/bt/BTParallelSequence.h"
#include "ai/bt/BTTask.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/object/Object.h"
#include "core/system/SystemSystem.h"
#include "reflection/database/AutoReflector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Thread CPU time: the figures stay meaningful on a loaded machine.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

constexpr int kGroups = 9;
constexpr int kLeavesPerGroup = 10;
constexpr int kNodes = 1 + kGroups + kGroups * kLeavesPerGroup;  // 100

ActionStatus keepGoing(Handle<Entity>) {
    return AS_InProgress;
}

struct BenchWorld {
    BenchWorld() {
        AutoReflector::initAutoReflector();
        SystemSystem::bootstrap();
    }
    ~BenchWorld() {
        cremateDeadObjects();
        SystemSystem::shutdown();
    }
};

// A parallel sequence of 9 parallel sequences of 10 function leaves that
// stay running: every tick visits all 100 nodes.
Handle<BTTask> buildTree() {
    Handle<BTTask> root = unchecked_handle_cast<BTTask>(construct<BTParallelSequence>(btAllocationCategory));
    for (int g = 0; g < kGroups; ++g) {
        Handle<BTTask> group = unchecked_handle_cast<BTTask>(construct<BTParallelSequence>(btAllocationCategory));
        for (int l = 0; l < kLeavesPerGroup; ++l) {
            Handle<BTAction> leaf = construct<BTAction>(btAllocationCategory);
            leaf.lookup()->setActionFn(&keepGoing);
            group.lookup()->addChild(unchecked_handle_cast<BTTask>(leaf));
        }
        root.lookup()->addChild(group);
    }
    return root;
}

// The anchor: the same tree and the same rules over plain pointers.
struct PlainNode {
    virtual ~PlainNode() = default;
    virtual StatusCode run() = 0;
};
struct PlainLeaf : PlainNode {
    StatusCode run() override {
        ActionStatus s = fn(Handle<Entity>());
        return s == AS_InProgress ? SC_NeedMoreTime : SC_Success;
    }
    BTActionFn fn = &keepGoing;
};
struct PlainParallel : PlainNode {
    StatusCode run() override {
        if (running.empty())
            running = children;
        StatusCode result = SC_Undefined;
        for (size_t i = 0; i < running.size(); ++i) {
            StatusCode s = running[i]->run();
            if (s == SC_Failure)
                return SC_Failure;
            if (s == SC_NeedMoreTime && i + 1 == running.size())
                result = SC_NeedMoreTime;
        }
        return result;
    }
    std::vector<PlainNode*> children;
    std::vector<PlainNode*> running;
};

void BM_BTTick100Nodes(benchmark::State& state) {
    BenchWorld world;
    Handle<BTTask> root = buildTree();
    BTTask* tree = root.lookup().get();
    std::vector<std::unique_ptr<PlainNode>> owned;
    auto plainRoot = std::make_unique<PlainParallel>();
    for (int g = 0; g < kGroups; ++g) {
        auto group = std::make_unique<PlainParallel>();
        for (int l = 0; l < kLeavesPerGroup; ++l) {
            owned.push_back(std::make_unique<PlainLeaf>());
            group->children.push_back(owned.back().get());
        }
        plainRoot->children.push_back(group.get());
        owned.push_back(std::move(group));
    }
    constexpr int kRepeat = 64;
    double oursNs = 0.0, plainNs = 0.0;
    int64_t ticks = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRepeat; ++i)
            benchmark::DoNotOptimize(tree->run());
        auto t1 = Clock::now();
        for (int i = 0; i < kRepeat; ++i)
            benchmark::DoNotOptimize(plainRoot->run());
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ticks += kRepeat;
    }
    state.counters["ns_per_node"] = oursNs / (static_cast<double>(ticks) * kNodes);
    state.counters["plain_ns_per_node"] = plainNs / (static_cast<double>(ticks) * kNodes);
    state.counters["ratio"] = plainNs > 0.0 ? oursNs / plainNs : 0.0;
    tree->DeleteTree();
}
BENCHMARK(BM_BTTick100Nodes);

void BM_BTClone100Nodes(benchmark::State& state) {
    BenchWorld world;
    Handle<BTTask> root = buildTree();
    BTTask* tree = root.lookup().get();
    double cloneNs = 0.0, deleteNs = 0.0, factoryNs = 0.0;
    int64_t rounds = 0;
    std::vector<Handle<BTAction>> made;
    made.reserve(kNodes);
    for (auto _ : state) {
        auto t0 = Clock::now();
        ErrorReturn<Handle<BTTask>> copy = tree->clone();
        auto t1 = Clock::now();
        copy.value.lookup()->DeleteTree();
        cremateDeadObjects();
        auto t2 = Clock::now();
        // The reflection factory and the object table alone, for as many
        // nodes: construct through the class record, then let them go.
        for (int i = 0; i < kNodes; ++i)
            made.push_back(construct<BTAction>(btAllocationCategory));
        auto t3 = Clock::now();
        for (const Handle<BTAction>& h : made)
            h.lookup()->murder();
        made.clear();
        cremateDeadObjects();
        cloneNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        deleteNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        factoryNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
        ++rounds;
    }
    const double perNode = static_cast<double>(rounds) * kNodes * 1000.0;
    state.counters["clone_us_per_node"] = cloneNs / perNode;
    state.counters["factory_and_table_us_per_node"] = factoryNs / perNode;
    state.counters["delete_us_per_node"] = deleteNs / perNode;
    tree->DeleteTree();
}
BENCHMARK(BM_BTClone100Nodes);

}  // namespace
