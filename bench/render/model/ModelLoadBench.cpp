// Loading a 1 MB model file with ModelFile::load against reading the same
// bytes with fread, interleaved on the same file. "ratio" is ours / anchor.

#include "render/model/ModelFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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
    using clock = std::chrono::steady_clock;
    double ours = 0, anchor = 0;
    std::vector<char> buffer(std::filesystem::file_size(path));
    for (auto _ : state) {
        auto t0 = clock::now();
        ModelFile file;
        const bool ok = file.load(String::copyFrom(path));
        benchmark::DoNotOptimize(ok);
        auto t1 = clock::now();
        FILE* f = std::fopen(path.c_str(), "rb");
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        auto t2 = clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        anchor += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["bytes"] = double(buffer.size());
    state.counters["ours_us"] = 1e6 * ours / double(state.iterations());
    state.counters["anchor_us"] = 1e6 * anchor / double(state.iterations());
    state.counters["ratio"] = anchor > 0 ? ours / anchor : 0;
    std::remove(path.c_str());
}
BENCHMARK(BM_ModelLoadVsFread)->Unit(benchmark::kMicrosecond);

}  // namespace
