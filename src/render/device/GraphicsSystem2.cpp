/*
 * Owns the graphics device and runs each frame around it. It creates the device at start-up and
 * tracks lost and reset states, and it delegates render targets, vertex layouts, device assets,
 * instance data and screenshots to member helpers that receive the current device. The
 * deviceIsLost flag gates beginFrame, endFrame and present: while it is set they return success
 * without drawing, and beginFrame tries a reset when the device reports it is ready for one.
 * lostDevice frees what must be rebuilt on reset, onCreateOrReset rebuilds it, and releaseDevice
 * tears everything down before the device goes.
 */
#include "render/device/GraphicsSystem2.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/io/AssetSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/devbar/DevBar.h"
#include "platform/gl/GfxDevice.h"
#include "platform/gl/GfxEffect.h"
#include "platform/os/MessageBox.h"
#include "platform/os/PlatformFailure.h"
#include "platform/window/SdlVideo.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/device/D3DPerfScopedEvent.h"
#include "render/device/DeviceFailureSite.h"
#include "render/device/GraphicsAdapterSystem.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/model/DynamicMeshAssetLoader.h"
#include "render/model/MeshBuilder.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/SceneGraph.h"
#include "render/scene/ViewerComponent.h"

#include <cmath>
#include <iterator>

namespace {

// Set at start-up and cleared by the destructor of the same instance. current() returns it, which
// is how D3DPerfScopedEvent finds the device.
GraphicsSystem2* runningSystem = nullptr;

// Any non-failing code, including kOk, maps to SUCCESS while keeping the code.
ErrorCode dx(gfx::Code hr) {
    return gfx::failed(hr) ? ErrorCode(ErrorCode::DX_ERROR, hr) : ErrorCode(ErrorCode::SUCCESS, hr);
}

[[noreturn]] void critical(const String& message) {
    KV_REPORT_AT(AM_CRITICAL_ASSERT, kDeviceFailureSite, message.toCString());
    Assertions::endProcess();
}

WindowSystem2* windowSystem() {
    return getSystemDeref<WindowSystem2>();
}

// Drawing goes to an offscreen context when the video driver shows nothing.
bool wantOffscreen() {
    const std::string driver = SdlVideo::driverName();
    // An empty driver name is treated as a driver that shows nothing.
    return driver == "offscreen" || driver == "dummy" || driver.empty();
}

}  // namespace

// The device counts as lost until createDevice succeeds.
GraphicsSystem2::GraphicsSystem2() : deviceIsLost(true), showAntTweakBar(false) {}

GraphicsSystem2::~GraphicsSystem2() {
    if (device)
        releaseDevice();
    if (runningSystem == this)
        runningSystem = nullptr;
}

GraphicsSystem2* GraphicsSystem2::current() {
    return runningSystem;
}

// ---- system ------------------------------------------------------------------------

System::DependencyList GraphicsSystem2::systemDependencies() {
    return DependencyList{ReflectorPtr(WindowSystem2::staticType), ReflectorPtr(GraphicsAdapterSystem::staticType)};
}

void GraphicsSystem2::systemStartup() {
    // Vertex types are registered before the device exists, so layouts can be looked up once
    // drawing starts.
    initDefaultVertexTypes();
    deviceIsLost = true;
    runningSystem = this;
    createDevice();
    shaders.setDirectDevice(device.get());
    shaders.CreateShader("ff.fx"_s);
    shaders.CreateShader("lights.fx"_s);
    shaders.CreateShader("test.fx"_s);
    if (WindowSystem2* window = windowSystem()) {
        // The callback holds a handle rather than a pointer, so after this system is gone, a mode
        // change does nothing.
        Handle<GraphicsSystem2> self = getTypedHandle();
        window->setModeChangedCallback([self] {
            if (GraphicsSystem2* graphics = self.lookup().get())
                graphics->resetDevice();
        });
    }
}

void GraphicsSystem2::systemShutdown() {
    // The callback is cleared before the device is released, so a mode change after shutdown
    // cannot reset a device that is gone.
    if (WindowSystem2* window = windowSystem())
        window->setModeChangedCallback(nullptr);
    releaseDevice();
}

UpdaterSet GraphicsSystem2::getUpdaters() {
    UpdaterSet updaters;
    updaters.insert(Updater("GraphicsSystem2::beginFrame"_s, bind("beginFrame"_s), 1000001, true));
    updaters.insert(Updater("GraphicsSystem2::endFrame"_s, bind("endFrame"_s), 90000000, true));
    updaters.insert(Updater("GraphicsSystem2::present"_s, bind("present"_s), 91000000, true));
    return updaters;
}

