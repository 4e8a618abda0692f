#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/GraphicsComponent2.h"

class TextureAsset;

// The base of the lit drawables that carry the four texture maps by role:
// the diffuse texture ("textureName") and the normal, emissive and specular
// maps. The names are properties that maps and scripts set before the load;
// the subclass requests the textures at its load completion and hands them
// to its shaders as "diffuseMap_texture", "normalMap_texture",
// "emissiveMap_texture" and "specularMap_texture".
class TexturedGraphicsComponent : public GraphicsComponent2 {
    ENABLE_REFLECTOR(TexturedGraphicsComponent)
public:
    String getTextureName() const { return textureName; }
    void setTextureName(String val) { textureName = val; }
    String getNormalTextureName() const { return normalTextureName; }
    void setNormalTextureName(String val) { normalTextureName = val; }
    String getEmissiveTextureName() const { return emissiveTextureName; }
    void setEmissiveTextureName(String val) { emissiveTextureName = val; }
    String getSpecularTextureName() const { return specularTextureName; }
    void setSpecularTextureName(String val) { specularTextureName = val; }

protected:
    TexturedGraphicsComponent();
    ~TexturedGraphicsComponent() override;

    // Requests the diffuse texture by its name (an empty name as it is).
    void requestDiffuseTexture();
    // Requests the three maps; an empty name stands for the neutral one
    // ("flatNormal.dds", "black.dds", "black.dds").
    void requestTextureMaps();
    // The four textures as the shaders' constants.
    void addTextureConstants(GraphicsSystem2::ShaderConstantList& constants) const;

    Handle<TextureAsset> texture;
    String textureName;
    Handle<TextureAsset> normalTexture;
    String normalTextureName;
    Handle<TextureAsset> emissiveTexture;
    String emissiveTextureName;
    Handle<TextureAsset> specularTexture;
    String specularTextureName;
};
