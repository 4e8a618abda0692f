/*
 * Projects a texture from a decal's projector onto the scene by drawing a box mesh. The load step
 * requests the "unitCube" mesh and, when a name is set, the texture; until then the batch carries
 * empty handles. On each draw, makeBatchParams reads three sibling components (transform, viewer,
 * bounding volume). It sizes the bounding volume from the transform and packs the box, the
 * texture, the opacity and three matrices into one batch.
 */
#include "render/components/DecalComponent.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/io/AssetSystem.h"
#include "core/level/TransformComponent.h"
#include "core/system/SystemSystem.h"
#include "physics/shapes/BoundingVolume.h"
#include "render/device/D3DPerfScopedEvent.h"
#include "render/device/TextureAsset.h"
#include "render/device/TextureAssetLoader.h"
#include "render/model/MeshAsset.h"
#include "render/model/MeshAssetLoader.h"
#include "render/scene/ViewerComponent.h"

// The flag starts false so that the first draw with a missing sibling warns. Decals cast no
// shadows.
DecalComponent::DecalComponent() : alpha(1.0f), reportedMissingParts(false) {
    setCastShadows(false);
}

DecalComponent::~DecalComponent() = default;

// Replaces the texture handle with a new request, and does nothing when there is no asset system.
void DecalComponent::setTexture(String& val) {
    if (AssetSystem* assets = getSystemDeref<AssetSystem>())
        texture = checked_handle_cast<TextureAsset>(
            assets->startLoad(ReflectorPtr(TextureAssetLoader::staticType), val, ReflectorPtr(), 0));
}

void DecalComponent::onLoadComplete() {
    GraphicsComponent2::onLoadComplete();
    AssetSystem* assets = getSystemDeref<AssetSystem>();
    if (!assets)
        return;
    mesh = checked_handle_cast<MeshAsset>(
        assets->startLoad(ReflectorPtr(MeshAssetLoader::staticType), "unitCube"_s, ReflectorPtr(), 0));
    if (!textureName.empty())
        setTexture(textureName);
}

GraphicsSystem2::BatchRenderParams DecalComponent::makeBatchParams() {
    D3DPerfScopedEvent marker("Decal"_s);
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    ViewerComponent* viewer = getSiblingAs<ViewerComponent>("viewer"_s).lookup().get();
    BoundingVolume* bv = getSiblingAs<BoundingVolume>("boundingVolume"_s).lookup().get();
    // The flag is never cleared, so only the first missing sibling is ever reported. The message
    // names the first one absent, checked in the order transform, viewer, boundingVolume.
    if ((!t || !viewer || !bv) && !reportedMissingParts) {
        reportedMissingParts = true;
        KV_LOG(Logger_::I_WARNING, formatText("Decal %s lacks its %s; drawn without it.", toString(),
                                              (!t        ? "transform"
                                               : !viewer ? "viewer"
                                                         : "boundingVolume")));
    }

    // Without a transform, v and m stay default-constructed.
    Matrix4 v, m, p;
    if (t) {
        if (bv)
            bv->setHitBox(t->getScale());
        // The view is inverted without scale, so the box's size does not shrink the projection.
        v = t->getTransformationMatrix(TransformComponent::INVERT | TransformComponent::OMIT_SCALE);
        m = t->getTransformationMatrix(TransformComponent::USE_OFFSET);
    }
    if (viewer)
        p = viewer->getProjectionMatrix(1.0f, 1.0f);
    else
        p = Matrix4() * 0.0f;  // projects everything onto w = 0: outside

    GraphicsSystem2::BatchRenderParams bp;
    bp.mesh = mesh;
    bp.shaders["Default"_s] = GraphicsSystem2::ShaderID("test.fx"_s, "Decal"_s);
    bp.shaderConstants["Projective_texture"_s] = texture;
    bp.shaderConstants["alpha"_s] = alpha;
    // Both transform matrices are transposed for the effect, but the projection is passed as the
    // viewer returns it.
    bp.shaderConstants["modelToWorld"_s] = m.transpose();
    bp.shaderConstants["worldToLightView"_s] = v.transpose();
    bp.shaderConstants["lightViewToLightProjection"_s] = p;
    return bp;
}
