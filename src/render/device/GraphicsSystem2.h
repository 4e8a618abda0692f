#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/level/Entity.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/system/System.h"
#include "platform/gl/GfxTypes.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/device/DeviceAssetCache.h"
#include "render/device/FrameScreenshot.h"
#include "render/device/InstanceRing.h"
#include "render/device/RenderTargetTable.h"
#include "render/device/VertexLayoutCache.h"
#include "render/effects/ShaderBank.h"
#include "render/model/MeshFormat.h"
#include "render/model/VertexDescription.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace gfx {
class Device;
}
class MeshAsset;
class DynamicMeshAsset;
class TextureAsset;
class ShaderAsset;
class SceneGraph;

// The one graphics device of the program and the frame around every level's
// drawing: it creates the device (on the game window, or offscreen when the
// video driver has no display), loads the effects "ff.fx", "lights.fx" and
// "test.fx", keeps the named render targets (RenderTargetTable), the device
// copies of every mesh and texture asset (DeviceAssetCache), the vertex
// layouts (VertexLayoutCache) and the instance buffer (InstanceRing), and
// runs three updaters per frame: beginFrame (1000001), endFrame (90000000)
// and present (91000000), also while the level is stopped.
//
// A lost device (present reports it) releases the render targets and the
// instance buffer; frames are skipped until the device can be reset, which
// builds the targets again at the window's current size. A window size
// change resets the device as well.
class GraphicsSystem2 : public System {
    ENABLE_REFLECTOR_AND_DC(GraphicsSystem2)
public:
    // ---- render targets (kept by RenderTargetTable)
    typedef RenderTargetTable::RenderTarget RenderTarget;
    typedef RenderTargetTable::DepthTarget DepthTarget;
    enum RenderTargetBindMode : int32_t {
        AS_TARGET = 0,
        AS_TEXTURE = 1,
        AS_UNBOUND = 2,
    };
    typedef RenderTargetTable::RenderTargetMap RenderTargetMap;
    typedef RenderTargetTable::DepthTargetMap DepthTargetMap;

    // ---- meshes, effects, batches
    typedef DeviceAssetCache::MeshData MeshData;
    struct ShaderID {
        ShaderID() = default;
        ShaderID(const String& effect_, const String& technique_) : effect(effect_), technique(technique_) {}
        String effect;
        String technique;
    };
    typedef std::map<String, ShaderID> ShaderMap;
    typedef std::variant<float, Vec4, Matrix4, std::vector<uint32_t>, std::vector<Vec4>, std::vector<Matrix4>,
                         std::vector<int32_t>, Handle<TextureAsset>>
        ShaderConstantValue;
    typedef std::map<String, ShaderConstantValue> ShaderConstantList;
    // What a component's batch step hands to the batch drawing.
    struct BatchRenderParams {
        MeshVertexType instanceType = MVT_NONE;
        Handle<MeshAsset> mesh;
        ShaderMap shaders;  // shader-set name -> effect and technique
        ShaderConstantList shaderConstants;
    };

    // One render call of a scene graph (defined beside SceneGraph, whose
    // layer it names).
    struct SceneRenderParams;
    // (render target name, binding): "<target>" binds the target as the
    // next colour target; any other text makes its texture readable under
    // that text followed by "_texture".
    typedef std::vector<std::pair<String, String>> RenderTargetBindingMap;

    typedef VertexLayoutCache::VertexDescriptionMap VertexDescriptionMap;
    typedef VertexLayoutCache::LayoutMap D3DVertexDeclarationMap;
    typedef DeviceAssetCache::TextureMap TextureCache;
    typedef DeviceAssetCache::MeshMap MeshCache;

    // ---- system
    void systemStartup() override;
    void systemShutdown() override;
    // WindowSystem2, GraphicsAdapterSystem.
    DependencyList systemDependencies() override;
    UpdaterSet getUpdaters() override;

    // ---- device
    // A device that cannot be made ends the program (exit code 1) after
    // logging why; no message box when headless.
    void createDevice();
    gfx::PresentDesc getPresentParams() const;
    void onCreateOrReset();
    void lostDevice();
    void resetDevice();
    void releaseDevice();
    bool deviceIsReady() const { return !deviceIsLost; }

    ErrorCode beginFrame();
    ErrorCode endFrame();
    ErrorCode present();
    // Writes the back buffer to the PNG file named by KIVRA_SCREENSHOT at
    // the frame KIVRA_SCREENSHOT_FRAME (120 by default); nothing otherwise.
    void takeScreenshotIfAsked();
    //! \cond
    // Writes the back buffer as it stands (the last presented frame, between
    // frames) to a PNG file; false, logged, when there is no device or the
    // file cannot be written. Engine code only.
    bool writeScreenshot(const std::string& path);
    //! \endcond

