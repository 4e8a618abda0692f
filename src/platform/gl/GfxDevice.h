#pragma once

#include "platform/gl/GfxTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

class Effect;

// The drawing device: an OpenGL 3.3 core context on the game window, or an
// offscreen context (no window, no display server) for tests and headless
// runs. It owns every resource it makes; the renderer names them through the
// opaque handles of GfxTypes.h.
//
// The back buffer is our own colour texture and depth-stencil buffer, so any
// colour and depth combination can be bound and read back; present() copies
// it to the window (flipped: row 0 of every target is its top row).
//
// GL does not lose its device. The loss path of the renderer is driven by a
// test hook: simulateLoss() makes the next present() report kDeviceLost, and
// testCooperativeLevel() report kDeviceLost until the hook lets the device be
// reset, then kDeviceNotReset until reset() runs.
class Device {
public:
    // Offscreen when desc.window is null. Null, with the reason, when no
    // OpenGL 3.3 core context can be made.
    static std::unique_ptr<Device> create(const PresentDesc& desc);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool isOffscreen() const;
    std::string rendererName() const;
    std::string vendorName() const;
    std::string versionName() const;

    // ---- loss and frame
    Code testCooperativeLevel();
    // Recreates the back buffer at the new size; the state of the loss hook
    // is cleared.
    Code reset(const PresentDesc& desc);
    Code beginScene();
    Code endScene();
    Code present();
    // Test hook: the device becomes lost at the next present; it reports
    // "not reset" after `lostChecks` more calls of testCooperativeLevel
    // (never, for a negative count, until allowReset()).
    void simulateLoss(int lostChecks = 0);
    void allowReset();
    // Test hook: the next reset fails.
    void failNextReset();

    // ---- targets
    Texture* createRenderTexture(int width, int height, Format format, bool mipChain, std::string_view label,
                                 Code* code);
    // The surface of one level of a texture (owned by the texture).
    Surface* textureLevel(Texture* texture, int mip, Code* code);
    Surface* createDepthStencil(int width, int height, Format format, std::string_view label, Code* code);
    Surface* backBuffer();
    Surface* backBufferDepth();
    SurfaceDesc describe(const Surface* surface) const;
    int levelCount(const Texture* texture) const;
    // Every texel of the texture holds the same bytes (see createTexture).
    bool isFlat(const Texture* texture) const;
    void release(Texture* texture);
    void release(Surface* surface);  // depth-stencil surfaces only; others belong to their texture
    // Null unbinds the slot (0..3) or the depth buffer.
    Code setColorTarget(int slot, Surface* surface);
    Surface* colorTarget(int slot) const;
    Code setDepthTarget(Surface* surface);
    Surface* depthTarget() const;
    // Binds the current targets for drawing that goes around the device (the
    // developer bars); the device's own calls bind them as they draw.
    Code bindTargets();
    // Clears every bound colour target and/or the depth and stencil buffer,
    // wholly (also while a clip rectangle is set).
    Code clear(unsigned flags, const float color[4], float depth, int stencil);
    // Limits drawing (not clearing) to a rectangle of the bound targets
    // (top-left origin, pixels) until clearClipRect: for drawing whose
    // results outside it nothing reads.
    void setClipRect(int x, int y, int width, int height);
    void clearClipRect();
    // Top-left origin, as every target is stored.
    Code setViewport(int x, int y, int width, int height);

    // ---- textures and buffers
    // Levels largest first; a single level gets a generated mip chain when
    // generateMips is set. An uncompressed texture whose texels are all the
    // same bytes is flat: effects read it without filtering, which gives the
    // same value for less work.
    Texture* createTexture(Format format, const std::vector<ImageLevel>& levels, bool generateMips,
                           std::string_view label, Code* code);
    Buffer* createBuffer(size_t bytes, bool dynamic, bool index, Code* code);
    size_t bufferSize(const Buffer* buffer) const;
    enum class Lock { Whole, NoOverwrite, Discard };
    void* lock(Buffer* buffer, size_t offset, size_t length, Lock mode, Code* code);
    Code unlock(Buffer* buffer);
    void release(Buffer* buffer);

    // ---- drawing
    Layout* createLayout(const std::vector<Attrib>& attribs);
    void release(Layout* layout);
    Code setLayout(Layout* layout);
    // Stream 0 holds the mesh, stream 1 the instances (one record per
    // instance). Null unbinds.
    Code setStream(int stream, Buffer* buffer, size_t offset, size_t stride);
    Code setIndices(Buffer* buffer);
    // Draws primCount primitives, each instances times (1: not instanced).
    Code draw(Prim prim, int firstVertex, int primCount, int instances);
    Code drawIndexed(Prim prim, int numVertices, int primCount, int instances);
    // Draw calls issued since the device was made.
    uint64_t drawCallCount() const;

    // Null, with the compiler's messages, when a pass does not compile or link.
    std::unique_ptr<Effect> createEffect(const EffectDesc& desc, std::string* messages, Code* code);

    // Named, nested markers for GPU debuggers.
    void pushMarker(std::string_view name);
    void popMarker();

    // Texels of a colour surface, top row first: RGBA8 as 4 bytes, float
    // formats as 4 floats per texel (converted to bytes 0..255 here).
    std::vector<uint8_t> readPixels(Surface* surface, int x, int y, int width, int height);
    std::vector<float> readPixelsFloat(Surface* surface, int x, int y, int width, int height);

    // Waits for the GPU (benchmarks).
    void finish();

    struct Impl;

private:
    Device();
    std::unique_ptr<Impl> impl;
    friend class Effect;
};

}  // namespace gfx
