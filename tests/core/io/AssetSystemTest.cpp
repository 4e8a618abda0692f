// The asset system: one loader per loader class, one asset per name, the
// "<dynamic>" name, refused names and loader classes, and asset listeners.

#include "support/ObjectTestSupport.h"

#include "core/io/Asset.h"
#include "core/io/AssetLoader.h"
#include "core/io/AssetSystem.h"
#include "core/memory/Allocators.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/EnableReflector.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// ---- fake loaders ---------------------------------------------------------------------------

namespace {

// What the fake loaders did, for every loader class together.
struct LoaderLog {
    // Counts loader constructions across every fake loader class, so a test can see whether the
    // system reused a loader or made a new one.
    int constructed = 0;
    std::vector<std::string> requests;  // "Class:name"
    // Replaces the loader's work for one test: answers the asset to return.
    std::function<Handle<Asset>(const String& name)> override;
};

// Function-local static shared by all loader classes and all tests; SetUp assigns a fresh
// LoaderLog before each test to reset it.
LoaderLog& loaderLog() {
    static LoaderLog log;
    return log;
}

}  // namespace

// Makes a plain asset; the name "missing.dds" fails to load.
template <class Self>
class AstLoaderBase : public AssetLoader {
public:
    // Each construction is counted here. This is how the tests check that the system keeps one
    // loader per loader class.
    AstLoaderBase() { ++loaderLog().constructed; }
    Handle<Asset> startLoad(String assetName, ReflectorPtr, RequestHandle) override {
        // The entry names the loader's reflected class, taken from getType, so requests to the
        // texture loader and the mesh loader can be told apart in one shared list.
        loaderLog().requests.push_back(std::string(getType()->getName().toCString()) + ":" + assetName.toCString());
        // When a test sets an override, its answer is returned in place of the normal asset. The
        // request is still logged first.
        if (loaderLog().override)
            return loaderLog().override(assetName);
        // A plain Asset is built through its reflected record's factory. The cast back to Asset is
        // unchecked.
        Handle<Asset> asset = unchecked_handle_cast<Asset>(Asset::staticType->construct(defaultAllocationCategory));
        // The failing name still returns an asset, with its status set to LOST_ASSET, so the
        // system receives a real object that carries an error.
        if (assetName == "missing.dds"_s)
            asset.lookup()->setStatus(ErrorCode(ErrorCode::LOST_ASSET));
        return asset;
    }
};

class AstTextureLoader : public AstLoaderBase<AstTextureLoader> {
    ENABLE_REFLECTOR_AND_DC(AstTextureLoader)
};
class AstMeshLoader : public AstLoaderBase<AstMeshLoader> {
    ENABLE_REFLECTOR_AND_DC(AstMeshLoader)
};
// A loader class whose record has no factory.
class AstAbstractLoader : public AstLoaderBase<AstAbstractLoader> {
    // Only ENABLE_REFLECTOR, without the default-constructor variant, and its link below gives no
    // constructor factory, so the registry cannot construct it.
    ENABLE_REFLECTOR(AstAbstractLoader)
};
// Constructible, but not a loader.
class AstNotALoader : public Object {
    // Its links list Object as its only base, so the asset system must refuse it even though it
    // can be constructed.
    ENABLE_REFLECTOR_AND_DC(AstNotALoader)
};

