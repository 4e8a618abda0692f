#pragma once

#include "core/level/AbstractManager.h"
#include "core/math/Vector.h"
#include "core/memory/Allocators.h"
#include "reflection/runtime/EnableReflector.h"

// The renderer's manager of one level (key "graphics2"): every drawn
// component of the level belongs to it. It runs after every other manager of
// the level, between the renderer system's beginFrame and endFrame, also
// while the level is stopped, and draws the level's frame. The components
// enter the level's scene at their own load completion, so adding, removing
// and destroying components do nothing here.
class GraphicsManager2 : public AbstractManager {
    ENABLE_REFLECTOR_AND_DC(GraphicsManager2)
public:
    // The level's frame; nothing is drawn yet.
    void doFrame() override;
    // Takes the scene's ambient light level from the global configuration.
    void onAddToCoordinator() override;
    // Through the class record, with the default allocator, counted under
    // graphicsAllocationCategory.
    Handle<AbstractComponent> constructComponent(const ReflectorPtr& type) override;
    // Nothing.
    void addComponentToManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    // Nothing.
    void removeComponentFromManager(Handle<AbstractComponent> component, Handle<Entity> entity) override;
    // Nothing.
    void destroyComponent(Handle<AbstractComponent> component) override;

    // Ambient light level of the level's scene (0.2 until the manager is
    // added to a level).
    float getSceneAmbient() const { return sceneAmbient; }
    void setSceneAmbient(float val) { sceneAmbient = val; }
    // How far the picture is dissolved into dissolveColor: 0 not at all (after
    // construction), 1 entirely. The player's body fades levels in and the
    // player's death out through it.
    float getDissolveAmount() const { return dissolveAmount; }
    void setDissolveAmount(float val) { dissolveAmount = val; }
    // (0, 0, 0, 1) after construction.
    Vec4 getDissolveColor() const { return dissolveColor; }
    void setDissolveColor(Vec4 val) { dissolveColor = val; }

protected:
    GraphicsManager2();
    ~GraphicsManager2() override;

private:
    float sceneAmbient;
    float dissolveAmount;
    Vec4 dissolveColor;
};

// What graphics components cost, counted apart from other objects.
extern AllocationCategory graphicsAllocationCategory;
