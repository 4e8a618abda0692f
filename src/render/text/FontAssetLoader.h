#pragma once

#include "core/io/AssetLoader.h"
#include "reflection/runtime/EnableReflector.h"

// Makes fonts: a FontAsset named after the request, which requests its page.
// Fonts are cached by name by the asset system.
class FontAssetLoader : public AssetLoader {
    ENABLE_REFLECTOR_AND_DC(FontAssetLoader)
public:
    // A new FontAsset whose fontName is `assetName`, started; `callback` and
    // `h` are not used.
    Handle<Asset> startLoad(String assetName, ReflectorPtr callback, RequestHandle h) override;

protected:
    FontAssetLoader();
    ~FontAssetLoader() override;
};
