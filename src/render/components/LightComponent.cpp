#include "render/components/LightComponent.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/io/AssetSystem.h"
#include "core/level/IFollowerOffset.h"
#include "core/level/TransformComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "physics/shapes/BoundingVolume.h"
#include "platform/gl/GfxDevice.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/Variant.h"
#include "render/device/D3DPerfScopedEvent.h"
#include "render/device/TextureAsset.h"
#include "render/model/MeshAsset.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/SceneGraph.h"
#include "render/scene/ViewerComponent.h"

#include <algorithm>
#include <cmath>

namespace {

// One request of the asset system with the loader class named `loader`; the
// invalid handle, with an error in the log, when there is no such loader.
Handle<Asset> requestAsset(const char* loader, const String& name) {
    AssetSystem* assets = getSystemDeref<AssetSystem>();
    ReflectorPtr type = Reflection().getType(String::fromStaticCString(loader));
    KV_CHECK_LOG(assets && type, Logger_::I_ERROR, Handle<Asset>(), "Light: cannot request \"%s\": no %s.", name,
                 loader);
    return assets->startLoad(type, name, ReflectorPtr(), 0);
}

// The window's size in pixels, which is the shadow map's.
void windowPixels(int& w, int& h) {
    w = h = 1;
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>()) {
        w = window->getWidth();
        h = window->getHeight();
    }
}

// The rectangle of the shadow map (x0, y0, x1, y1 in pixels, top-left
// origin) that a spot light's drawing can read, seen through `projection`:
// "lights.fx" gives no light outside the outer cone whenever the falloff's
// power is above 0 (the cone factor is 0 there), so texels beyond the square
// about the cone's section never change a pixel. False when any texel may
// count: a sphere light (its technique reads no shadow map, yet the map is
// still made whole), a falloff of 0 (0 to the power 0), a cone of a right
// angle or more, a parallel projection.
bool shadowReadRect(bool isSpot, float outerAngle, float falloff, bool perspective, const Matrix4& projection,
                    int pixelsW, int pixelsH, int rect[4]) {
    if (!isSpot || !(falloff > 0.0f) || !(outerAngle > 0.0f) || !(outerAngle < 1.5f) || !perspective)
        return false;
    const float t = std::tan(outerAngle);
    float x0 = float(pixelsW), y0 = float(pixelsH), x1 = 0.0f, y1 = 0.0f;
    for (const float sx : {-t, t})
        for (const float sy : {-t, t}) {
            // Row vector (sx, sy, 1, 1) times the projection, as the effects
            // take it.
            const float v[4] = {sx, sy, 1.0f, 1.0f};
            float c[4];
            for (int j = 0; j < 4; ++j)
                c[j] = v[0] * projection[0][j] + v[1] * projection[1][j] + v[2] * projection[2][j] +
                       v[3] * projection[3][j];
            if (!(c[3] > 0.0f))
                return false;
            const float px = (c[0] / c[3] * 0.5f + 0.5f) * float(pixelsW);
            const float py = (0.5f - c[1] / c[3] * 0.5f) * float(pixelsH);
            x0 = std::min(x0, px);
            x1 = std::max(x1, px);
            y0 = std::min(y0, py);
            y1 = std::max(y1, py);
        }
    // A texel of margin on every side for the rounding of both the
    // rasteriser and the look-up.
    rect[0] = std::clamp(int(std::floor(x0)) - 1, 0, pixelsW);
    rect[1] = std::clamp(int(std::floor(y0)) - 1, 0, pixelsH);
    rect[2] = std::clamp(int(std::ceil(x1)) + 1, 0, pixelsW);
    rect[3] = std::clamp(int(std::ceil(y1)) + 1, 0, pixelsH);
    return true;
}

}  // namespace

LightComponent::LightComponent()
    : isSpot(true),
      isAmbient(false),
      diffuseColor(0.9f, 0.9f, 0.81f, 0.0f),
      specularColor(0.2f, 0.2f, 0.18f, 0.0f),
      spotInnerAngle(0.17453293f),
      spotOuterAngle(0.5235988f),
      spotFalloff(10.0f),
      lightFalloffBegin(0.0f),
      lightFalloffEnd(17.0f) {
    setCastShadows(false);
}

LightComponent::~LightComponent() = default;

String LightComponent::getMeshName() const {
    return isSpot ? "lightCone"_s : "unitsphere"_s;
}

String LightComponent::getTechniqueName() const {
    if (!isSpot)
        return "SphereLight"_s;
    return getCastShadows() ? "SpotShadowsLight"_s : "SpotLight"_s;
}

void LightComponent::setSpotOuterAngle(float val) {
    spotOuterAngle = val;
    updatePartitioningDummy();
}

