#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "platform/gl/GfxTypes.h"

#include <map>
#include <unordered_map>

namespace gfx {
class Device;
}

// The renderer's named render targets: colour targets (a texture and the
// surface of its first level) and depth-stencil targets, each made at the
// window's size shifted down by its divisor. "screen" names the device's
// back buffer in both tables. The table makes and releases the device
// objects; it holds no device of its own, the graphics system hands in the
// one it has (null: nothing can be made or bound).
class RenderTargetTable {
public:
    struct RenderTarget {
        int logDivisor;
        gfx::Format format;
        gfx::Texture* tex;  // none for "screen"
        gfx::Surface* surf;
    };
    struct DepthTarget {
        int logDivisor;
        gfx::Format format;
        gfx::Surface* surf;
    };
    typedef std::unordered_map<String, RenderTarget> RenderTargetMap;
    typedef std::map<String, DepthTarget> DepthTargetMap;

    // A colour target of the window size (width, height) shifted right by
    // logSizeDivisor, or a square of -logSizeDivisor pixels for a negative
    // divisor. A name registered again gives back what it held.
    ErrorCode registerRenderTarget(gfx::Device* device, int width, int height, String name, int logSizeDivisor,
                                   gfx::Format format, bool buildMipChain);
    ErrorCode registerDepthTarget(gfx::Device* device, int width, int height, String name, int logSizeDivisor,
                                  gfx::Format format);
    // The frame's targets: the G-buffer, light buffer and shadow map with
    // their depth buffers, and "screen".
    void createDefaultTargets(gfx::Device* device, int width, int height);
    void destroy(gfx::Device* device);

    // An empty name is no surface (and no error); a mip level beyond the
    // target's levels is OUT_OF_BOUNDS, an unknown name UNKNOWN_KEY.
    ErrorReturn<gfx::Surface*> getSingleRenderTargetSurface(gfx::Device* device, String name, int mipLevel) const;
    ErrorReturn<gfx::Surface*> getSingleDepthTargetSurface(String name) const;
    ErrorReturn<gfx::Texture*> getRenderTargetTexture(String name) const;
    // Binds a target's level to a colour slot; an empty name unbinds the
    // slot, except slot 0, which then takes the back buffer.
    ErrorCode useRenderTargetAndMipLevel(gfx::Device* device, int targetID, String name, int mipLevel) const;
    ErrorCode useRenderTargets(gfx::Device* device, const String (&names)[4]) const;
    ErrorCode useDepthTarget(gfx::Device* device, String name) const;

    const RenderTargetMap& renderTargets() const { return colour; }
    const DepthTargetMap& depthTargets() const { return depth; }

private:
    RenderTargetMap colour;
    DepthTargetMap depth;
};
