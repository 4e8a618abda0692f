#pragma once

#include "core/io/AssetLoader.h"
#include "reflection/runtime/EnableReflector.h"

// Meshes filled by code: a new, empty DynamicMeshAsset per request.
class DynamicMeshAssetLoader : public AssetLoader {
    ENABLE_REFLECTOR_AND_DC(DynamicMeshAssetLoader)
public:
    Handle<Asset> startLoad(String assetName, ReflectorPtr callback, RequestHandle h) override;

protected:
    DynamicMeshAssetLoader();
    ~DynamicMeshAssetLoader() override;
};
