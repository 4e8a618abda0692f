#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/GraphicsComponent2.h"

class MeshAsset;
class TextureAsset;

// Projects a texture through a box onto the albedo of what the G-buffer
// holds inside it (scene layer DECAL, drawn after the world). The entity
// carries a "transform" (place, orientation, and the box's size as its
// scale), a "viewer" (the projector: its projection for a 1 x 1 target maps
// the box's cross-section onto the texture) and a "boundingVolume" that the
// decal keeps the size of the box, so the grid's culling finds it.
class DecalComponent : public GraphicsComponent2 {
    ENABLE_REFLECTOR_AND_DC(DecalComponent)
public:
    // Opacity of the projected texture; 1 after construction.
    float getAlpha() const { return alpha; }
    void setAlpha(float val) { alpha = val; }
    // The name only; the texture is requested at the next load step.
    String getTextureName() const { return textureName; }
    void setTextureName(String val) { textureName = val; }
    // Requests the texture `val` at once (textureName does not change).
    void setTexture(String& val);
    Handle<TextureAsset> getTexture() const { return texture; }
    Handle<MeshAsset> getMesh() const { return mesh; }

    // Registers with the scene, requests the box mesh "unitCube" and the
    // texture (when a name is set).
    void onLoadComplete() override;

    // The box drawn once with "test.fx" technique "Decal", the texture, the
    // opacity and the projector's matrices. Copies the transform's scale
    // into the bounding volume. A missing sibling is reported once and
    // stands for the identity (no transform: a unit box at the origin; no
    // viewer: no projection, nothing lands). Built under the performance
    // marker and profiler scope "Decal".
    GraphicsSystem2::BatchRenderParams makeBatchParams();
    GraphicsSystem2::BatchRenderParams batchGetParams() override { return makeBatchParams(); }
    void objectDraw(BatchProxy&) override {}

protected:
    DecalComponent();
    ~DecalComponent() override;

private:
    float alpha;
    Handle<TextureAsset> texture;
    String textureName;
    Handle<MeshAsset> mesh;
    bool reportedMissingParts;
};
