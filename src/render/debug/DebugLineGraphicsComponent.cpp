#include "render/debug/DebugLineGraphicsComponent.h"

#include "core/base/Assertions.h"
#include "core/base/ReportSite.h"
#include "render/model/DynamicMeshAsset.h"

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kLineMeshNotMade{"DebugGraphics2", 269};

}  // namespace

DebugLineGraphicsComponent::DebugLineGraphicsComponent() = default;

DebugLineGraphicsComponent::~DebugLineGraphicsComponent() = default;

void DebugLineGraphicsComponent::addLine(Vec4 start, Vec4 end, Vec4 color) {
    vertices.push_back(LineVertex{start.x, start.y, start.z, color.x, color.y, color.z});
    vertices.push_back(LineVertex{end.x, end.y, end.z, color.x, color.y, color.z});
}

void DebugLineGraphicsComponent::clear() {
    vertices.clear();
}

void DebugLineGraphicsComponent::onLoadComplete() {
    GraphicsComponent2::onLoadComplete();
    mesh = requestDynamicMesh();
}

GraphicsSystem2::BatchRenderParams DebugLineGraphicsComponent::batchGetParams() {
    if (MeshAsset* m = mesh.lookup().get()) {
        upload.resize(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            DefaultMeshVertex v{};
            v.position[0] = vertices[i].x;
            v.position[1] = vertices[i].y;
            v.position[2] = vertices[i].z;
            v.normal[0] = vertices[i].r;
            v.normal[1] = vertices[i].g;
            v.normal[2] = vertices[i].b;
            upload[i] = v;
        }
        m->setMeshData(upload, Mesh::IndexBufferType(), MPT_LINES);
        const ErrorCode status = m->getStatus();
        if (!status.succeeded()) {
            KV_REPORT_AT(AM_CRITICAL_ASSERT, kLineMeshNotMade, status.getLongErrorString().toCString());
            Assertions::endProcess();
        }
    }
    GraphicsSystem2::BatchRenderParams bp;
    bp.mesh = unchecked_handle_cast<MeshAsset>(mesh);
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyLines"_s));
    // The segments are in their final place; without this the effect would
    // keep the model matrix of whatever "ff.fx" batch was drawn before.
    bp.shaderConstants.emplace("modelToWorld"_s, Matrix4());
    return bp;
}
