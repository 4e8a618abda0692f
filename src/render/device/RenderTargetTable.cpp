/*
 * Keeps named colour and depth targets sized from the window and binds them on the device.
 * Register calls create the device objects and replace an entry of the same name.
 * createDefaultTargets fills the table, including "screen" entries that wrap the back buffer and
 * its depth. destroy releases everything the table created, and the use calls look a name up
 * before setting the device's targets. An empty name means "no target" rather than an unknown key.
 */
#include "render/device/RenderTargetTable.h"

#include "core/base/Assertions.h"
#include "platform/gl/GfxDevice.h"
#include "render/device/D3DPerfScopedEvent.h"

#include <algorithm>

namespace {

// Unlike the plain success code built elsewhere, this keeps the device code on success too.
ErrorCode result(gfx::Code hr) {
    return gfx::failed(hr) ? ErrorCode(ErrorCode::DX_ERROR, hr) : ErrorCode(ErrorCode::SUCCESS, hr);
}

}  // namespace

ErrorCode RenderTargetTable::registerRenderTarget(gfx::Device* device, int width, int height, String name,
                                                  int logSizeDivisor, gfx::Format format, bool buildMipChain) {
    // A non-negative divisor halves the window size that many times: 1280 x 720 with divisor 2
    // gives 320 x 180.
    int w = width >> std::max(logSizeDivisor, 0);
    int h = height >> std::max(logSizeDivisor, 0);
    // A negative divisor asks for a fixed square instead: -512 gives 512 x 512 whatever the window
    // size.
    if (logSizeDivisor < 0)
        w = h = -logSizeDivisor;
    gfx::Code hr = gfx::kOk;
    gfx::Texture* tex = device ? device->createRenderTexture(w, h, format, buildMipChain, name.view(), &hr) : nullptr;
    gfx::Surface* surf = tex ? device->textureLevel(tex, 0, &hr) : nullptr;
    // Without a device hr stays kOk, so kFail stands in as the reported code; on any failure the
    // existing entry of this name is left as it was.
    if (!surf) {
        const ErrorCode ec(ErrorCode::DX_ERROR, gfx::failed(hr) ? hr : gfx::kFail);
        KV_WARN(ec.getLongErrorString().toCString());
        if (tex)
            device->release(tex);
        return ec;
    }
    // The old surface is a level of the old texture, so releasing the texture is enough before the
    // entry is overwritten.
    auto old = colour.find(name);
    if (old != colour.end() && old->second.tex)
        device->release(old->second.tex);
    colour[name] = RenderTarget{logSizeDivisor, format, tex, surf};
    return ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode RenderTargetTable::registerDepthTarget(gfx::Device* device, int width, int height, String name,
                                                 int logSizeDivisor, gfx::Format format) {
    // A negative divisor shifts by 0 here, giving a full-size depth target, not a square.
    const int w = width >> std::max(logSizeDivisor, 0);
    const int h = height >> std::max(logSizeDivisor, 0);
    gfx::Code hr = gfx::kOk;
    gfx::Surface* surf = device ? device->createDepthStencil(w, h, format, name.view(), &hr) : nullptr;
    if (!surf) {
        const ErrorCode ec(ErrorCode::DX_ERROR, gfx::failed(hr) ? hr : gfx::kFail);
        KV_WARN(ec.getLongErrorString().toCString());
        return ec;
    }
    auto old = depth.find(name);
    // The "screen" entry holds the back buffer's depth, which the device owns, so it is never
    // released.
    if (old != depth.end() && old->second.surf != device->backBufferDepth())
        device->release(old->second.surf);
    depth[name] = DepthTarget{logSizeDivisor, format, surf};
    return ErrorCode(ErrorCode::SUCCESS);
}

// Registration failures are only warned about; the remaining targets are still made.
void RenderTargetTable::createDefaultTargets(gfx::Device* device, int width, int height) {
    if (!device)
        return;
    D3DPerfScopedEvent marker("createRenderTargets"_s);
    for (const char* name : {"GBuffer1", "GBuffer2", "GBuffer3", "GBuffer4", "LBuffer"})
        registerRenderTarget(device, width, height, String::fromStaticCString(name), 0, gfx::Format::RGBA16F, false);
    registerRenderTarget(device, width, height, "ShadowMap"_s, 0, gfx::Format::R32F, false);
    registerDepthTarget(device, width, height, "GBuffer"_s, 0, gfx::Format::D24S8);
    registerDepthTarget(device, width, height, "ShadowMap"_s, 0, gfx::Format::D24S8);
    // "screen" has no texture, so it can be bound but not sampled, and destroy releases nothing
    // for it.
    gfx::Surface* back = device->backBuffer();
    colour["screen"_s] = RenderTarget{1, device->describe(back).format, nullptr, back};
    gfx::Surface* backDepth = device->backBufferDepth();
    depth["screen"_s] = DepthTarget{1, device->describe(backDepth).format, backDepth};
}

void RenderTargetTable::destroy(gfx::Device* device) {
    if (!device)
        return;
    D3DPerfScopedEvent marker("destroyRenderTargets"_s);
    // Entries without a texture (such as "screen") are skipped; the maps are cleared so a later
    // create starts empty.
    for (auto& [name, target] : colour)
        if (target.tex)
            device->release(target.tex);
    colour.clear();
    for (auto& [name, target] : depth)
        if (target.surf != device->backBufferDepth())
            device->release(target.surf);
    depth.clear();
}

ErrorReturn<gfx::Surface*> RenderTargetTable::getSingleRenderTargetSurface(gfx::Device* device, String name,
                                                                           int mipLevel) const {
    // Success with a null surface, which the binding calls turn into the back buffer on slot 0 or
    // an unbound slot elsewhere.
    if (name.empty())
        return ErrorReturn<gfx::Surface*>(nullptr, ErrorCode::SUCCESS);
    auto it = colour.find(name);
    if (it == colour.end())
        return ErrorReturn<gfx::Surface*>(ErrorCode::UNKNOWN_KEY);
    // Level 0 is the stored surface and needs no device call.
    if (mipLevel == 0)
        return ErrorReturn<gfx::Surface*>(it->second.surf);
    // "screen" has no texture, and no level beyond its own.
    if (!it->second.tex || !device || mipLevel < 0 || mipLevel >= device->levelCount(it->second.tex))
        return ErrorReturn<gfx::Surface*>(ErrorCode::OUT_OF_BOUNDS);
    gfx::Code hr = gfx::kOk;
    gfx::Surface* s = device->textureLevel(it->second.tex, mipLevel, &hr);
    if (!s)
        return ErrorReturn<gfx::Surface*>(ErrorCode(ErrorCode::DX_ERROR, hr));
    return ErrorReturn<gfx::Surface*>(s);
}

ErrorReturn<gfx::Surface*> RenderTargetTable::getSingleDepthTargetSurface(String name) const {
    if (name.empty())
        return ErrorReturn<gfx::Surface*>(nullptr, ErrorCode::SUCCESS);
    auto it = depth.find(name);
    if (it == depth.end())
        return ErrorReturn<gfx::Surface*>(ErrorCode::UNKNOWN_KEY);
    return ErrorReturn<gfx::Surface*>(it->second.surf);
}

ErrorReturn<gfx::Texture*> RenderTargetTable::getRenderTargetTexture(String name) const {
    // An empty name is reported as unknown; "screen" succeeds with a null texture.
    auto it = name.empty() ? colour.end() : colour.find(name);
    if (it == colour.end())
        return ErrorReturn<gfx::Texture*>(ErrorCode::UNKNOWN_KEY);
    return ErrorReturn<gfx::Texture*>(it->second.tex);
}

ErrorCode RenderTargetTable::useRenderTargetAndMipLevel(gfx::Device* device, int targetID, String name,
                                                        int mipLevel) const {
    // The name is checked before the device, so an unknown name is reported even without a device.
    const ErrorReturn<gfx::Surface*> s = getSingleRenderTargetSurface(device, name, mipLevel);
    if (!s.code.succeeded())
        return s.code;
    if (!device)
        return ErrorCode(ErrorCode::DX_ERROR, gfx::kInvalidCall);
    // An empty name on slot 0 puts the back buffer back; on other slots the null surface unbinds
    // that slot.
    if (targetID == 0 && !s.value)
        return result(device->setColorTarget(0, device->backBuffer()));
    const gfx::Code hr = device->setColorTarget(targetID, s.value);
    return gfx::failed(hr) ? ErrorCode(ErrorCode::DX_ERROR, hr) : ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode RenderTargetTable::useRenderTargets(gfx::Device* device, const String (&names)[4]) const {
    // Stops at the first failing slot, leaving the earlier slots already bound.
    for (int slot = 0; slot < 4; ++slot) {
        const ErrorCode ec = useRenderTargetAndMipLevel(device, slot, names[slot], 0);
        if (!ec.succeeded())
            return ec;
    }
    return ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode RenderTargetTable::useDepthTarget(gfx::Device* device, String name) const {
    const ErrorReturn<gfx::Surface*> s = getSingleDepthTargetSurface(name);
    if (!s.code.succeeded())
        return s.code;
    if (!device)
        return ErrorCode(ErrorCode::DX_ERROR, gfx::kInvalidCall);
    // An empty name passes a null surface, which unbinds the depth target.
    const gfx::Code hr = device->setDepthTarget(s.value);
    return gfx::failed(hr) ? ErrorCode(ErrorCode::DX_ERROR, hr) : ErrorCode(ErrorCode::SUCCESS);
}
