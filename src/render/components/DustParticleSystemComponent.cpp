/*
 * Builds a static dust cloud once, when the component finishes loading, and draws it as points.
 * onLoadComplete asks for a dynamic mesh and appends kParticleCount points, built from three
 * random draws each. batchGetParams then turns the points into vertices and uploads them. It does
 * this only once the mesh resolves and the vertex count differs from the point count. A failed
 * upload is reported as critical and ends the process.
 */
#include "render/components/DustParticleSystemComponent.h"

#include <algorithm>

#include "core/base/Assertions.h"
#include "core/base/ReportSite.h"
#include "core/math/Random.h"
#include "render/model/DynamicMeshAsset.h"

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kMeshNotMade{"DustParticleSystemComponent", 36};

}  // namespace

DustParticleSystemComponent::DustParticleSystemComponent() = default;

DustParticleSystemComponent::~DustParticleSystemComponent() = default;

DustParticleSystemComponent::Particle DustParticleSystemComponent::particleFromDraws(int r1, int r2, int r3) {
    // Maps a draw in 0..32767 onto [-5, 5). For example, r1 = 16384 gives z = 0, and r1 = 32767
    // gives about 4.9997.
    const float z = static_cast<float>(r1) * (10.0f / 32768.0f) - 5.0f;
    // For example, r2 = 16384 gives y = 1; the largest draw stays just below 2.
    const float y = static_cast<float>(r2) / 16384.0f;
    const float x = static_cast<float>(r3) * (10.0f / 32768.0f) - 5.0f;
    return Particle{{x, y, z}, {1.0f, 1.0f, 1.0f}};
}

void DustParticleSystemComponent::onLoadComplete() {
    GraphicsComponent2::onLoadComplete();
    mesh = requestDynamicMesh();
    particles.reserve(particles.size() + kParticleCount);
    for (int i = 0; i < kParticleCount; ++i) {
        // The draws are sequenced: z, then y, then x.
        const int r1 = rand15();
        const int r2 = rand15();
        const int r3 = rand15();
        particles.push_back(particleFromDraws(r1, r2, r3));
    }
}

GraphicsSystem2::BatchRenderParams DustParticleSystemComponent::batchGetParams() {
    MeshAsset* m = mesh.lookup().get();
    // While the mesh is unresolved, vertices keeps its old size, so the rebuild is retried on a
    // later frame.
    if (m && vertices.size() != particles.size()) {
        vertices.resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i) {
            DefaultMeshVertex v{};
            std::copy(particles[i].position, particles[i].position + 3, v.position);
            std::copy(particles[i].normal, particles[i].normal + 3, v.normal);
            vertices[i] = v;
        }
        // The points are uploaded with an empty index buffer, as a point list.
        m->setMeshData(vertices, Mesh::IndexBufferType(), MPT_POINTS);
        const ErrorCode status = m->getStatus();
        if (!status.succeeded()) {
            KV_REPORT_AT(AM_CRITICAL_ASSERT, kMeshNotMade, status.getLongErrorString().toCString());
            Assertions::endProcess();
        }
    }
    GraphicsSystem2::BatchRenderParams bp;
    bp.mesh = unchecked_handle_cast<MeshAsset>(mesh);
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("test.fx"_s, "PointParticles"_s));
    return bp;
}
