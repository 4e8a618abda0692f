#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "physics/bodies/IHudPicture.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/scene/GraphicsComponent2.h"

class DynamicMeshAsset;
class TextureAsset;

// One textured rectangle: a unit square in the plane z = 0 of the entity's
// transform, sized by its scale (width x, height y) and placed by its
// position and orientation; the anchors decide which point of the square
// lies at the position. Whether it is a picture in the world or on the
// screen is only a matter of its layer. Texture v = 0 is the picture's top
// edge. The quad owns its mesh and rebuilds it from the anchors whenever its
// batch is drawn; every quad is a batch (and a draw) of its own.
class QuadComponent2 : public FlatGraphicsComponent, public IHudPicture {
    ENABLE_REFLECTOR_AND_DC(QuadComponent2)
public:
    String getTextureName() const { return textureName; }
    // Stores the name; shown after the next load step.
    void setTextureName(String val) { textureName = val; }
    // Stores the name and requests the texture at once (next frame shows it).
    void setTexture(const String& textureName_) override;
    Handle<TextureAsset> getTexture() const { return texture; }
    String getNormalTextureName() const { return normalTextureName; }
    void setNormalTextureName(String val) { normalTextureName = val; }
    String getEmissiveTextureName() const { return emissiveTextureName; }
    void setEmissiveTextureName(String val) { emissiveTextureName = val; }
    String getSpecularTextureName() const { return specularTextureName; }
    void setSpecularTextureName(String val) { specularTextureName = val; }

    // Enters the scene graph, then requests the textures (empty maps:
    // "flatNormal.dds", "black.dds") and a mesh of its own.
    void onLoadComplete() override;
    // Rebuilds and uploads the square; "CrappyTexturedQuads" with the
    // transform as "modelToWorld". No transform: nothing is drawn (reported
    // once).
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    void objectDraw(BatchProxy&) override {}

    // The square's corners (x0, y0) .. (x1, y1) for the current anchors.
    Vec4 squareExtent() const;

protected:
    QuadComponent2();
    ~QuadComponent2() override;

private:
    String textureName;
    Handle<TextureAsset> texture;
    Handle<TextureAsset> normalTexture;
    String normalTextureName;
    Handle<TextureAsset> emissiveTexture;
    String emissiveTextureName;
    Handle<TextureAsset> specularTexture;
    String specularTextureName;
    Handle<DynamicMeshAsset> mesh;
    bool reportedNoTransform = false;
};
