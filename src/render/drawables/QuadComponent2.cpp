/*
 * Builds and draws one textured rectangle. Load completion requests the diffuse texture, an own
 * dynamic mesh and the three maps, with neutral files for empty map names. Each call to
 * batchGetParams rebuilds the square from the current anchors, uploads it when the mesh has
 * resolved, and returns the shaders and constants for one batch. setTexture can request a new
 * diffuse texture at any time, outside the load step.
 */
#include "render/drawables/QuadComponent2.h"

#include "core/base/Assertions.h"
#include "core/base/ReportSite.h"
#include "core/level/TransformComponent.h"
#include "render/device/TextureAsset.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/model/MeshBuilder.h"

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kQuadNoTransform{"QuadComponent2", 84};

}  // namespace

QuadComponent2::QuadComponent2() = default;

QuadComponent2::~QuadComponent2() = default;

void QuadComponent2::setTexture(const String& textureName_) {
    textureName = textureName_;
    texture = requestTexture(textureName);
}

void QuadComponent2::onLoadComplete() {
    GraphicsComponent2::onLoadComplete();
    texture = requestTexture(textureName);
    mesh = requestDynamicMesh();
    normalTexture = requestTexture(normalTextureName, "flatNormal.dds");
    specularTexture = requestTexture(specularTextureName, "black.dds");
    emissiveTexture = requestTexture(emissiveTextureName, "black.dds");
}

Vec4 QuadComponent2::squareExtent() const {
    // The anchor value is halved into a shift of the square. For example, anchor 0 gives 0..1,
    // anchor 1 gives -0.5..0.5 and anchor 2 gives -1..0 on that axis.
    const float a = float(getHorizontalAnchorPoint()) * 0.5f;
    const float b = float(getVerticalAnchorPoint()) * 0.5f;
    return Vec4(-a, -b, 1.0f - a, 1.0f - b);
}

GraphicsSystem2::BatchRenderParams QuadComponent2::batchGetParams() {
    GraphicsSystem2::BatchRenderParams bp;
    TransformComponent* t = transform();
    if (!t) {
        // A quad without a place is not drawn; the rest of the frame goes on.
        if (!reportedNoTransform)
            KV_REPORT_AT(AM_ASSERT, kQuadNoTransform, "QuadComponent2 had no transform sibling");
        // The flag is set after the first report, so later frames return quietly. The returned
        // params are default-constructed, with no mesh and no shaders.
        reportedNoTransform = true;
        return bp;
    }
    // While the mesh handle does not resolve yet, the rebuild is skipped, but the params below
    // still name the mesh.
    if (DynamicMeshAsset* m = mesh.lookup().get()) {
        const Vec4 e = squareExtent();
        MeshBuilder builder(MPT_TRIANGLES);
        // The corners run from top-left, where y is the extent's w, clockwise to bottom-left.
        // Paired with the UVs below, v = 0 lands on the top edge.
        builder.setVertexPositions({{e.x, e.w, 0}, {e.z, e.w, 0}, {e.z, e.y, 0}, {e.x, e.y, 0}});
        builder.setNormals(MeshBuilder::Vec3Vec(4, MeshVector3(0, 0, -1)));
        builder.setUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // Two triangles share the diagonal from corner 0 to corner 2.
        builder.setConsolidatedIndices({0, 1, 2, 0, 2, 3});
        m->setMeshData(builder);
    }
    bp.instanceType = MVT_NONE;
    bp.mesh = unchecked_handle_cast<MeshAsset>(mesh);
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyTexturedQuads"_s));
    bp.shaders.emplace("Shadow"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyTexturedQuadsShadow"_s));
    bp.shaders.emplace("ZPrePass"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyTexturedQuadsZPrePass"_s));
    bp.shaderConstants.emplace("diffuseMap_texture"_s, texture);
    // The shader receives the transpose of the into-world matrix, not the matrix itself.
    bp.shaderConstants.emplace("modelToWorld"_s,
                               t->getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE).transpose());
    bp.shaderConstants.emplace("normalMap_texture"_s, normalTexture);
    bp.shaderConstants.emplace("emissiveMap_texture"_s, emissiveTexture);
    bp.shaderConstants.emplace("specularMap_texture"_s, specularTexture);
    return bp;
}
