/*
 * Implements the functions that behaviour-tree leaves call with their entity, plus the shared
 * search for the level's player. Each function resolves the entity, then a named component (its
 * own or the player's), and answers from one query of that component: a velocity test, an
 * IPlayerState flag, or a flocking-target update. getFrameTimeSeconds reads the frame time of a
 * named level timer.
 */
#include "ai/actions/BTFunctions.h"

#include "ai/actions/IPlayerState.h"
#include "ai/steering/FlockingComponent.h"
#include "core/level/AbstractComponent.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Vector.h"
#include "core/time/TimeKeeper.h"
#include "physics/bodies/PhysicsComponent.h"

#include <cmath>

namespace ai_detail {

Handle<Entity> playerOfLevel(const Object& entity) {
    // The search goes upward from any object, so an action, a leaf and an entity below the same
    // level all find the same player.
    Coordinator* level = entity.getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return Handle<Entity>();
    return checked_handle_cast<Entity>(level->getDescendantByPath("Player"_s));
}

}  // namespace ai_detail

namespace {
// The answer of the player component under "player" of `entity`, as a
// condition; SC_InvalidHandle when there is none.
template <class Ask>
StatusCode playerCondition(const Entity& entity, Ask ask) {
    // The cast gives null both when there is no "player" component and when it is not an
    // IPlayerState; both cases answer SC_InvalidHandle.
    const IPlayerState* player = dynamic_cast<const IPlayerState*>(entity.getComponent("player"_s).lookup().get());
    if (!player)
        return SC_InvalidHandle;
    return ask(*player) ? SC_Success : SC_Failure;
}
}  // namespace

StatusCode IsObjectMoving(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    if (!entity)
        return SC_InvalidHandle;
    PhysicsComponent* body = entity->getComponentAs<PhysicsComponent>("physics"_s).lookup().get();
    if (!body)
        return SC_InvalidHandle;
    const Vec4 velocity = body->getVelocity();
    // Each axis is tested on its own, not the length of the vector: (0.008, 0, 0.008) fails even
    // though its length is about 0.011, while (-0.02, 9, 0) succeeds because fabs takes the
    // magnitude.
    if (std::fabs(velocity.x) > 0.01f || std::fabs(velocity.z) > 0.01f)
        return SC_Success;
    return SC_Failure;
}

StatusCode IsPlayerMoving(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    if (!entity)
        return SC_InvalidHandle;
    // This asks the entity's own component, whereas DoesPlayerHaveFlashlight asks the component of
    // the level's Player.
    return playerCondition(*entity, [](const IPlayerState& p) { return p.isMoving(); });
}

StatusCode DoesPlayerHaveFlashlight(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    if (!entity)
        return SC_InvalidHandle;
    Entity* player = ai_detail::playerOfLevel(*entity).lookup().get();
    if (!player)
        return SC_InvalidHandle;
    return playerCondition(*player, [](const IPlayerState& p) { return p.getFlashlightStatus(); });
}

ActionStatus PursuePlayer(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    // A null entity gives a null flock, so both cases end in the same AS_InvalidHandle return.
    FlockingComponent* flock =
        entity ? entity->getComponentAs<FlockingComponent>("flocking"_s).lookup().get() : nullptr;
    if (!flock)
        return AS_InvalidHandle;
    // Here entity is known to be non-null, because flock was found through it.
    Entity* player = ai_detail::playerOfLevel(*entity).lookup().get();
    TransformComponent* transform =
        player ? player->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
    PhysicsComponent* body = player ? player->getComponentAs<PhysicsComponent>("physics"_s).lookup().get() : nullptr;
    if (!transform || !body)
        return AS_InvalidHandle;
    flock->setFlockTarget(transform->getPosition(), body->getVelocity());
    return AS_InProgress;
}

ErrorReturn<Seconds> getFrameTimeSeconds(Handle<Coordinator> hCoord, String timer) {
    Coordinator* level = hCoord.lookup().get();
    // Both failures give a value of 0 seconds with BAD_HANDLE, so a caller that reads only the
    // value sees a zero-length frame.
    if (!level)
        return ErrorReturn<Seconds>(0.0, ErrorCode::BAD_HANDLE);
    TimeKeeper* keeper = level->getTimer(timer);
    if (!keeper)
        return ErrorReturn<Seconds>(0.0, ErrorCode::BAD_HANDLE);
    return ErrorReturn<Seconds>(keeper->getFrameTimeSeconds(), ErrorCode::SUCCESS);
}
