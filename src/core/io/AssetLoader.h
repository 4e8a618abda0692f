#pragma once

#include "core/base/String.h"
#include "core/math/Random.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

class Asset;

// Knows one kind of asset: creates the asset for a name and starts its load.
// The asset system keeps one loader of each loader class and asks it once per
// asset name.
class AssetLoader : public Object {
    ENABLE_REFLECTOR(AssetLoader)
public:
    // Creates the asset for `assetName` (with no parent), starts its load and
    // answers its handle. `callback` and `h` come from the request unchanged.
    virtual Handle<Asset> startLoad(String assetName, ReflectorPtr callback, RequestHandle h) = 0;

protected:
    AssetLoader();
    ~AssetLoader() override;
};
