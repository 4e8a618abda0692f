#pragma once

#include "core/base/ErrorCode.h"
#include "core/level/AbstractManager.h"
#include "core/level/Entity.h"
#include "core/math/Vector.h"
#include "core/memory/Allocators.h"
#include "core/object/Handle.h"
#include "physics/bodies/IScreenFade.h"
#include "reflection/runtime/EnableReflector.h"

#include <vector>

class SceneGraph;
struct ReportSite;

// The renderer's manager of one level (key "graphics2"): every drawn
// component of the level belongs to it. It runs after every other manager of
// the level, between the renderer system's beginFrame and endFrame, also
// while the level is stopped. It owns the level's scene graph, a stack of
// camera entities (the last is the current camera) and the screen camera
// ("ScreenViewer" under the level, made by the game's scripts), and draws the
// deferred frame as six passes in this order:
//   generateGBuffer   WORLD_UNCONDITIONAL, WORLD, then DECAL into the G-buffer
//                     ("GBuffer1".."GBuffer3", depth "GBuffer")
//   drawLights        LIGHT into "LBuffer", reading the G-buffer and the
//                     shadow map
//   postProcessWorld  the full-screen combine of albedo, light and ambient
//                     into the back buffer ("CombineTest" of test.fx); when
//                     the G-buffer pass drew nothing, the same picture (the
//                     dissolve colour) by a clear
//   drawWorldDebug    WORLD_DEBUG into the back buffer, G-buffer depth
//   drawScreen        SCREEN, seen by the screen camera
//   drawScreenDebug   SCREEN_DEBUG, seen by the screen camera
// Without a camera on the stack the four world passes draw nothing. A pass
// that fails ends the frame's drawing (reported once); a lost device puts the
// renderer in its lost state.
//
// The level runs the frame in two halves, the world passes (doWorldFrame)
// and, at a later priority, the screen passes (doScreenFrame): a level
// running below another one (the level being edited in the editor) draws
// its world into the back buffer in between, and the upper level's screen
// texts and pictures must still end up on top of it. doFrame runs both
// halves at once.
//
// The components enter the level's scene at their own load completion, so
// adding, removing and destroying components do nothing here.
class GraphicsManager2 : public AbstractManager, public IScreenFade {
    ENABLE_REFLECTOR_AND_DC(GraphicsManager2)
public:
    void doFrame() override;
    // The four world passes; false when one failed or nothing could be drawn.
    bool doWorldFrame();
    // The two screen passes; nothing when this frame's world passes failed.
    void doScreenFrame();
    // Takes the scene's ambient light level from the global configuration,
    // makes the scene graph and has the scripts make the screen camera
    // (objects.GameObjects.ScreenViewer).
    void onAddToCoordinator() override;
    // Through the class record, with the default allocator, counted under
    // graphicsAllocationCategory.
    Handle<AbstractComponent> constructComponent(const ReflectorPtr& type) override;
    // These three are empty: the components enter the scene themselves (above).
    void addComponentToManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    void removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    void destroyComponent(Handle<AbstractComponent> component) override;

    Handle<SceneGraph> getSceneGraph() const { return sceneGraph; }

    // The last camera of the stack; the invalid handle when there is none.
    Handle<Entity> getCurrentCamera() const;
    // Replaces the current camera (pushes it onto an empty stack).
    void setCurrentCamera(Handle<Entity> camera);
    // A camera pushed while the renderer knows no last frame's camera
    // becomes that camera at once.
    void pushCamera(Handle<Entity> camera);
    // The first camera is never popped.
    void popCamera();
    const std::vector<Handle<Entity>>& getCameraStack() const { return cameraStack; }
    Handle<Entity> getScreenViewer() const { return screenViewer; }

    // Ambient light level of the level's scene (0.2 until the manager is
    // added to a level).
    float getSceneAmbient() const { return sceneAmbient; }
    void setSceneAmbient(float val) { sceneAmbient = val; }
    // How far the picture is dissolved into dissolveColor: 0 not at all (after
    // construction), 1 entirely. The player's body fades levels in and the
    // player's death out through it.
    float getDissolveAmount() const override { return dissolveAmount; }
    void setDissolveAmount(float val) override { dissolveAmount = val; }
    // (0, 0, 0, 1) after construction.
    Vec4 getDissolveColor() const { return dissolveColor; }
    void setDissolveColor(Vec4 val) override { dissolveColor = val; }

    // The passes (see above); depthPrepass draws nothing and is not part of
    // the frame.
    ErrorCode depthPrepass();
    ErrorCode generateGBuffer();
    ErrorCode drawLights();
    ErrorCode postProcessWorld();
    ErrorCode drawWorldDebug();
    ErrorCode drawScreen();
    ErrorCode drawScreenDebug();

    // The combine step's "insanityAmount": 1 - sanity / 100 of the level's
    // player ("../Player/player"), 0 without one.
    float currentInsanity() const;
    // The level timer "master" in seconds.
    float currentTime() const;

protected:
    GraphicsManager2();
    ~GraphicsManager2() override;

private:
    // The screen camera, found again under the level when it is gone.
    Entity* resolveScreenViewer();
    ErrorCode drawScreenLayer(int32_t layer, const char* marker);
    // The combine's picture when the G-buffer holds nothing: a clear of the
    // back buffer.
    ErrorCode fillScreenWithoutWorld();
    typedef ErrorCode (GraphicsManager2::*Pass)();
    // Runs the passes in order up to the first failure, which is reported
    // (once while it repeats) at the site of the same index; false then.
    bool runPasses(const Pass* passes, size_t count, const ReportSite* failureSites);
    // The scene graph, made with this manager and living as long: a pass
    // that finds it gone cannot go on, and the process ends with a report
    // at that pass's site.
    SceneGraph& liveSceneGraph(const ReportSite& site) const;

    Handle<SceneGraph> sceneGraph;
    std::vector<Handle<Entity>> cameraStack;
    Handle<Entity> screenViewer;
    float sceneAmbient;
    float dissolveAmount;
    Vec4 dissolveColor;
    // The failure reported last (a failure is reported once, not every
    // frame it repeats).
    ErrorCode lastReported;
    // This frame's world passes failed: its screen passes are not run.
    bool worldFailed = false;
    // This frame's G-buffer pass drew something; without, the combine is a
    // clear (fillScreenWithoutWorld).
    bool gBufferDrawn = true;
};

// What graphics components cost, counted apart from other objects.
extern AllocationCategory graphicsAllocationCategory;
