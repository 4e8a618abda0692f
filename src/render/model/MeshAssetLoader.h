/*
 * Declares the loader that maps asset names to model files under ../assets/models and starts their
 * MeshAssets; modelPath is static and public, usable without a loader.
 */
#pragma once

#include "core/io/AssetLoader.h"
#include "reflection/runtime/EnableReflector.h"

// Model files: the asset "name" is "../assets/models/name.KivraModel".
class MeshAssetLoader : public AssetLoader {
    ENABLE_REFLECTOR_AND_DC(MeshAssetLoader)
public:
    Handle<Asset> startLoad(String assetName, ReflectorPtr callback, RequestHandle h) override;
    static String modelPath(const String& assetName);

protected:
    MeshAssetLoader();
    ~MeshAssetLoader() override;
};