// ---- device ------------------------------------------------------------------------

gfx::PresentDesc GraphicsSystem2::getPresentParams() const {
    gfx::PresentDesc desc;
    if (WindowSystem2* window = windowSystem()) {
        desc.width = window->getWidth();
        desc.height = window->getHeight();
        desc.fullscreen = window->getFullScreen();
        // The refresh rate is requested only in full screen; 0 is passed otherwise.
        desc.refreshHz = desc.fullscreen ? window->getSelectedRefreshRate() : 0;
        if (!wantOffscreen())
            desc.window = window->getWindowHandle();
    }
    // This also covers a missing window system, which leaves the size unset.
    if (desc.width <= 0 || desc.height <= 0) {
        desc.width = WindowSystem2::kFallbackWidth;
        desc.height = WindowSystem2::kFallbackHeight;
    }
    return desc;
}

void GraphicsSystem2::createDevice() {
    device = gfx::Device::create(getPresentParams());
    // A missing device is logged, shown in a message box unless running headless, and ends the
    // process.
    if (!device) {
        const char* text =
            "The Direct3D device could not be created. Please ensure you have the latest video drivers available for "
            "your system installed.";
        KV_LOG(Logger_::I_CRITICAL, formatText("%s (%s)", text, PlatformFailure::last()));
        if (!MessageBox::isHeadless())
            MessageBox::show("Error", text, MessageBox::ICON_ERROR);
        Assertions::endProcess();
    }
    KV_LOG(Logger_::I_INFO,
           formatText("Graphics device: %s, %s, OpenGL %s%s", device->rendererName(), device->vendorName(),
                      device->versionName(), (device->isOffscreen() ? " (offscreen)" : "")));
    // Cleared before onCreateOrReset, so the targets it builds are made on a usable device.
    deviceIsLost = false;
    // The developer bars draw with this device from now on.
    TwInit();
    onCreateOrReset();
}

void GraphicsSystem2::onCreateOrReset() {
    createRenderTargets();
    updateFullScreenQuad();
    const gfx::PresentDesc size = getPresentParams();
    TwWindowSize(size.width, size.height);
}

void GraphicsSystem2::lostDevice() {
    // The flag makes repeated calls harmless: resources are freed once per loss.
    if (deviceIsLost)
        return;
    deviceIsLost = true;
    // Nothing to draw the bars on until the device is reset.
    TwWindowSize(0, 0);
    shaders.onLostDevice();
    destroyRenderTargets();
    releaseInstanceBuffer();
}

void GraphicsSystem2::resetDevice() {
    if (!device)
        return;
    // Resources tied to the device are freed before the reset.
    if (!deviceIsLost)
        lostDevice();
    const gfx::Code hr = device->reset(getPresentParams());
    // The flag is cleared before the failure branch because lostDevice returns at once while the
    // flag is set. On failure, lostDevice therefore runs again and marks the device lost.
    deviceIsLost = false;
    if (!gfx::failed(hr)) {
        shaders.onResetDevice();
        onCreateOrReset();
    } else {
        lostDevice();
    }
}

void GraphicsSystem2::releaseDevice() {
    if (!device)
        return;
    // Everything made on the device is released before the device itself is dropped.
    destroyRenderTargets();
    deviceAssets.releaseAll(device.get());
    shaders.shutdown();
    vertexLayouts.releaseLayouts(device.get());
    releaseInstanceBuffer();
    TwReleaseGraphics();
    device.reset();
    deviceIsLost = true;
}

