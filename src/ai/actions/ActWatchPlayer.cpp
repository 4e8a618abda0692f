#include "ai/actions/ActWatchPlayer.h"

#include "ai/actions/BTFunctions.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/AbstractComponent.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"

ActWatchPlayer::ActWatchPlayer() : watchRadius(3.0f) {}

ActWatchPlayer::~ActWatchPlayer() = default;

ActionStatus ActWatchPlayer::update(Seconds frameTime) {
    if (elapsedTime == 0.0) {
        elapsedTime += frameTime;
        hPlayerTransform = Handle<TransformComponent>();
        hTransform = Handle<TransformComponent>();
        hSteering = Handle<AbstractComponent>();
        hParentFollower = Handle<AbstractComponent>();
        if (Entity* entity = getEntity().lookup().get()) {
            if (Entity* player = bt_detail::playerOfLevel(*this).lookup().get())
                hPlayerTransform = player->getComponentAs<TransformComponent>("transform"_s);
            hTransform = entity->getComponentAs<TransformComponent>("transform"_s);
            hSteering = entity->getComponent("steering"_s);
            hParentFollower = entity->getComponent("parentFollower"_s);
        }
    }
    TransformComponent* playerTransform = hPlayerTransform.lookup().get();
    TransformComponent* transform = hTransform.lookup().get();
    AbstractComponent* steering = hSteering.lookup().get();
    if (!playerTransform || !transform || !steering)
        return AS_InvalidHandle;
    Vec4 direction = playerTransform->getPosition() - transform->getPosition();
    ReflectorPtr align = steering->getType()->getMember("updateAlignWithVector"_s);
    if (align)
        align->call(unchecked_handle_cast<Object>(hSteering), direction, frameTime);
    AbstractComponent* follower = hParentFollower.lookup().get();
    if (!follower)
        return AS_InvalidHandle;
    follower->setPropertyValue("orientationOffset"_s, Variant(transform->getOrientation()));
    return AS_InProgress;
}

void ActWatchPlayer::reset() {
    resetStatus();
}

Handle<Action> ActWatchPlayer::clone() {
    return unchecked_handle_cast<Action>(construct<ActWatchPlayer>(btAllocationCategory));
}

void ActWatchPlayer::calculateWatchRadius() {}

void ActWatchPlayer::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    const size_t n = watchRadiusVecs.size();
    IDebugDrawCollector* collector = n ? IDebugDrawCollector::resolve(dcc) : nullptr;
    if (!collector)
        return;
    // The outline closes: the last point joins the first.
    for (size_t i = 0; i < n; ++i) {
        Vec4 tail = watchRadiusVecs[i];
        tail.y = 0.01f;
        Vec4 vec = watchRadiusVecs[(i + 1) % n] - watchRadiusVecs[i];
        collector->addVector3D(LS_LINE, tail, vec, Vec4(0.75f, 0.25f, 0.0f, 1.0f));
    }
}
