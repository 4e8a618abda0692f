#pragma once

#include "core/io/Asset.h"
#include "reflection/runtime/EnableReflector.h"

// An effect as an asset: no data and no loader of its own. Effects reach the
// renderer through the shader bank.
class ShaderAsset : public Asset {
    ENABLE_REFLECTOR_AND_DC(ShaderAsset)
protected:
    ShaderAsset();
    ~ShaderAsset() override;
};