namespace {

// Listener calls: the asset and the ticket of each.
struct ListenerCall {
    // Handle id of the asset that was passed to the listener.
    uint32_t asset;
    int64_t ticket;
};
// Function-local static; SetUp clears it before each test.
std::vector<ListenerCall>& listenerCalls() {
    static std::vector<ListenerCall> calls;
    return calls;
}
// Called through the invoker that records[4] links to, so listener calls pass through reflection
// rather than a direct function pointer.
void astListener(Handle<Asset> asset, int64_t ticket) {
    listenerCalls().push_back(ListenerCall{asset.getId(), ticket});
}

// Tag type that selects which ARInvokers2::links specialization holds this file's link table.
struct AssetTestTableTag;

// Builds a class record whose id is the class name with an "ast_" prefix and whose names are the
// class name. The records below depend on this order: index 0 to 3 are the four test classes and
// index 4 is the listener function.
#define AST_CLASS(name)                                                                                        \
    DoxyElement("ast_" name, name, name, IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, \
                nullptr, 1, nullptr, 2, "tests/AssetSystemTest.cpp(1)", nullptr, nullptr, 0, 0)

// clang-format off
DoxyElement records[] = {
    AST_CLASS("AstTextureLoader"),
    AST_CLASS("AstMeshLoader"),
    AST_CLASS("AstAbstractLoader"),
    DoxyElement("ast_AstNotALoader", "AstNotALoader", "AstNotALoader", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 1, nullptr, 1, "tests/AssetSystemTest.cpp(1)", nullptr, nullptr, 0, 0),
    DoxyElement("ast_astListener", "astListener", "astListener", IReflectedThing::FUNCTION, "", "", "(null)", "(Handle< Asset > asset, int64_t ticket)", nullptr, 0, nullptr, 0, nullptr, 0, "tests/AssetSystemTest.cpp(1)", nullptr, nullptr, 0, 2),
};
// The direct base list shared by the three loader classes.
const DoxyRef loaderBases[] = {
    {static_cast<const DoxyElement*>(AssetLoader::staticType), "AssetLoader", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL},
};
// The full ancestor list of the loaders, which is AssetLoader followed by Object.
const DoxyRef loaderAllBases[] = {
    {static_cast<const DoxyElement*>(AssetLoader::staticType), "AssetLoader", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL},
    {static_cast<const DoxyElement*>(Object::staticType), "Object", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL},
};
// The base list for the class that is not a loader. Object is both its direct base and its only
// ancestor.
const DoxyRef objectBases[] = {
    {static_cast<const DoxyElement*>(Object::staticType), "Object", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL},
};
// clang-format on

}  // namespace

// Each test class's staticType points at its own entry in records, by index, so the index order in
// records must not change.
const IReflectedThing* const AstTextureLoader::staticType = &records[0];
const IReflectedThing* const AstMeshLoader::staticType = &records[1];
const IReflectedThing* const AstAbstractLoader::staticType = &records[2];
const IReflectedThing* const AstNotALoader::staticType = &records[3];

// Joins each record to its base lists and invokers. The texture and mesh loaders get constructor
// factories, AstAbstractLoader gets none, AstNotALoader gets a factory with only Object as its
// base, and the function record gets an invoker for astListener.
template <>
AutoReflector::LinkTable ARInvokers2::links<AssetTestTableTag>() {
    // clang-format off
    static const AutoReflector::DoxyLink table[] = {
        {&records[0], nullptr, loaderBases, loaderAllBases, ARInvokers::constructor_invoker_factory<AstTextureLoader>(), nullptr},
        {&records[1], nullptr, loaderBases, loaderAllBases, ARInvokers::constructor_invoker_factory<AstMeshLoader>(), nullptr},
        {&records[2], nullptr, loaderBases, loaderAllBases, nullptr, nullptr},
        {&records[3], nullptr, objectBases, objectBases, ARInvokers::constructor_invoker_factory<AstNotALoader>(), nullptr},
        {&records[4], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&astListener>()},
    };
    // clang-format on
    return {table, std::size(table)};
}

