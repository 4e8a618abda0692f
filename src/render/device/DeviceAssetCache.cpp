/*
 * Keeps the device buffers and textures made from mesh and texture assets, keyed by asset handle.
 * uploadMesh copies a mesh's vertex and index data into buffers that it reuses or grows.
 * uploadTexture reads the asset's file, parses it with DdsFile and makes a texture from the parsed
 * levels, reporting the outcome to the asset. The get* methods look entries up, forget* and
 * releaseAll release them through the device passed in, and a lazily made 1x1 grey texture serves
 * as the fallback.
 */
#include "render/device/DeviceAssetCache.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "platform/gl/GfxDevice.h"
#include "render/device/D3DPerfScopedEvent.h"
#include "render/device/DdsFile.h"
#include "render/device/DeviceFailureSite.h"
#include "render/device/TextureAsset.h"
#include "render/model/MeshAsset.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The whole of a texture file; false for anything that is not a regular
// file that reads to its end (a folder, a device, a read error). Never
// throws: the stream reports failures by state only.
bool readTextureFile(const std::string& path, std::vector<uint8_t>& bytes) {
    // The error_code overload reports a missing path or a query failure through ec instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in.good())
        return false;
    // The length comes from seeking to the end. tellg gives -1 on failure, which is rejected
    // before the resize.
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0)
        return false;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(length));
    // An empty file reads as zero bytes with success. It is left to the parser to reject.
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length))
        return false;
    return true;
}

// Combines the caller's text with the long form of the device code, reports it as a critical
// assertion and ends the process.
[[noreturn]] void bufferFailed(const char* what, gfx::Code hr) {
    const String message = String::copyFrom(std::string(what) + "\n\n" +
                                            ErrorCode(ErrorCode::DX_ERROR, hr).getLongErrorString().toCString());
    KV_REPORT_AT(AM_CRITICAL_ASSERT, kDeviceFailureSite, message.toCString());
    Assertions::endProcess();
}

}  // namespace

void DeviceAssetCache::uploadMesh(gfx::Device* device, Handle<MeshAsset> asset) {
    MeshAsset* mesh = asset.lookup().get();
    if (!mesh || !device)
        return;
    D3DPerfScopedEvent marker("uploadMesh"_s);
    MeshData data;
    // Starting from the cached entry lets fill reuse the buffers and capacities of the last
    // upload.
    auto cached = staticMeshes.find(asset);
    if (cached != staticMeshes.end())
        data = cached->second;
    const Mesh& m = mesh->getMeshData();
    const MeshChunkHeader header = m.getChunkHeader();
    gfx::Code hr = gfx::kOk;
    // A buffer is made again only when there is none or it is too small, with the old one released
    // first. Example: with capacity 1024, 2048 bytes make a new buffer of capacity 2048, and a
    // later 512 bytes reuse it with the capacity kept at 2048.
    auto fill = [&](gfx::Buffer*& buffer, unsigned& capacity, uint32_t bytes, const void* src, bool index,
                    const char* createText, const char* lockText) {
        if (!buffer || capacity < bytes) {
            device->release(buffer);
            buffer = device->createBuffer(bytes, false, index, &hr);
            if (!buffer)
                bufferFailed(createText, hr);
            capacity = bytes;
        }
        // The whole buffer is locked and the mesh's bytes are written from its start.
        void* p = device->lock(buffer, 0, bytes, gfx::Device::Lock::Whole, &hr);
        if (!p)
            bufferFailed(lockText, hr);
        std::memcpy(p, src, bytes);
        hr = device->unlock(buffer);
        if (gfx::failed(hr))
            bufferFailed(index ? "Could not unlock index buffer." : "Could not unlock vertex buffer.", hr);
    };
    // A zero count skips the copy, so any buffer kept from an earlier upload stays in the entry
    // unchanged.
    if (header.vertCount)
        fill(data.vertices, data.maxVertexSize, header.totalVertexSize, m.getVertexBufferData(), false,
             "Could not create vertex buffer.", "Could not lock vertex buffer to load data.");
    if (header.indexCount)
        fill(data.indices, data.maxIndexSize, header.totalIndexSize, m.getIndexBufferData(), true,
             "Could not create index buffer.", "Could not lock index buffer to load data.");
    data.meshHeader = header;
    // The entry is stored even when both counts are zero, so getMeshData finds the mesh from now
    // on.
    staticMeshes[asset] = data;
    // The outcome without telling the listeners (they hear of the first load
    // only).
    mesh->setStatus(ErrorCode(ErrorCode::SUCCESS, hr));
}

