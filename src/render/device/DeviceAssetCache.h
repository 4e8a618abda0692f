#pragma once

#include "core/base/ErrorCode.h"
#include "core/object/Handle.h"
#include "platform/gl/GfxTypes.h"
#include "render/model/MeshFormat.h"

#include <map>

namespace gfx {
class Device;
}
class MeshAsset;
class TextureAsset;

// The device copies of mesh and texture assets: a mesh's vertex and index
// buffers and a texture file's texture, by asset, plus the mid-grey texture
// drawn in place of one that is not available.
//
// The rule: an entry is the asset's data as it stood at its last upload. It
// stops being current when the asset's data changes or the asset goes away,
// and the asset must say so (a mesh through uploadMesh on every new data, a
// texture through uploadTexture when it loads; both through forget* as they
// are destroyed). Nothing here watches the assets. Every entry goes with the
// device: its owner calls releaseAll before the device is destroyed, and
// passes the same device to every call.
class DeviceAssetCache {
public:
    struct MeshData {
        gfx::Buffer* vertices = nullptr;
        gfx::Buffer* indices = nullptr;
        unsigned maxVertexSize = 0;
        unsigned maxIndexSize = 0;
        MeshChunkHeader meshHeader{};
    };
    typedef std::map<Handle<TextureAsset>, gfx::Texture*> TextureMap;
    typedef std::map<Handle<MeshAsset>, MeshData> MeshMap;

    // Copies the mesh's data into its buffers, made or grown as needed (a
    // buffer large enough is reused). A buffer that cannot be made, locked
    // or unlocked ends the process. Nothing without a device or a mesh.
    void uploadMesh(gfx::Device* device, Handle<MeshAsset> asset);
    // UNKNOWN_KEY for a mesh never uploaded.
    ErrorReturn<MeshData> getMeshData(Handle<MeshAsset> mesh) const;
    // Reads and parses the texture's DDS file and makes its texture,
    // releasing the one it replaces; the outcome goes to the asset
    // (onUploadComplete), a file that cannot be read or parsed logged.
    void uploadTexture(gfx::Device* device, Handle<TextureAsset> asset);
    // UNKNOWN_KEY for a texture never uploaded.
    ErrorReturn<gfx::Texture*> getTexturePtr(const Handle<TextureAsset>& value) const;
    void forgetMesh(gfx::Device* device, Handle<MeshAsset> asset);
    void forgetTexture(gfx::Device* device, Handle<TextureAsset> asset);
    // Made on first use; null without a device.
    gfx::Texture* getFallbackTexture(gfx::Device* device);
    // Releases every buffer and texture and forgets them all.
    void releaseAll(gfx::Device* device);

private:
    TextureMap staticTextures;
    MeshMap staticMeshes;
    gfx::Texture* fallbackTexture = nullptr;
};
