#pragma once

#include "render/model/MeshAsset.h"

// A mesh filled by code (requested as "<dynamic>", never cached): every
// setMeshData replaces and uploads it.
class DynamicMeshAsset : public MeshAsset {
    ENABLE_REFLECTOR_AND_DC(DynamicMeshAsset)
public:
    // Uploads the current (at first empty) mesh.
    void startLoad() override;

protected:
    DynamicMeshAsset();
    ~DynamicMeshAsset() override;
};
