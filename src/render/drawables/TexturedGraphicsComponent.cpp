/*
 * Shared load and draw steps for drawables with four texture maps. A subclass calls the two
 * request methods at its load completion. It then adds the resulting handles to its shader
 * constants under the role names each frame.
 */
#include "render/drawables/TexturedGraphicsComponent.h"

#include "render/device/TextureAsset.h"

TexturedGraphicsComponent::TexturedGraphicsComponent() = default;

TexturedGraphicsComponent::~TexturedGraphicsComponent() = default;

void TexturedGraphicsComponent::requestDiffuseTexture() {
    texture = requestTexture(textureName);
}

void TexturedGraphicsComponent::requestTextureMaps() {
    // Each map falls back to its neutral file only when its name is empty.
    normalTexture = requestTexture(normalTextureName, "flatNormal.dds");
    specularTexture = requestTexture(specularTextureName, "black.dds");
    emissiveTexture = requestTexture(emissiveTextureName, "black.dds");
}

void TexturedGraphicsComponent::addTextureConstants(GraphicsSystem2::ShaderConstantList& constants) const {
    constants.emplace("diffuseMap_texture"_s, texture);
    constants.emplace("normalMap_texture"_s, normalTexture);
    constants.emplace("emissiveMap_texture"_s, emissiveTexture);
    constants.emplace("specularMap_texture"_s, specularTexture);
}
