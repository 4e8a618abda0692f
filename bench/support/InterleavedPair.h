#pragma once

// Ours and its anchor measured side by side: one benchmark runs both in
// alternating batches (the order swapped every round), so both see the same
// machine load, and reports each one's time per operation and their ratio.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

namespace bench_pair {

// The thread's own processor time in nanoseconds: on a loaded machine the
// wall clock also counts the time the thread waited for a processor, which
// would land on whichever side happened to be running.
inline int64_t threadNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// `ours(n)` and `anchor(n)` each perform n operations. Reading the thread's
// clock is a system call (about a microsecond here), so a batch must take
// long enough for that to vanish beside it, anchor included. `goal` is the ratio
// the pair is meant to stay under, printed beside it for the reader.
// The wall clock in nanoseconds, for work that other threads do for this one
// (a software rasteriser's workers); the machine's load then counts too, on
// both sides alike since they alternate.
inline int64_t wallNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

template <class Ours, class Anchor, class Clock>
void runInterleavedOn(Clock&& now, benchmark::State& state, Ours&& ours, Anchor&& anchor, int64_t opsPerBatch,
                      double goal);

template <class Ours, class Anchor>
void runInterleaved(benchmark::State& state, Ours&& ours, Anchor&& anchor, int64_t opsPerBatch, double goal) {
    runInterleavedOn(threadNanoseconds, state, ours, anchor, opsPerBatch, goal);
}

template <class Ours, class Anchor>
void runInterleavedWallClock(benchmark::State& state, Ours&& ours, Anchor&& anchor, int64_t opsPerBatch, double goal) {
    runInterleavedOn(wallNanoseconds, state, ours, anchor, opsPerBatch, goal);
}

template <class Ours, class Anchor, class Clock>
void runInterleavedOn(Clock&& now, benchmark::State& state, Ours&& ours, Anchor&& anchor, int64_t opsPerBatch,
                      double goal) {
    // One round untimed: caches, lazily built state and branch predictors warm.
    ours(opsPerBatch);
    anchor(opsPerBatch);
    int64_t oursTotal = 0, anchorTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            auto t0 = now();
            ours(opsPerBatch);
            auto t1 = now();
            anchor(opsPerBatch);
            auto t2 = now();
            oursTotal += t1 - t0;
            anchorTotal += t2 - t1;
        } else {
            auto t0 = now();
            anchor(opsPerBatch);
            auto t1 = now();
            ours(opsPerBatch);
            auto t2 = now();
            anchorTotal += t1 - t0;
            oursTotal += t2 - t1;
        }
        oursFirst = !oursFirst;
    }
    const double ops = static_cast<double>(state.iterations()) * static_cast<double>(opsPerBatch);
    const double oursNs = static_cast<double>(oursTotal) / ops;
    const double anchorNs = static_cast<double>(anchorTotal) / ops;
    state.counters["ours_ns"] = oursNs;
    state.counters["anchor_ns"] = anchorNs;
    state.counters["ratio"] = anchorNs > 0.0 ? oursNs / anchorNs : 0.0;
    state.counters["goal"] = goal;
}

}  // namespace bench_pair
