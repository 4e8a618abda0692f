#include "render/scene/GraphicsManager2.h"

#include "core/level/AbstractComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"

AllocationCategory graphicsAllocationCategory;

GraphicsManager2::GraphicsManager2()
    : sceneAmbient(0.2f), dissolveAmount(0.0f), dissolveColor(0.0f, 0.0f, 0.0f, 1.0f) {}

GraphicsManager2::~GraphicsManager2() = default;

void GraphicsManager2::doFrame() {}

void GraphicsManager2::onAddToCoordinator() {
    if (GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>())
        sceneAmbient = config->getDefaultSceneAmbient();
}

Handle<AbstractComponent> GraphicsManager2::constructComponent(const ReflectorPtr& type) {
    return constructThroughRecord(type, graphicsAllocationCategory);
}

void GraphicsManager2::addComponentToManager(Handle<AbstractComponent>, Handle<Entity>) {}

void GraphicsManager2::removeComponentFromManager(Handle<AbstractComponent>, Handle<Entity>) {}

void GraphicsManager2::destroyComponent(Handle<AbstractComponent>) {}
