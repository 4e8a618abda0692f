/*
 * Answers every request with a new DynamicMeshAsset and starts its load at once; the name,
 * callback and request handle are ignored.
 */
#include "render/model/DynamicMeshAssetLoader.h"

#include "core/memory/Allocators.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/model/DynamicMeshAsset.h"

DynamicMeshAssetLoader::DynamicMeshAssetLoader() = default;

DynamicMeshAssetLoader::~DynamicMeshAssetLoader() = default;

Handle<Asset> DynamicMeshAssetLoader::startLoad(String, ReflectorPtr, RequestHandle) {
    Handle<DynamicMeshAsset> asset = construct<DynamicMeshAsset>(defaultAllocationCategory);
    // A handle that does not resolve is still returned, with no load started.
    if (DynamicMeshAsset* mesh = asset.lookup().get())
        mesh->startLoad();
    return unchecked_handle_cast<Asset>(asset);
}
