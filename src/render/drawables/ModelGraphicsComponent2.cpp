/*
 * Draws a model mesh instanced. batchGetParams gives the shaders, the mesh and
 * MVT_DEFAULT_INSTANCE once per batch, and objectDraw fills one instance record per model from its
 * transform. The compare methods order models by mesh and texture ids, so the scene graph can
 * group equal ones.
 */
#include "render/drawables/ModelGraphicsComponent2.h"

#include "core/base/Assertions.h"
#include "core/base/ReportSite.h"
#include "core/level/TransformComponent.h"
#include "render/device/TextureAsset.h"
#include "render/model/MeshAsset.h"
#include "render/model/MeshFormat.h"

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kModelNoTransform{"ModelGraphicsComponent2", 37};

}  // namespace

ModelGraphicsComponent2::ModelGraphicsComponent2() = default;

ModelGraphicsComponent2::~ModelGraphicsComponent2() = default;

void ModelGraphicsComponent2::setMesh(String val) {
    meshName = val;
    mesh = requestMesh(meshName);
}

void ModelGraphicsComponent2::onLoadComplete() {
    TexturedGraphicsComponent::onLoadComplete();
    requestDiffuseTexture();
    // The mesh is requested from meshName at load time, so a name stored earlier by setMeshName
    // takes effect here.
    mesh = requestMesh(meshName);
    requestTextureMaps();
}

GraphicsSystem2::BatchRenderParams ModelGraphicsComponent2::batchGetParams() {
    GraphicsSystem2::BatchRenderParams bp;
    bp.instanceType = MVT_DEFAULT_INSTANCE;
    bp.mesh = mesh;
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "Crappy"_s));
    bp.shaders.emplace("Shadow"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyShadow"_s));
    bp.shaders.emplace("ZPrePass"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyZPrePass"_s));
    addTextureConstants(bp.shaderConstants);
    return bp;
}

void ModelGraphicsComponent2::objectDraw(BatchProxy& proxy) {
    auto* record = static_cast<DefaultInstanceVertex*>(proxy.takeRecord(sizeof(DefaultInstanceVertex)));
    // Without a record there is nowhere to write, so this model adds nothing to the batch.
    if (!record)
        return;
    const TransformComponent* t = transform();
    if (!t) {
        // The slot is counted in the batch: a zero record draws nothing,
        // where an unwritten one would show whatever was there before.
        *record = DefaultInstanceVertex{};
        KV_REPORT_AT(AM_ASSERT, kModelNoTransform, "ModelGraphicsComponent2 had no transform sibling");
        return;
    }
    const Matrix4 w = t->getTransformationMatrix(TransformComponent::USE_OFFSET);
    const Matrix4 n = t->getTransformationMatrix(TransformComponent::TRANSPOSE | TransformComponent::INVERT);
    // Rows 0-2 of each matrix, with 4 and 3 columns, fill 48 and 36 bytes. These match stream 1's
    // model matrix at offset 0 and normal matrix at 48 in VertexLayoutCache's
    // DefaultInstanceVertex description.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            record->modelMatrix[r][c] = w[r][c];
        for (int c = 0; c < 3; ++c)
            record->normalMatrix[r][c] = n[r][c];
    }
}

bool ModelGraphicsComponent2::doBatchCompareResolved(const GraphicsComponent2& rhs) const {
    // The cast takes rhs to be another ModelGraphicsComponent2, which doBatchCompare ensures
    // through its checked cast.
    const auto& other = static_cast<const ModelGraphicsComponent2&>(rhs);
    // Two models with the same mesh id and texture id are each not less than the other, so they
    // count as equal and share a batch.
    if (mesh.getId() != other.mesh.getId())
        return mesh.getId() < other.mesh.getId();
    return texture.getId() < other.texture.getId();
}

bool ModelGraphicsComponent2::doBatchCompare(const Handle<GraphicsComponent2>& rhs) const {
    const ModelGraphicsComponent2* other = checked_handle_cast<ModelGraphicsComponent2>(rhs).lookup().get();
    // A handle that does not resolve to this class compares as not less.
    return other ? doBatchCompareResolved(*other) : false;
}
