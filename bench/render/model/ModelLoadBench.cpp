// Loading a 1 MB model file with ModelFile::load against reading the same
// bytes into fresh memory with fread (as any load must put them somewhere),
// interleaved on the same file. Both are timed in thread CPU time, so a busy
// machine's scheduling does not land on one side. "ratio" is ours / anchor.

#include "render/model/ModelFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

void BM_ModelLoadVsFread(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() / "kivra_bench_1mb.KivraModel").string();
    {
        // 1 MB: 16,384 vertices (917,504 bytes) and 32,766 indices.
        Mesh mesh;
        for (uint32_t i = 0; i < 16384; ++i) {
            DefaultMeshVertex v{};
            v.position[0] = float(i);
            mesh.vertexBuffer.push_back(v);
        }
        for (uint32_t i = 0; i + 2 < 32768; ++i)
            mesh.indexBuffer.push_back(i % 16384);
        ModelFile file;
        file.addMesh(mesh);
        file.save(String::copyFrom(path));
    }
    auto now = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    };
    double ours = 0, anchor = 0;
    std::vector<char> buffer(std::filesystem::file_size(path));
    for (auto _ : state) {
        const double t0 = now();
        ModelFile file;
        const bool ok = file.load(String::copyFrom(path));
        benchmark::DoNotOptimize(ok);
        const double t1 = now();
        FILE* f = std::fopen(path.c_str(), "rb");
        std::unique_ptr<char[]> bytes(new char[buffer.size()]);
        const size_t n = std::fread(bytes.get(), 1, buffer.size(), f);
        benchmark::DoNotOptimize(bytes.get());
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        const double t2 = now();
        ours += t1 - t0;
        anchor += t2 - t1;
    }
    state.counters["bytes"] = double(buffer.size());
    state.counters["ours_us"] = 1e6 * ours / double(state.iterations());
    state.counters["anchor_us"] = 1e6 * anchor / double(state.iterations());
    state.counters["ratio"] = anchor > 0 ? ours / anchor : 0;
    std::remove(path.c_str());
}
BENCHMARK(BM_ModelLoadVsFread)->Unit(benchmark::kMicrosecond);

}  // namespace