namespace {

using objtest::LogCapture;

using testhelpers::str;

class AssetSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record and link registration is global to the process, and SetUp runs once per test.
        // This flag makes the binding and registration happen only on the first test.
        static bool bound = false;
        if (!bound) {
            bound = true;
            AutoReflector::bindLinks(ARInvokers2::links<AssetTestTableTag>());
            AutoReflector::registerRecords(records, std::size(records));
        }
        // Resets the request list, the construction count and any override left by an earlier
        // test.
        loaderLog() = LoaderLog();
        listenerCalls().clear();
        // The capture is created before bootstrap, so it holds every message logged while the
        // system is running.
        log = std::make_unique<LogCapture>();
        SystemSystem::bootstrap();
        assets = getSystemDeref<AssetSystem>();
        ASSERT_NE(assets, nullptr);
    }
    // Loaders are reached through the system's loader map, and assets through the handles that
    // load recorded. Only handles that still resolve are murdered.
    void TearDown() override {
        // Loaders and assets have no parent: they outlive the system.
        for (const auto& entry : assets->getLoaders())
            if (Object* obj = entry.second.lookup().get())
                obj->murder();
        for (Handle<Object> h : made)
            if (Object* obj = h.lookup().get())
                obj->murder();
        // Shutdown comes after the loaders are murdered, because the loader map is read through
        // the system. cremateDeadObjects then frees everything that was murdered.
        SystemSystem::shutdown();
        cremateDeadObjects();
        log.reset();
        // Cleared here too, because a test such as the inside-its-own-load one can finish with its
        // override still set.
        loaderLog().override = nullptr;
    }

    Handle<Asset> load(const IReflectedThing* loader, const char* name) {
        // Passes an empty reflector and request 0 through to the loader.
        Handle<Asset> h = assets->startLoad(ReflectorPtr(loader), str(name), ReflectorPtr(), 0);
        // Every result is recorded, even an invalid handle. TearDown skips any handle that no
        // longer resolves.
        made.push_back(unchecked_handle_cast<Object>(h));
        return h;
    }
    // The texture loader's cache entry for `name`.
    const AssetSystem::AssetCacheEntry& cached(const char* name) const {
        // Returned when the name is missing, so a caller can read its fields after the reported
        // failure without following a null pointer.
        static const AssetSystem::AssetCacheEntry none;
        const AssetSystem::AssetCacheEntry* e =
            assets->findCached(ReflectorPtr(AstTextureLoader::staticType), str(name));
        if (!e)
            ADD_FAILURE() << name << " is not cached";
        return e ? *e : none;
    }
    // Counts the log lines that carry the startLoad timing message. A load served from the cache
    // adds no such line.
    size_t profilerLines() const {
        size_t n = 0;
        for (const LogCapture::Line& l : log->lines)
            n += l.message.find("/AssetSystem::startLoad completed in") != std::string::npos;
        return n;
    }

    AssetSystem* assets = nullptr;
    std::vector<Handle<Object>> made;
    std::unique_ptr<LogCapture> log;
};

// The cache is keyed by loader class and name. A second request returns the same handle without a
// second construction, request or timing line, and the cached asset has no parent.
TEST_F(AssetSystemTest, ANameIsLoadedOnceAndThenServedFromTheCache) {
    Handle<Asset> first = load(AstTextureLoader::staticType, "black.dds");
    ASSERT_TRUE(first.lookup());
    EXPECT_EQ(profilerLines(), 1u);
    EXPECT_TRUE(log->contains("black.dds:AstTextureLoader/AssetSystem::startLoad completed in"));

    Handle<Asset> second = load(AstTextureLoader::staticType, "black.dds");
    EXPECT_EQ(second, first);
    EXPECT_EQ(loaderLog().constructed, 1);
    EXPECT_EQ(loaderLog().requests, std::vector<std::string>{"AstTextureLoader:black.dds"});
    EXPECT_EQ(profilerLines(), 1u);  // the cached answer opens no scope

    ASSERT_EQ(assets->getCache().size(), 1u);
    const AssetSystem::AssetCacheEntry& entry = cached("black.dds");
    EXPECT_EQ(entry.loader.get(), AstTextureLoader::staticType);
    EXPECT_STREQ(entry.name.toCString(), "black.dds");
    EXPECT_EQ(entry.asset, first);
    EXPECT_FALSE(first.lookup()->getParent().isValid());
}

// One name under two loader classes gives two cache entries and two assets. Names are compared
// with case, so "Shared" is a third entry, yet the two loader classes still have only two loader
// objects between them.
TEST_F(AssetSystemTest, OneNameOfTwoKindsIsTwoAssetsAndEachLoaderClassHasOneInstance) {
    Handle<Asset> texture = load(AstTextureLoader::staticType, "shared");
    Handle<Asset> mesh = load(AstMeshLoader::staticType, "shared");
    ASSERT_TRUE(mesh.lookup());
    EXPECT_NE(mesh, texture);  // never an asset of another kind than asked for
    EXPECT_EQ(loaderLog().constructed, 2);
    EXPECT_EQ(loaderLog().requests, (std::vector<std::string>{"AstTextureLoader:shared", "AstMeshLoader:shared"}));
    EXPECT_EQ(assets->findCached(ReflectorPtr(AstTextureLoader::staticType), str("shared"))->asset, texture);
    EXPECT_EQ(assets->findCached(ReflectorPtr(AstMeshLoader::staticType), str("shared"))->asset, mesh);
    EXPECT_EQ(load(AstMeshLoader::staticType, "shared"), mesh);
    EXPECT_EQ(load(AstTextureLoader::staticType, "shared"), texture);

    // Names differ by case; one loader serves both.
    Handle<Asset> upper = load(AstTextureLoader::staticType, "Shared");
    EXPECT_NE(upper, texture);
    EXPECT_EQ(assets->getCache().size(), 3u);
    EXPECT_EQ(loaderLog().constructed, 2);
    EXPECT_EQ(assets->getLoaders().size(), 2u);
}

