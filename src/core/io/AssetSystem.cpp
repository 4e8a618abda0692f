#include "core/io/AssetSystem.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/io/Asset.h"
#include "core/io/AssetLoader.h"
#include "core/memory/Allocators.h"
#include "core/object/ObjectMap.h"
#include "core/profiler/FunctionTimeProfiler.h"
#include "reflection/runtime/IReflectedThing.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Kinds and names whose load is under way, innermost last, so that a
// request for an asset from inside its own load is refused instead of
// recursing. Kept outside the system object: a loader runs outside code,
// which might even destroy the system.
std::vector<AssetSystem::AssetKey> loadsInProgress;

// Takes an asset off the list of loads under way however the load ends.
struct LoadInProgress {
    explicit LoadInProgress(const AssetSystem::AssetKey& key) { loadsInProgress.push_back(key); }
    ~LoadInProgress() { loadsInProgress.pop_back(); }
    LoadInProgress(const LoadInProgress&) = delete;
    LoadInProgress& operator=(const LoadInProgress&) = delete;
};

// The name as it can be shown in the log: zero bytes made visible.
std::string printable(const String& name) {
    std::string text;
    for (char c : name)
        text += c == '\0' ? std::string("\\0") : std::string(1, c);
    return text;
}

String describe(const ReflectorPtr& type) {
    return type ? type->toString() : "<null class>"_s;
}

}  // namespace

AssetSystem::AssetSystem() : cache(11), loaders(11) {
    cache.max_load_factor(1.0f);
    loaders.max_load_factor(1.0f);
}

AssetSystem::~AssetSystem() = default;

const String& AssetSystem::dynamicAssetName() {
    static const String name = "<dynamic>"_s;
    return name;
}

bool AssetSystem::isValidAssetName(const String& name) {
    std::string_view text(name.toCString(), name.size());
    if (text.empty() || text.front() == '/')
        return false;
    if (text.find('\\') != std::string_view::npos || text.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        std::string_view segment = text.substr(start, slash == std::string_view::npos ? text.npos : slash - start);
        if (segment == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return true;
}

AssetLoader* AssetSystem::getLoader(const ReflectorPtr& assetLoader) {
    LoaderCache::iterator found = loaders.find(assetLoader);
    if (found != loaders.end()) {
        if (AssetLoader* loader = found->second.lookup().get())
            return loader;
        // The loader was destroyed (a script murdered it): make another.
        loaders.erase(found);
    }

    KV_CHECK_LOG(assetLoader && assetLoader->getKind() == IReflectedThing::CLASS &&
                     assetLoader->isSubclassOf(ReflectorPtr(AssetLoader::staticType)),
                 Logger_::I_ERROR, nullptr, "AssetSystem::startLoad: %s is not an asset loader class.",
                 describe(assetLoader));
    Handle<Object> created = assetLoader->construct_a(DefaultAllocator(), defaultAllocationCategory);
    Handle<AssetLoader> h = checked_handle_cast<AssetLoader>(created);
    AssetLoader* loader = h.lookup().get();
    if (!loader) {
        KV_LOG(Logger_::I_ERROR,
               formatText("AssetSystem::startLoad: constructing %s gave no asset loader.", describe(assetLoader)));
        if (Object* stray = ObjectMap().lookup(created))
            stray->murder();
        return nullptr;
    }
    loaders.emplace(assetLoader, h);
    return loader;
}

const AssetSystem::AssetCacheEntry* AssetSystem::findCached(const ReflectorPtr& assetLoader,
                                                            const String& assetName) const {
    AssetCache::const_iterator it = cache.find(AssetKey{assetLoader, assetName});
    return it == cache.end() ? nullptr : &it->second;
}

Handle<Asset> AssetSystem::startLoad(ReflectorPtr assetLoader, String assetName, ReflectorPtr callback,
                                     RequestHandle h) {
    const AssetKey key{assetLoader, assetName};
    AssetCache::iterator cached = cache.find(key);
    if (cached != cache.end()) {
        // Only handles checked to be assets are cached, and ids are never
        // reused: resolving without the class test is enough.
        if (cached->second.asset.lookupNoCheck())
            return cached->second.asset;
        // The asset no longer exists (destroyed by a script): load it anew.
        cache.erase(cached);
    }

    const bool dynamic = assetName == dynamicAssetName();
    KV_CHECK_LOG(dynamic || isValidAssetName(assetName), Logger_::I_ERROR, Handle<Asset>(),
                 "AssetSystem::startLoad: \"%s\" is not a valid asset name (asset "
                 "names are relative, separated by \"/\", without \"..\" segments).",
                 printable(assetName));
    KV_CHECK_LOG(dynamic || std::find(loadsInProgress.begin(), loadsInProgress.end(), key) == loadsInProgress.end(),
                 Logger_::I_ERROR, Handle<Asset>(),
                 "AssetSystem::startLoad: \"%s\" was requested from inside its own load.", assetName);

    AssetLoader* loader = getLoader(assetLoader);
    if (!loader)
        return Handle<Asset>();

    Handle<AssetSystem> self = getTypedHandle();
    Handle<Asset> asset;
    {
        LoadInProgress inProgress(key);
        static const String func = "AssetSystem::startLoad"_s;
        FunctionTimeProfiler scope(func, assetName + ":"_s + assetLoader->getName(), true);
        asset = loader->startLoad(assetName, callback, h);
    }

    if (!asset.lookup()) {
        // Nothing to hand out; a later request asks the loader again.
        KV_LOG(Logger_::I_ERROR,
               formatText("AssetSystem::startLoad: %s made no asset for \"%s\".", describe(assetLoader), assetName));
        return Handle<Asset>();
    }
    if (!self.lookup())
        return asset;  // the loader's code destroyed the asset system
    if (!dynamic)
        cache.insert_or_assign(key, AssetCacheEntry{assetLoader, assetName, asset});
    return asset;
}

void AssetSystem::systemStartup() {}

void AssetSystem::systemShutdown() {}

System::DependencyList AssetSystem::systemDependencies() {
    return DependencyList();
}