ErrorCode GraphicsSystem2::beginFrame() {
    if (!device)
        return ErrorCode(ErrorCode::SUCCESS);
    if (deviceIsLost) {
        // A reset is tried only when the device reports it can be reset. Otherwise the frame is
        // skipped.
        if (device->testCooperativeLevel() == gfx::kDeviceNotReset)
            resetDevice();
        // The reset may have failed and set the flag again.
        if (deviceIsLost)
            return ErrorCode(ErrorCode::SUCCESS);
    }
    const ErrorCode begun = dx(device->beginScene());
    if (!begun.succeeded()) {
        KV_WARN(begun.getLongErrorString().toCString());
        return begun;
    }
    useRenderTargets("screen"_s);
    useDepthTarget("screen"_s);
    const float black[4] = {0, 0, 0, 0};
    // Colour is cleared to transparent black, depth to 1 and stencil to 0.
    device->clear(gfx::ClearColor | gfx::ClearDepth | gfx::ClearStencil, black, 1.0f, 0);
    return ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode GraphicsSystem2::endFrame() {
    if (deviceIsLost || !device)
        return ErrorCode(ErrorCode::SUCCESS);
    {
        // The marker's scope closes before endScene, so the marker never spans the end of the
        // scene.
        D3DPerfScopedEvent marker("AntTweakBar"_s);
        // Leave instanced drawing: both streams unbound.
        device->setStream(0, nullptr, 0, 0);
        device->setStream(1, nullptr, 0, 0);
        if (showAntTweakBar) {
            // The bars go over the finished picture.
            useRenderTargets("screen"_s);
            useDepthTarget("screen"_s);
            device->bindTargets();
            TwDraw();
        }
    }
    return dx(device->endScene());
}

// The second argument is ignored. Without a camera or its viewer, the point comes back unchanged.
Vec4 GraphicsSystem2::unprojectPointFromLastFrame(const Vec4& screenPoint, bool) {
    const Entity* camera = lastFrameCamera.lookup().get();
    ViewerComponent* viewer = camera ? camera->getComponentAs<ViewerComponent>("viewer"_s).lookup().get() : nullptr;
    if (!viewer)
        return screenPoint;
    // The window's extent in the same normalised units as the mouse
    // messages, as the frame's projection was built with.
    float width = 1.0f, height = 1.0f;
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>()) {
        const float n = window->getNormalizationFactor();
        // Example: a window 1280x720 with factor 640 gives 2.0 by 1.125. A bad factor or size
        // leaves 1 by 1.
        if (n > 0.0f && window->getWidth() > 0 && window->getHeight() > 0) {
            width = float(window->getWidth()) / n;
            height = float(window->getHeight()) / n;
        }
    }
    return viewer->unProject(Vec4(screenPoint.x, screenPoint.y, screenPoint.z, 1.0f), width, height, true);
}

ErrorCode GraphicsSystem2::present() {
    if (deviceIsLost || !device)
        return ErrorCode(ErrorCode::SUCCESS);
    // Taken before present, while the back buffer still holds the finished frame.
    takeScreenshotIfAsked();
    const gfx::Code hr = device->present();
    // A lost device is not reported as an error. The next beginFrame tries to reset it.
    if (hr == gfx::kDeviceLost) {
        lostDevice();
        return ErrorCode(ErrorCode::SUCCESS);
    }
    return dx(hr);
}

void GraphicsSystem2::takeScreenshotIfAsked() {
    screenshot.takeIfAsked(device.get());
}

bool GraphicsSystem2::writeScreenshot(const std::string& path) {
    return FrameScreenshot::write(device.get(), path);
}

void GraphicsSystem2::uploadShader(Handle<ShaderAsset>) {}

// ---- render targets ----------------------------------------------------------------

ErrorCode GraphicsSystem2::registerRenderTarget(String name, int logSizeDivisor, gfx::Format format,
                                                bool buildMipChain) {
    // Targets are sized from the present parameters, so they follow the window size, or the
    // fallback size.
    const gfx::PresentDesc size = getPresentParams();
    return renderTargetTable.registerRenderTarget(device.get(), size.width, size.height, name, logSizeDivisor, format,
                                                  buildMipChain);
}

ErrorCode GraphicsSystem2::registerDepthTarget(String name, int logSizeDivisor, gfx::Format format) {
    const gfx::PresentDesc size = getPresentParams();
    return renderTargetTable.registerDepthTarget(device.get(), size.width, size.height, name, logSizeDivisor, format);
}

void GraphicsSystem2::createRenderTargets() {
    const gfx::PresentDesc size = getPresentParams();
    renderTargetTable.createDefaultTargets(device.get(), size.width, size.height);
}

void GraphicsSystem2::destroyRenderTargets() {
    renderTargetTable.destroy(device.get());
}

ErrorReturn<gfx::Surface*> GraphicsSystem2::getSingleRenderTargetSurface(String name, int mipLevel) {
    return renderTargetTable.getSingleRenderTargetSurface(device.get(), name, mipLevel);
}

ErrorCode GraphicsSystem2::useRenderTargetAndMipLevel(int targetID, String name, int mipLevel) {
    return renderTargetTable.useRenderTargetAndMipLevel(device.get(), targetID, name, mipLevel);
}

ErrorCode GraphicsSystem2::useRenderTargets(String name1, String name2, String name3, String name4) {
    const String names[4] = {name1, name2, name3, name4};
    return renderTargetTable.useRenderTargets(device.get(), names);
}

ErrorReturn<gfx::Surface*> GraphicsSystem2::getSingleDepthTargetSurface(String name) {
    return renderTargetTable.getSingleDepthTargetSurface(name);
}