    Handle<Entity> getLastFrameCamera() const { return lastFrameCamera; }
    void setLastFrameCamera(Handle<Entity> val) { lastFrameCamera = val; }
    // The world point under a point of the screen, through the view and
    // projection of the last drawn frame's camera: x and y in the mouse
    // messages' normalised window units (y up from the bottom edge), z the
    // depth from 0 (near plane) to 1 (far plane), w 1. Without a camera that
    // has a "viewer", the point itself. useSceneDepth changes nothing: the
    // depth is always the one given in screenPoint. (Called by name, the
    // member takes both arguments.)
    Vec4 unprojectPointFromLastFrame(const Vec4& screenPoint, bool useSceneDepth = false);
    bool getShowAntTweakBar() const { return showAntTweakBar; }
    void setShowAntTweakBar(bool val) { showAntTweakBar = val; }
    void uploadShader(Handle<ShaderAsset> asset);

    // ---- render targets
    ErrorCode registerRenderTarget(String name, int logSizeDivisor, gfx::Format format, bool buildMipChain = false);
    ErrorCode registerDepthTarget(String name, int logSizeDivisor, gfx::Format format);
    void createRenderTargets();
    void destroyRenderTargets();
    ErrorCode useRenderTargets(String name1, String name2 = String(), String name3 = String(), String name4 = String());
    ErrorCode useRenderTargetAndMipLevel(int targetID, String name, int mipLevel = 0);
    ErrorCode useDepthTarget(String name);
    ErrorReturn<gfx::Texture*> getRenderTargetTexture(String name);
    ErrorReturn<gfx::Surface*> getSingleRenderTargetSurface(String name, int mipLevel);
    ErrorReturn<gfx::Surface*> getSingleDepthTargetSurface(String name);

    // ---- vertex types, meshes, textures
    void initDefaultVertexTypes();
    void addVertexType(const VertexDescription& desc);
    const VertexDescription& getVertexDescription(MeshVertexType vertexType) const;
    // The attributes of one vertex type on one stream; texture coordinates
    // are numbered on from nextTexCoordID.
    void addVertexElements(MeshVertexType vertexType, int streamID, std::vector<gfx::Attrib>& elements,
                           int& nextTexCoordID) const;
    gfx::Layout* getVertexDeclaration(MeshVertexType vertexType, MeshVertexType instanceType);
    size_t getVertexDeclarationSize(MeshVertexType vertexType, MeshVertexType instanceType);
    gfx::Prim getPrimType(const MeshData& mesh) const;
    void uploadMesh(Handle<MeshAsset> asset);
    ErrorReturn<MeshData> getMeshData(Handle<MeshAsset> mesh);
    void uploadTexture(Handle<TextureAsset> asset);
    ErrorReturn<gfx::Texture*> getTexturePtr(const Handle<TextureAsset>& value);
    // The device copies of an asset that is going away.
    void forgetMesh(Handle<MeshAsset> asset);
    void forgetTexture(Handle<TextureAsset> asset);
    Handle<MeshAsset> getFullScreenQuad();
    // A new, empty scene graph for a level (its graphics manager owns it).
    Handle<SceneGraph> getNewSceneGraph();
    // The texture drawn in place of one that is not available (a 1 x 1
    // texel of mid grey); made on first use, released with the device.
    gfx::Texture* getFallbackTexture();
    void updateFullScreenQuad();

    // ---- instances and batches
    ErrorReturn<void*> lockInstanceBuffer(MeshVertexType instanceType, int instanceCount);
    void unlockInstanceBuffer();
    void releaseInstanceBuffer();
    ErrorCode renderBatch(const BatchRenderParams& renderParams, const String& shaderSet, unsigned pass,
                          MeshVertexType instanceType, int instanceCount);

    // ---- for the renderer's own parts and tests
    gfx::Device* getDevice() const { return device.get(); }
    ShaderBank& getShaderBank() { return shaders; }
    const RenderTargetMap& getRenderTargets() const { return renderTargetTable.renderTargets(); }
    const DepthTargetMap& getDepthTargets() const { return renderTargetTable.depthTargets(); }
    unsigned getInstanceBufferSize() const { return instanceRing.size(); }
    unsigned getCurrentInstanceStart() const { return instanceRing.currentStart(); }
    // The running system, for markers; null when there is none.
    static GraphicsSystem2* current();

private:
    GraphicsSystem2();
    ~GraphicsSystem2() override;

    RenderTargetTable renderTargetTable;
    std::unique_ptr<gfx::Device> device;
    DeviceAssetCache deviceAssets;
    Handle<Entity> lastFrameCamera;
    Handle<DynamicMeshAsset> fullScreenQuad;
    FrameScreenshot screenshot;
    ShaderBank shaders;
    bool deviceIsLost;
    bool showAntTweakBar;
    VertexLayoutCache vertexLayouts;
    InstanceRing instanceRing;
};
