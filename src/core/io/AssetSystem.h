#pragma once

#include "core/base/String.h"
#include "core/math/Random.h"
#include "core/object/Handle.h"
#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <boost/unordered_map.hpp>

class Asset;
class AssetLoader;

// Hands out shared, loaded-once assets by name.
//
// A request names the loader class that knows the kind of asset and the
// asset's name. The first request for a name of a kind asks that class's
// loader (one instance per class, made on first use from the class record) to
// create the asset and start its load; later requests for the same kind and
// name get the same asset from the cache. The cache is keyed by kind and
// name: a mesh "unitCube" and a font "unitCube" are two assets, so a request
// never answers an asset of another kind than the one asked for. The name
// "<dynamic>" is for assets that code fills itself: every such request makes
// a fresh asset and nothing is cached.
//
// Asset names are plain names relative to the loader's asset folder: no
// absolute paths, no ".." segments, no backslashes. A request with any other
// name is refused with an error in the log.
//
// The cache and the loader map hold handles only; loaders and assets have no
// parent and live on in the object table.
class AssetSystem : public System {
    ENABLE_REFLECTOR_AND_DC(AssetSystem)
public:
    struct AssetCacheEntry {
        ReflectorPtr loader;  // class record of the loader that made the asset
        String name;          // the name as requested
        Handle<Asset> asset;
    };
    // An asset's place in the cache: the loader class (its kind) and the name.
    struct AssetKey {
        ReflectorPtr loader;
        String name;
        bool operator==(const AssetKey& other) const { return loader == other.loader && name == other.name; }
    };
    struct AssetKeyHash {
        size_t operator()(const AssetKey& k) const noexcept { return hash_value(k.name) * 31u ^ hash_value(k.loader); }
    };
    typedef boost::unordered_map<AssetKey, AssetCacheEntry, AssetKeyHash> AssetCache;
    typedef boost::unordered_map<ReflectorPtr, Handle<AssetLoader>> LoaderCache;

    // The reserved name of assets that are never cached.
    static const String& dynamicAssetName();

    // The asset of that name, loaded through the loader class `assetLoader`
    // on the first request. `callback` and `h` are handed to the loader
    // unchanged. The invalid handle, with an error in the log, when the name
    // is not a plain asset name, when `assetLoader` is not a constructible
    // loader class, when the loader makes no asset, and when the same name is
    // requested again from inside its own load.
    virtual Handle<Asset> startLoad(ReflectorPtr assetLoader, String assetName, ReflectorPtr callback, RequestHandle h);

    // True for a name the asset system accepts: not empty, not absolute, no
    // ".." segment, no backslash and no zero byte.
    static bool isValidAssetName(const String& name);

    const AssetCache& getCache() const { return cache; }
    // The cache entry of that kind and name, or null.
    const AssetCacheEntry* findCached(const ReflectorPtr& assetLoader, const String& assetName) const;
    const LoaderCache& getLoaders() const { return loaders; }

    void systemStartup() override;
    void systemShutdown() override;
    DependencyList systemDependencies() override;

private:
    AssetSystem();
    ~AssetSystem() override;

    // The one loader of that class, made on first use; null (with an error
    // in the log) when the class cannot give a loader.
    AssetLoader* getLoader(const ReflectorPtr& assetLoader);

    AssetCache cache;
    LoaderCache loaders;
};
