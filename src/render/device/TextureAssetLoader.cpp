/*
 * Makes texture assets on request. Each name gets a new TextureAsset, which is either started
 * against its file under ../assets/textures/ or, for an invalid name, marked failed at once.
 */
#include "render/device/TextureAssetLoader.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/io/AssetSystem.h"
#include "core/memory/Allocators.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/device/TextureAsset.h"

TextureAssetLoader::TextureAssetLoader() = default;

TextureAssetLoader::~TextureAssetLoader() = default;

String TextureAssetLoader::texturePath(const String& assetName) {
    return "../assets/textures/"_s + assetName;
}

Handle<Asset> TextureAssetLoader::startLoad(String assetName, ReflectorPtr, RequestHandle) {
    Handle<TextureAsset> asset = construct<TextureAsset>(defaultAllocationCategory);
    TextureAsset* texture = asset.lookup().get();
    if (!texture)
        return Handle<Asset>();
    // An invalid name still returns the asset, its status set to LOST_ASSET through
    // onUploadComplete, so the requester sees a failed asset rather than an empty handle.
    if (!AssetSystem::isValidAssetName(assetName)) {
        KV_LOG(Logger_::I_ERROR, formatText("\"%s\" is not a texture name.", assetName));
        texture->setFileName(assetName);
        texture->onUploadComplete(ErrorCode(ErrorCode::LOST_ASSET));
        return unchecked_handle_cast<Asset>(asset);
    }
    texture->setFileName(texturePath(assetName));
    texture->startLoad();
    return unchecked_handle_cast<Asset>(asset);
}