void LightComponent::setLightFalloffEnd(float val) {
    lightFalloffEnd = val;
    updatePartitioningDummy();
}

void LightComponent::setIsSpot(bool val) {
    isSpot = val;
    // Before the load step there is no mesh yet; the load step picks it.
    if (mesh.lookup())
        mesh = checked_handle_cast<MeshAsset>(requestAsset("MeshAssetLoader", getMeshName()));
    updatePartitioningDummy();
}

void LightComponent::setTexture(String& val) {
    requestedTextureName = val;
    texture = checked_handle_cast<TextureAsset>(requestAsset("TextureAssetLoader", val));
}

void LightComponent::updatePartitioningDummy() const {
    Object* bvObject = getDescendantByPath("../.partitioningDummy/boundingVolume"_s).lookup().get();
    Object* followerObject = getDescendantByPath("../.partitioningDummy/parentFollower"_s).lookup().get();
    if (!bvObject || !followerObject)
        return;
    BoundingVolume* bv = dynamic_cast<BoundingVolume*>(bvObject);
    IFollowerOffset* follower = dynamic_cast<IFollowerOffset*>(followerObject);

    const float r = lightFalloffEnd;
    Vec4 hitBox, offset, scale;
    if (!isSpot) {
        hitBox = Vec4(2 * r, 2 * r, 2 * r, 0);
        offset = Vec4(0, 0, 0, 0);
        scale = Vec4(1.1f * r, 1.1f * r, 1.1f * r, 0);
    } else {
        const float c = std::tan(spotOuterAngle) * r;  // radius of the cone's base
        hitBox = Vec4(2 * c, 2 * c, r, 0);
        offset = Vec4(0, 0, 0.5f * r, 0);
        scale = Vec4(c, c, r, 0);
    }
    if (bv && follower) {
        bv->setHitBox(hitBox);
        follower->setPositionOffset(offset);
    } else {
        KV_LOG(Logger_::I_ERROR, formatText("Light %s: its partitioning dummy could not be sized.", toString()));
    }
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
        t->setScale(scale);
}

void LightComponent::onLoadComplete() {
    GraphicsComponent2::onLoadComplete();
    mesh = checked_handle_cast<MeshAsset>(requestAsset("MeshAssetLoader", getMeshName()));
    if (!textureName.empty()) {
        requestedTextureName = textureName;
        texture = checked_handle_cast<TextureAsset>(requestAsset("TextureAssetLoader", textureName));
    }
    // The pattern builds the dummy under the light's entity; the light finds
    // it again by its path, so the handle is not kept.
    loadFromPatternHook("objects.GameObjects"_s, "LightPartitioningDummy"_s, getParent(), ".partitioningDummy"_s);
    updatePartitioningDummy();
}

Matrix4 LightComponent::getWorldToLightView() const {
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    if (!t)
        return Matrix4();
    return t->getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE | TransformComponent::INVERT |
                                      TransformComponent::OMIT_SCALE);
}

Matrix4 LightComponent::getLightProjection() {
    ViewerComponent* viewer = getSiblingAs<ViewerComponent>("viewer"_s).lookup().get();
    if (!viewer)
        return Matrix4();
    viewer->setVerticalFieldOfViewAngle(2.0f * spotOuterAngle);
    const WindowCoordinate extent = normalizedWindowExtent();
    return viewer->getProjectionMatrix(extent.x, extent.y);
}

GraphicsSystem2::BatchRenderParams LightComponent::makeBatchParams(const Handle<Entity>& camera) {
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    KV_CRITICAL_ASSERT(t, "LightComponent had no transform sibling");
    const Matrix4 w = t->getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE);
    Matrix4 v;
    if (Entity* cam = camera.lookup().get())
        if (TransformComponent* ct = cam->getComponentAs<TransformComponent>("transform"_s).lookup().get())
            v = ct->getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE | TransformComponent::INVERT |
                                            TransformComponent::OMIT_SCALE);
    const Vec4 pos = v * t->getPosition();
    Vec4 dir = v * (w * Vec4(0, 0, -1, 0));
    dir.normalize();
    const Matrix4 projection = getLightProjection();

    GraphicsSystem2::BatchRenderParams bp;
    bp.mesh = mesh;
    bp.shaders["Default"_s] = GraphicsSystem2::ShaderID("lights.fx"_s, getTechniqueName());
    GraphicsSystem2::ShaderConstantList& c = bp.shaderConstants;
    c["modelToWorld"_s] = w.transpose();
    c["spotInnerAngleCos"_s] = std::cos(spotInnerAngle);
    c["spotOuterAngleCos"_s] = std::cos(spotOuterAngle);
    c["lightDiffuseColor"_s] = diffuseColor;
    c["lightSpecularColor"_s] = specularColor;
    c["spotFalloff"_s] = spotFalloff;
    c["lightFalloffBegin"_s] = lightFalloffBegin;
    c["lightFalloffEnd"_s] = lightFalloffEnd;
    c["lightPosition_ViewSpace"_s] = pos;
    c["spotDirection_ViewSpace"_s] = dir;
    c["worldToLightView"_s] = getWorldToLightView().transpose();
    c["lightViewToLightProjection"_s] = projection;
    return bp;
}

