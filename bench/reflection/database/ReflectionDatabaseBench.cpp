// Start-up binding of the generated reflection database: every link of the
// engine's records written and every record offered, in database order, to a
// fresh type provider (what initAutoReflector does once per run).

#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/IReflectedThing.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_BindEngineDatabase(benchmark::State& state) {
    const AutoReflector::Database& database = AutoReflector::engineDatabase();
    size_t names = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto provider = std::make_unique<AutoReflector::Provider>();
        state.ResumeTiming();
        AutoReflector::bindDatabase(database, *provider);
        state.PauseTiming();
        names = provider->size();
        provider.reset();
        state.ResumeTiming();
    }
    size_t classes = 0;
    for (size_t i = 0; i < database.recordCount; ++i)
        classes += database.records[i]->kind == IReflectedThing::CLASS;
    state.counters["records"] = static_cast<double>(database.recordCount);
    state.counters["classes"] = static_cast<double>(classes);
    state.counters["names"] = static_cast<double>(names);
    // Seconds per record (reported as a rate inverted).
    state.counters["per_record"] =
        benchmark::Counter(static_cast<double>(database.recordCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BindEngineDatabase)->Unit(benchmark::kMicrosecond);

// Writing the links alone, without registration.
void BM_WriteEngineLinks(benchmark::State& state) {
    const AutoReflector::Database& database = AutoReflector::engineDatabase();
    for (auto _ : state)
        for (size_t i = 0; i < database.tableCount; ++i)
            AutoReflector::bindLinks(database.tables[i]());
}
BENCHMARK(BM_WriteEngineLinks)->Unit(benchmark::kMicrosecond);

}  // namespace
