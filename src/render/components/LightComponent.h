#pragma once

#include "core/base/String.h"
#include "core/io/Asset.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "physics/shapes/LightExposure.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/GraphicsComponent2.h"

class DebugCollectorComponent;
class MeshAsset;
class TextureAsset;

// A deferred light: a sphere light (a point light) or a spot light whose
// cone opens along +z of its transform with the half-angle spotOuterAngle
// and reaches lightFalloffEnd. The lighting pass draws its volume mesh
// ("unitsphere" or "lightCone", scaled by the light's own transform) with a
// technique of "lights.fx"; a light that casts shadows first renders the
// world as seen from itself into the shadow map.
//
// Its entity carries a "transform" (place and orientation; the light owns
// its scale, which sizes the volume) and a "viewer" (the shadow camera). When
// loaded the light builds a child entity ".partitioningDummy" (the script
// pattern "LightPartitioningDummy" of "objects.GameObjects") whose bounding
// volume stands for the light's reach in the level's partitioning grid, so
// the grid's culling finds the light; the light keeps that volume sized.
class LightComponent : public GraphicsComponent2, public LightExposureSource {
    ENABLE_REFLECTOR_AND_DC(LightComponent)
public:
    Vec4 getDiffuseColor() const { return diffuseColor; }
    void setDiffuseColor(Vec4 val) { diffuseColor = val; }
    Vec4 getSpecularColor() const { return specularColor; }
    void setSpecularColor(Vec4 val) { specularColor = val; }
    float getSpotInnerAngle() const { return spotInnerAngle; }
    void setSpotInnerAngle(float val) { spotInnerAngle = val; }
    float getSpotOuterAngle() const override { return spotOuterAngle; }
    // Also resizes the dummy and the transform's scale.
    void setSpotOuterAngle(float val);
    float getSpotFalloff() const { return spotFalloff; }
    void setSpotFalloff(float val) { spotFalloff = val; }
    float getLightFalloffBegin() const override { return lightFalloffBegin; }
    void setLightFalloffBegin(float val) { lightFalloffBegin = val; }
    float getLightFalloffEnd() const override { return lightFalloffEnd; }
    // Also resizes the dummy and the transform's scale.
    void setLightFalloffEnd(float val);
    bool getIsSpot() const { return isSpot; }
    // What the light test of the partitioning dummy asks (the player's
    // exposure to this light).
    bool isLightVisible() const override { return getVisible(); }
    bool isSpotLight() const override { return isSpot; }
    // Also requests the other volume mesh (once loaded) and resizes.
    void setIsSpot(bool val);
    bool getIsAmbient() const { return isAmbient; }
    void setIsAmbient(bool val) { isAmbient = val; }

    // The name only; the texture is requested at the next load step.
    String getTextureName() const { return textureName; }
    void setTextureName(String val) { textureName = val; }
    // Requests the texture `val` at once (textureName does not change).
    void setTexture(String& val);
    Handle<TextureAsset> getTexture() const { return texture; }
    // The name of the texture requested last, by the load step or setTexture.
    String getRequestedTextureName() const { return requestedTextureName; }
    Handle<MeshAsset> getMesh() const { return mesh; }

    // The volume mesh and the technique of "lights.fx" for the light's kind.
    String getMeshName() const;
    String getTechniqueName() const;

    // What the lighting pass draws for this light seen from `camera` (an
    // entity with a "transform"): the volume mesh once, with the kind's
    // technique and the light's constants. Also gives the light's "viewer"
    // the cone's full angle, so the shadow camera matches the cone.
    GraphicsSystem2::BatchRenderParams makeBatchParams(const Handle<Entity>& camera);
    // The light's own camera matrices: world to light view, and the light
    // view's projection (row-vector form, as the effects take it).
    Matrix4 getWorldToLightView() const;
    Matrix4 getLightProjection();

    // The batch of the lighting pass, seen from the level's current camera.
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    void objectDraw(BatchProxy&) override {}
    // A shadowing light renders the shadow map from itself: the world, then
    // the unconditional world, with the "Shadow" shader set.
    ErrorCode batchPreRender() override;
    // The parameters of the shadow render's first call (the world layer).
    GraphicsSystem2::SceneRenderParams makeShadowParams();

    // Sizes the dummy's bounding volume, its offset from the light and the
    // light's transform scale from the reach and the cone. Nothing when the
    // dummy or one of its parts is missing.
    void updatePartitioningDummy() const;

    // Registers with the scene, requests the mesh and the texture, builds the
    // dummy and sizes it.
    void onLoadComplete() override;
    // With debugDrawLightVolumes on: the inner and outer cones, 32 lines in
    // the light's frame.
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;

protected:
    LightComponent();
    ~LightComponent() override;

private:
    Handle<TextureAsset> texture;
    String textureName;
    String requestedTextureName;
    Handle<MeshAsset> mesh;
    bool isSpot;
    bool isAmbient;
    Vec4 diffuseColor;
    Vec4 specularColor;
    float spotInnerAngle;
    float spotOuterAngle;
    float spotFalloff;
    float lightFalloffBegin;
    float lightFalloffEnd;
};