ErrorCode GraphicsSystem2::useDepthTarget(String name) {
    return renderTargetTable.useDepthTarget(device.get(), name);
}

ErrorReturn<gfx::Texture*> GraphicsSystem2::getRenderTargetTexture(String name) {
    return renderTargetTable.getRenderTargetTexture(name);
}

// ---- vertex types --------------------------------------------------------------------

void GraphicsSystem2::initDefaultVertexTypes() {
    vertexLayouts.addDefaultVertexTypes();
}

void GraphicsSystem2::addVertexType(const VertexDescription& desc) {
    vertexLayouts.addVertexType(desc);
}

const VertexDescription& GraphicsSystem2::getVertexDescription(MeshVertexType vertexType) const {
    return vertexLayouts.getVertexDescription(vertexType);
}

void GraphicsSystem2::addVertexElements(MeshVertexType vertexType, int streamID, std::vector<gfx::Attrib>& elements,
                                        int& nextTexCoordID) const {
    vertexLayouts.addVertexElements(vertexType, streamID, elements, nextTexCoordID);
}

gfx::Layout* GraphicsSystem2::getVertexDeclaration(MeshVertexType vertexType, MeshVertexType instanceType) {
    return vertexLayouts.getLayout(device.get(), vertexType, instanceType);
}

size_t GraphicsSystem2::getVertexDeclarationSize(MeshVertexType vertexType, MeshVertexType instanceType) {
    // The number of layout elements for the pair, without making a device layout.
    return vertexLayouts.layoutElements(vertexType, instanceType).size();
}

gfx::Prim GraphicsSystem2::getPrimType(const MeshData& mesh) const {
    return VertexLayoutCache::primitiveOf(mesh.meshHeader);
}

// ---- meshes and textures ---------------------------------------------------------------

void GraphicsSystem2::uploadMesh(Handle<MeshAsset> asset) {
    deviceAssets.uploadMesh(device.get(), asset);
}

ErrorReturn<GraphicsSystem2::MeshData> GraphicsSystem2::getMeshData(Handle<MeshAsset> mesh) {
    return deviceAssets.getMeshData(mesh);
}

void GraphicsSystem2::uploadTexture(Handle<TextureAsset> asset) {
    deviceAssets.uploadTexture(device.get(), asset);
}

ErrorReturn<gfx::Texture*> GraphicsSystem2::getTexturePtr(const Handle<TextureAsset>& value) {
    return deviceAssets.getTexturePtr(value);
}

void GraphicsSystem2::forgetMesh(Handle<MeshAsset> asset) {
    deviceAssets.forgetMesh(device.get(), asset);
}

void GraphicsSystem2::forgetTexture(Handle<TextureAsset> asset) {
    deviceAssets.forgetTexture(device.get(), asset);
}

Handle<MeshAsset> GraphicsSystem2::getFullScreenQuad() {
    // The quad is made on first request through the asset system, then filled by
    // updateFullScreenQuad.
    if (!fullScreenQuad.lookup()) {
        if (AssetSystem* assets = getSystemDeref<AssetSystem>())
            fullScreenQuad = checked_handle_cast<DynamicMeshAsset>(assets->startLoad(
                ReflectorPtr(DynamicMeshAssetLoader::staticType), AssetSystem::dynamicAssetName(), ReflectorPtr(), 0));
        // Without an asset system the quad stays null and updateFullScreenQuad returns at once.
        updateFullScreenQuad();
    }
    return unchecked_handle_cast<MeshAsset>(fullScreenQuad);
}

Handle<SceneGraph> GraphicsSystem2::getNewSceneGraph() {
    return construct<SceneGraph>(graphicsAllocationCategory);
}

gfx::Texture* GraphicsSystem2::getFallbackTexture() {
    return deviceAssets.getFallbackTexture(device.get());
}

