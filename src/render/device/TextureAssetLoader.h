/*
 * Declares the asset loader for textures: startLoad makes and starts one TextureAsset per request,
 * and texturePath gives the file it loads from.
 */
#pragma once

#include "core/io/AssetLoader.h"
#include "reflection/runtime/EnableReflector.h"

// Texture files: the asset "name.dds" is "../assets/textures/name.dds".
class TextureAssetLoader : public AssetLoader {
    ENABLE_REFLECTOR_AND_DC(TextureAssetLoader)
public:
    Handle<Asset> startLoad(String assetName, ReflectorPtr callback, RequestHandle h) override;
    static String texturePath(const String& assetName);

protected:
    TextureAssetLoader();
    ~TextureAssetLoader() override;
};