// Every "<dynamic>" request goes to the loader and returns a new asset that is never put in the
// cache. The loader object is still reused, so there are two requests and one construction.
TEST_F(AssetSystemTest, DynamicAssetsAreNeverCached) {
    Handle<Asset> a = load(AstMeshLoader::staticType, "<dynamic>");
    Handle<Asset> b = load(AstMeshLoader::staticType, "<dynamic>");
    ASSERT_TRUE(a.lookup());
    ASSERT_TRUE(b.lookup());
    EXPECT_NE(a, b);
    EXPECT_TRUE(assets->getCache().empty());
    EXPECT_EQ(loaderLog().requests.size(), 2u);
    EXPECT_EQ(loaderLog().constructed, 1);
}

// A freshly made asset reports ASSET_NOT_READY with S_OK. A load that ends in LOST_ASSET is still
// cached, so the second request gets the same handle and the loader is asked only once.
TEST_F(AssetSystemTest, AFailedLoadIsCachedWithItsStatus) {
    Asset& fresh = *unchecked_handle_cast<Asset>(Asset::staticType->construct(defaultAllocationCategory)).lookup();
    made.push_back(fresh.getHandle());
    EXPECT_EQ(fresh.getStatus().getCode(), ErrorCode::ASSET_NOT_READY);
    EXPECT_EQ(fresh.getStatus().getHRESULT(), S_OK);

    Handle<Asset> missing = load(AstTextureLoader::staticType, "missing.dds");
    EXPECT_EQ(missing.lookup()->getStatus().getCode(), ErrorCode::LOST_ASSET);
    EXPECT_EQ(load(AstTextureLoader::staticType, "missing.dds"), missing);
    EXPECT_EQ(loaderLog().requests.size(), 1u);
}

TEST_F(AssetSystemTest, RefusesNamesThatAreNotPlainAssetNames) {
    // The refused names are empty names, absolute paths, any ".." path segment and any backslash.
    // Each refusal is logged, and the loader is never reached.
    const char* refused[] = {"",     "/etc/passwd", "../secret.dds", "textures/../../x.dds",
                             "a/..", "..",          "..\\x.dds",     "sub\\file.dds"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        log->lines.clear();
        EXPECT_FALSE(load(AstTextureLoader::staticType, name).isValid());
        EXPECT_TRUE(log->contains("is not a valid asset name"));
    }
    EXPECT_TRUE(loaderLog().requests.empty());
    EXPECT_TRUE(assets->getCache().empty());

    // A zero byte inside the name would cut the file name short.
    String withZero = String::copyFrom("a.dds\0../../x", 13);
    EXPECT_FALSE(assets->startLoad(ReflectorPtr(AstTextureLoader::staticType), withZero, ReflectorPtr(), 0).isValid());

    // Two dots are accepted inside a segment name. Forward slashes that separate subdirectories
    // are accepted too.
    for (const char* name : {"sub/dir/file.dds", "..hidden.dds", "a..b/c"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(AssetSystem::isValidAssetName(str(name)));
        EXPECT_TRUE(load(AstTextureLoader::staticType, name).lookup());
    }
}

TEST_F(AssetSystemTest, RefusesClassesThatGiveNoLoader) {
    struct Case {
        const char* label;
        const IReflectedThing* type;
    };
    // Covers a null class, a class that is not a loader, a loader with no factory, the abstract
    // base and a function record. Each must give an invalid handle and a log line that names
    // startLoad.
    const Case cases[] = {
        {"no class", nullptr},
        {"not a loader", AstNotALoader::staticType},
        {"no factory", AstAbstractLoader::staticType},
        {"the abstract base", AssetLoader::staticType},
        {"a function", &records[4]},
    };
    size_t objects = ObjectMap().getObjectCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log->lines.clear();
        EXPECT_FALSE(load(c.type, "black.dds").isValid());
        EXPECT_TRUE(log->contains("AssetSystem::startLoad"));
    }
    // An unchanged object count shows that a refused class left no object behind, not even one
    // that was made and then rejected.
    EXPECT_EQ(ObjectMap().getObjectCount(), objects);  // nothing stray was left behind
    EXPECT_TRUE(assets->getLoaders().empty());
    EXPECT_TRUE(assets->getCache().empty());
    // The name was not spoilt for a proper loader.
    EXPECT_TRUE(load(AstTextureLoader::staticType, "black.dds").lookup());
}