void GraphicsSystem2::updateFullScreenQuad() {
    DynamicMeshAsset* quad = fullScreenQuad.lookup().get();
    if (!quad)
        return;
    float ox = 0, oy = 0;
    if (WindowSystem2* window = windowSystem()) {
        // Half a pixel, converted to normalised window units, by which every corner below is
        // shifted.
        const WindowCoordinate offset = window->convertWindowCoordinate(
            WindowCoordinate(0.5f, -0.5f, WCS_PIXEL, WCS_PIXEL), WCS_NORMALIZED_NOWRAP, WCS_NORMALIZED_NOWRAP);
        ox = offset.x;
        oy = offset.y;
    }
    MeshBuilder builder(MPT_TRIANGLES);
    builder.setVertexPositions(
        {{-1 - ox, 1 - oy, 0}, {1 - ox, 1 - oy, 0}, {1 - ox, -1 - oy, 0}, {-1 - ox, -1 - oy, 0}});
    builder.setNormals(MeshBuilder::Vec3Vec(4, MeshVector3(0, 0, -1)));
    builder.setUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Two triangles, 0-1-2 and 0-2-3, over the corners top-left, top-right, bottom-right and
    // bottom-left.
    builder.setConsolidatedIndices({0, 1, 2, 0, 2, 3});
    quad->setMeshData(builder);
    // A quad whose data cannot be set ends the process.
    if (!quad->getStatus().succeeded())
        critical(quad->getStatus().getLongErrorString());
}

// ---- instances and batches ---------------------------------------------------------------

ErrorReturn<void*> GraphicsSystem2::lockInstanceBuffer(MeshVertexType instanceType, int instanceCount) {
    if (instanceType == MVT_NONE) {
        KV_VERIFY(false, "lockInstanceBuffer called with MVT_NONE.");
        return ErrorReturn<void*>(ErrorCode::OUT_OF_BOUNDS);
    }
    if (!device || instanceCount <= 0)
        return ErrorReturn<void*>(ErrorCode(ErrorCode::DX_ERROR, gfx::kInvalidCall));
    // Example: a 64-byte instance vertex times 100 instances locks 6400 bytes.
    const unsigned bytes = unsigned(getVertexDescription(instanceType).vertexSize) * unsigned(instanceCount);
    return instanceRing.lock(device.get(), bytes);
}

void GraphicsSystem2::unlockInstanceBuffer() {
    instanceRing.unlock(device.get());
}

void GraphicsSystem2::releaseInstanceBuffer() {
    instanceRing.release(device.get());
}

ErrorCode GraphicsSystem2::renderBatch(const BatchRenderParams& renderParams, const String& shaderSet, unsigned pass,
                                       MeshVertexType instanceType, int instanceCount) {
    const ErrorReturn<MeshData> mesh = getMeshData(renderParams.mesh);
    auto shader = renderParams.shaders.find(shaderSet);
    // An unknown shader set is checked first and returned as UNKNOWN_KEY, even when the mesh is
    // also missing.
    if (shader == renderParams.shaders.end())
        return ErrorCode(ErrorCode::UNKNOWN_KEY);
    // A mesh not yet uploaded trips a verify but is reported as success, so the batch is just
    // skipped.
    if (!mesh.code.succeeded()) {
        KV_VERIFY(false, "Mesh not yet available");
        return ErrorCode(ErrorCode::SUCCESS);
    }
    const MeshChunkHeader& h = mesh.value.meshHeader;
    if (h.vertCount == 0 || !device)
        return ErrorCode(ErrorCode::SUCCESS);
    const String& effect = shader->second.effect;
    shaders.BeginPass(effect, pass);
    const bool instanced = instanceType != MVT_NONE;
    const MeshVertexType meshType = static_cast<MeshVertexType>(h.vertexType);
    gfx::Code hr = device->setLayout(getVertexDeclaration(meshType, instanced ? instanceType : MVT_NONE));
    if (!gfx::failed(hr))
        hr = device->setStream(0, mesh.value.vertices, 0, getVertexDescription(MVT_DEFAULT).vertexSize);
    if (!gfx::failed(hr))
        hr = instanced ? device->setStream(1, instanceRing.buffer(), instanceRing.currentStart(),
                                           getVertexDescription(instanceType).vertexSize)
                       : device->setStream(1, nullptr, 0, 0);
    // A non-instanced draw counts as one instance, and a negative instance count becomes 0.
    const int instances = instanced ? std::max(instanceCount, 0) : 1;
    if (!gfx::failed(hr)) {
        const gfx::Prim prim = getPrimType(mesh.value);
        // Without indices the primitives are drawn straight from the vertex stream.
        if (h.indexCount == 0) {
            hr = device->draw(prim, 0, h.primCount, instances);
        } else {
            hr = device->setIndices(mesh.value.indices);
            if (!gfx::failed(hr))
                hr = device->drawIndexed(prim, int(h.vertCount), h.primCount, instances);
        }
    }
    // EndPass always follows BeginPass, even after a failed step.
    shaders.EndPass(effect);
    if (gfx::failed(hr)) {
        const ErrorCode ec(ErrorCode::DX_ERROR, hr);
        KV_WARN(ec.getLongErrorString().toCString());
        return ec;
    }
    return ErrorCode(ErrorCode::SUCCESS);
}
