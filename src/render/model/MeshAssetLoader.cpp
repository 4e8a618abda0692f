/*
 * Maps an asset name to a model file path and starts a new MeshAsset loading from it; a name
 * failing the asset-name check gets NOT_IMPLEMENTED and a log line instead of a file read.
 */
#include "render/model/MeshAssetLoader.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/io/AssetSystem.h"
#include "core/memory/Allocators.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/model/MeshAsset.h"

MeshAssetLoader::MeshAssetLoader() = default;

MeshAssetLoader::~MeshAssetLoader() = default;

// Example: "crate" becomes "../assets/models/crate.KivraModel".
String MeshAssetLoader::modelPath(const String& assetName) {
    return "../assets/models/"_s + assetName + ".KivraModel"_s;
}

Handle<Asset> MeshAssetLoader::startLoad(String assetName, ReflectorPtr, RequestHandle) {
    Handle<MeshAsset> asset = construct<MeshAsset>(defaultAllocationCategory);
    MeshAsset* mesh = asset.lookup().get();
    // A handle that does not resolve gives an empty handle rather than the asset.
    if (!mesh)
        return Handle<Asset>();
    // Names from content stay inside the model folder.
    if (!AssetSystem::isValidAssetName(assetName)) {
        KV_LOG(Logger_::I_ERROR, formatText("\"%s\" is not a model name.", assetName));
        mesh->setStatus(ErrorCode(ErrorCode::NOT_IMPLEMENTED));
        return unchecked_handle_cast<Asset>(asset);
    }
    mesh->setFileName(modelPath(assetName));
    mesh->startLoad();
    return unchecked_handle_cast<Asset>(asset);
}