TEST_F(AssetSystemTest, ALoaderThatMakesNoAssetIsAskedAgainNextTime) {
    // A loader that returns an empty handle gets its result logged. Nothing is cached, so the
    // second request asks the loader again, which makes 2 requests in total.
    loaderLog().override = [](const String&) { return Handle<Asset>(); };
    EXPECT_FALSE(load(AstTextureLoader::staticType, "flaky.dds").isValid());
    EXPECT_TRUE(log->contains("made no asset"));
    loaderLog().override = nullptr;
    EXPECT_TRUE(load(AstTextureLoader::staticType, "flaky.dds").lookup());
    EXPECT_EQ(loaderLog().requests.size(), 2u);
}

TEST_F(AssetSystemTest, ANameRequestedFromInsideItsOwnLoadIsRefused) {
    Handle<Asset> inner;
    loaderLog().override = [&](const String& name) {
        // The request is logged before the override runs, so a size of 1 means this is the outer
        // load. The re-entrant call for the same name is made only once.
        if (loaderLog().requests.size() == 1)
            inner = assets->startLoad(ReflectorPtr(AstTextureLoader::staticType), name, ReflectorPtr(), 0);
        return unchecked_handle_cast<Asset>(Asset::staticType->construct(defaultAllocationCategory));
    };
    Handle<Asset> outer = load(AstTextureLoader::staticType, "font.png");
    EXPECT_TRUE(outer.lookup());
    EXPECT_FALSE(inner.isValid());
    EXPECT_TRUE(log->contains("requested from inside its own load"));
    // The outer load still finishes and caches its own asset after the inner request is refused.
    EXPECT_EQ(cached("font.png").asset, outer);
}

TEST_F(AssetSystemTest, DestroyedLoadersAndAssetsAreMadeAgain) {
    Handle<Asset> first = load(AstTextureLoader::staticType, "black.dds");
    Handle<AssetLoader> loader = assets->getLoaders().begin()->second;
    // Both objects are destroyed behind the system's back. The next load sees stale handles,
    // builds a second loader (construction count 2) and puts the new asset in place of the old
    // cache entry.
    loader.lookup()->murder();
    first.lookup()->murder();
    cremateDeadObjects();

    Handle<Asset> second = load(AstTextureLoader::staticType, "black.dds");
    ASSERT_TRUE(second.lookup());
    EXPECT_NE(second, first);
    EXPECT_EQ(loaderLog().constructed, 2);
    EXPECT_EQ(cached("black.dds").asset, second);
}

TEST_F(AssetSystemTest, ListenersHearWhenTheLoadFinishes) {
    Asset& asset = *unchecked_handle_cast<Asset>(Asset::staticType->construct(defaultAllocationCategory)).lookup();
    made.push_back(asset.getHandle());
    const uint32_t id = asset.getHandle().getId();
    ReflectorPtr listener(&records[4]);

    // Ticket 7 is one-shot, ticket 8 stays after it fires, and ticket 9 has no function, so it is
    // dropped.
    asset.addListener(listener, 7);         // one-shot
    asset.addListener(listener, 8, false);  // every time
    asset.addListener(ReflectorPtr(), 9);   // nothing to call: ignored
    // Setting ASSET_NOT_READY does not count as finishing, so no listener is called yet.
    asset.setStatus(ErrorCode(ErrorCode::ASSET_NOT_READY));
    EXPECT_TRUE(listenerCalls().empty());

    // A default ErrorCode finishes the load. Listeners are called in the order they were added,
    // and the one-shot 7 is removed, which leaves only 8.
    asset.setStatus(ErrorCode());
    ASSERT_EQ(listenerCalls().size(), 2u);
    EXPECT_EQ(listenerCalls()[0].asset, id);
    EXPECT_EQ(listenerCalls()[0].ticket, 7);
    EXPECT_EQ(listenerCalls()[1].ticket, 8);
    EXPECT_EQ(asset.getListeners().size(), 1u);

    // A listener added after the load finished is told at once.
    listenerCalls().clear();
    // Ticket 10 is called at once because the asset has already finished. It is not stored, since
    // the list is still the single entry for 8.
    asset.addListener(listener, 10);
    ASSERT_EQ(listenerCalls().size(), 1u);
    EXPECT_EQ(listenerCalls()[0].ticket, 10);
    EXPECT_EQ(asset.getListeners().size(), 1u);
}

}  // namespace
