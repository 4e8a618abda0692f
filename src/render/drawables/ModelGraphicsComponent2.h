#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/drawables/TexturedGraphicsComponent.h"

class MeshAsset;
class TextureAsset;

// One mesh from a model file, placed by the entity's transform and drawn
// instanced with four textures by role (diffuse, normal, emissive,
// specular). Models of one mesh and one diffuse texture compare equal, so
// the scene graph draws all of them with one draw call, each model writing
// its world and normal matrices as one instance record.
class ModelGraphicsComponent2 : public TexturedGraphicsComponent {
    ENABLE_REFLECTOR_AND_DC(ModelGraphicsComponent2)
public:
    String getMeshName() const { return meshName; }
    // Stores the name; loaded at the next load step.
    void setMeshName(String val) { meshName = val; }
    // Stores the name and requests the mesh at once.
    void setMesh(String val);

    // Enters the scene graph, then requests the diffuse texture, the mesh
    // and the maps (empty: "flatNormal.dds", "black.dds", "black.dds").
    void onLoadComplete() override;
    // "Crappy" of ff.fx, instanced, the four textures as constants.
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    // One 84-byte record: rows 0-2 of the world matrix, then rows 0-2 of the
    // normal matrix (3 floats each). Without a transform the record is
    // written with zero scale (nothing shows) and the fault is reported.
    void objectDraw(BatchProxy& proxy) override;
    // By mesh id, then by diffuse texture id.
    bool doBatchCompare(const Handle<GraphicsComponent2>& rhs) const override;
    bool doBatchCompareResolved(const GraphicsComponent2& rhs) const override;

    Handle<MeshAsset> getMesh() const { return mesh; }
    Handle<TextureAsset> getTexture() const { return texture; }

protected:
    ModelGraphicsComponent2();
    ~ModelGraphicsComponent2() override;

private:
    Handle<MeshAsset> mesh;
    String meshName;
};
