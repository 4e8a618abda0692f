/*
 * Builds a font asset for a requested name. It constructs a FontAsset through its reflected type,
 * names it, starts its load and returns it as an Asset. It returns an empty handle when
 * construction gives nothing.
 */
#include "render/text/FontAssetLoader.h"

#include "core/memory/Allocators.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/text/FontAsset.h"

FontAssetLoader::FontAssetLoader() = default;

FontAssetLoader::~FontAssetLoader() = default;

Handle<Asset> FontAssetLoader::startLoad(String assetName, ReflectorPtr, RequestHandle) {
    Handle<FontAsset> font =
        unchecked_handle_cast<FontAsset>(FontAsset::staticType->construct(defaultAllocationCategory));
    FontAsset* f = font.lookup().get();
    if (!f)
        return Handle<Asset>();
    f->setFontName(assetName);
    f->startLoad();
    return unchecked_handle_cast<Asset>(font);
}