ErrorReturn<DeviceAssetCache::MeshData> DeviceAssetCache::getMeshData(Handle<MeshAsset> mesh) const {
    auto it = staticMeshes.find(mesh);
    if (it == staticMeshes.end())
        return ErrorReturn<MeshData>(ErrorCode::UNKNOWN_KEY);
    return ErrorReturn<MeshData>(it->second);
}

void DeviceAssetCache::uploadTexture(gfx::Device* device, Handle<TextureAsset> asset) {
    TextureAsset* texture = asset.lookup().get();
    if (!texture)
        return;
    D3DPerfScopedEvent marker("uploadTexture"_s);
    // The file name is taken from the asset each time, so a changed name is read on the next
    // upload.
    const std::string path = texture->getFileName().toCString();
    std::vector<uint8_t> bytes;
    if (!readTextureFile(path, bytes)) {
        KV_LOG(Logger_::I_ERROR, formatText("The texture file %s cannot be opened.", path));
        texture->onUploadComplete(ErrorCode(ErrorCode::DX_ERROR, gfx::kNotFound));
        return;
    }
    DdsFile dds;
    std::string why;
    if (!dds.parse(bytes.data(), bytes.size(), &why)) {
        KV_LOG(Logger_::I_ERROR, formatText("The texture file %s is broken: %s.", path, why));
        texture->onUploadComplete(ErrorCode(ErrorCode::DX_ERROR, gfx::kInvalidData));
        return;
    }
    std::vector<gfx::ImageLevel> levels;
    // The level pointers point into bytes, which lives only until this function returns, so they
    // are valid just for the createTexture call.
    for (const DdsFile::Level& l : dds.levels)
        levels.push_back(gfx::ImageLevel{l.width, l.height, bytes.data() + l.offset, l.size});
    gfx::Code hr = gfx::kOk;
    // Without a device, hr stays kOk and created stays null, so the outcome reported below is
    // kFail.
    gfx::Texture* created =
        device ? device->createTexture(dds.format, levels, true, texture->getFileName().view(), &hr) : nullptr;
    if (!created) {
        texture->onUploadComplete(ErrorCode(ErrorCode::DX_ERROR, gfx::failed(hr) ? hr : gfx::kFail));
        return;
    }
    // A second upload of the same asset gives back the texture it replaces.
    auto old = staticTextures.find(asset);
    if (old != staticTextures.end())
        device->release(old->second);
    staticTextures[asset] = created;
    texture->onUploadComplete(ErrorCode(ErrorCode::SUCCESS, hr));
}

ErrorReturn<gfx::Texture*> DeviceAssetCache::getTexturePtr(const Handle<TextureAsset>& value) const {
    auto it = staticTextures.find(value);
    if (it == staticTextures.end())
        return ErrorReturn<gfx::Texture*>(ErrorCode::UNKNOWN_KEY);
    return ErrorReturn<gfx::Texture*>(it->second);
}

void DeviceAssetCache::forgetMesh(gfx::Device* device, Handle<MeshAsset> asset) {
    auto it = staticMeshes.find(asset);
    if (it == staticMeshes.end())
        return;
    // Without a device the entry is dropped without releasing its buffers.
    if (device) {
        device->release(it->second.indices);
        device->release(it->second.vertices);
    }
    staticMeshes.erase(it);
}

void DeviceAssetCache::forgetTexture(gfx::Device* device, Handle<TextureAsset> asset) {
    auto it = staticTextures.find(asset);
    if (it == staticTextures.end())
        return;
    if (device)
        device->release(it->second);
    staticTextures.erase(it);
}

gfx::Texture* DeviceAssetCache::getFallbackTexture(gfx::Device* device) {
    // If creation fails, the pointer stays null and the next call tries again.
    if (!fallbackTexture && device) {
        static const uint8_t grey[4] = {128, 128, 128, 255};
        gfx::Code hr = gfx::kOk;
        fallbackTexture = device->createTexture(gfx::Format::RGBA8, {gfx::ImageLevel{1, 1, grey, sizeof grey}}, false,
                                                "fallback", &hr);
    }
    return fallbackTexture;
}

// The device is dereferenced unconditionally, so it must be non-null here. Textures, mesh buffers
// and the fallback are released, and every container is emptied.
void DeviceAssetCache::releaseAll(gfx::Device* device) {
    for (auto& [asset, texture] : staticTextures)
        device->release(texture);
    staticTextures.clear();
    for (auto& [asset, mesh] : staticMeshes) {
        device->release(mesh.indices);
        device->release(mesh.vertices);
    }
    staticMeshes.clear();
    if (fallbackTexture)
        device->release(fallbackTexture);
    fallbackTexture = nullptr;
}