GraphicsSystem2::BatchRenderParams LightComponent::batchGetParams() {
    Handle<Entity> camera;
    if (GraphicsManager2* m = checked_handle_cast<GraphicsManager2>(getManager()).lookup().get())
        camera = m->getCurrentCamera();
    return makeBatchParams(camera);
}

GraphicsSystem2::SceneRenderParams LightComponent::makeShadowParams() {
    GraphicsSystem2::SceneRenderParams params;
    params.viewer = checked_handle_cast<Entity>(getParent());
    params.renderTargetBindings.emplace_back("ShadowMap"_s, SceneGraph::targetBinding());
    params.depthTarget = "ShadowMap"_s;
    params.shaderConstants["worldToLightView"_s] = getWorldToLightView().transpose();
    params.shaderConstants["lightViewToLightProjection"_s] = getLightProjection();
    params.shaderSet = "Shadow"_s;
    params.layer = SceneGraph::WORLD;
    params.clearTargets = true;
    params.clearDepth = true;
    return params;
}

ErrorCode LightComponent::batchPreRender() {
    if (!getCastShadows())
        return ErrorCode(ErrorCode::SUCCESS);
    D3DPerfScopedEvent marker("Shadow Map Generation"_s);
    SceneGraph* scene = sceneGraph();
    if (!scene)
        return ErrorCode(ErrorCode::SUCCESS);
    GraphicsSystem2::SceneRenderParams params = makeShadowParams();
    // The light reads only part of the map back: the map is cleared whole
    // (no occluder elsewhere) but drawn only there. The rectangle goes when
    // the map is done, whatever happens.
    struct Clip {
        gfx::Device* device = nullptr;
        ~Clip() {
            if (device)
                device->clearClipRect();
        }
    } clip;
    GraphicsSystem2* graphics = GraphicsSystem2::current();
    ViewerComponent* viewer = getSiblingAs<ViewerComponent>("viewer"_s).lookup().get();
    int pixelsW, pixelsH, rect[4];
    windowPixels(pixelsW, pixelsH);
    if (graphics && graphics->getDevice() && viewer &&
        shadowReadRect(isSpot, spotOuterAngle, spotFalloff, viewer->getProjectionType() == ViewerComponent::PERSPECTIVE,
                       getLightProjection(), pixelsW, pixelsH, rect)) {
        clip.device = graphics->getDevice();
        clip.device->setClipRect(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
    }
    ErrorCode code = scene->render(params);
    if (!code.succeeded())
        return code;
    params.layer = SceneGraph::WORLD_UNCONDITIONAL;
    params.clearTargets = false;
    params.clearDepth = false;
    return scene->render(params);
}

void LightComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    if (!config || !config->getDebugDrawLightVolumes())
        return;
    Handle<TransformComponent> t = getSiblingAs<TransformComponent>("transform"_s);
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!t.lookup() || !collector)
        return;

    const float r = lightFalloffEnd;
    const float ri = r / std::cos(spotInnerAngle) * std::sin(spotInnerAngle);
    const float ro = r / std::cos(spotOuterAngle) * std::sin(spotOuterAngle);
    const Vec4 inner(0.4f, 0.4f, 1, 1), outer(0.2f, 0.2f, 1, 1);
    const Vec4 apex(0, 0, 0, 1);
    const float pi = 3.14159265358979f;
    auto I = [&](float x) { return Vec4(std::sin(x) * ri, std::cos(x) * ri, r, 1); };
    auto O = [&](float x) { return Vec4(std::sin(x) * ro, std::cos(x) * ro, r, 1); };
    // Eight spokes 40 degrees apart; the rim closes from the last spoke back
    // to the first.
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 2 * pi / 9;
        const float b = static_cast<float>((k + 1) % 8) * 2 * pi / 9;
        const uint32_t flags = TransformComponent::OMIT_SCALE;
        collector->addLine3D(LS_LINE, apex, I(a), inner, t, flags);
        collector->addLine3D(LS_LINE, apex, O(a), outer, t, flags);
        collector->addLine3D(LS_LINE, I(b), I(a), inner, t, flags);
        collector->addLine3D(LS_LINE, O(b), O(a), outer, t, flags);
    }
}
