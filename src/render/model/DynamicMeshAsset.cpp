/*
 * Code-filled meshes add nothing to MeshAsset's construction; their load hands the current mesh,
 * at first empty, to the graphics system for upload.
 */
#include "render/model/DynamicMeshAsset.h"

#include "core/system/SystemSystem.h"
#include "render/device/GraphicsSystem2.h"

DynamicMeshAsset::DynamicMeshAsset() = default;

DynamicMeshAsset::~DynamicMeshAsset() = default;

void DynamicMeshAsset::startLoad() {
    if (GraphicsSystem2* graphics = getSystemDeref<GraphicsSystem2>())
        graphics->uploadMesh(unchecked_handle_cast<MeshAsset>(getTypedHandle()));
}
