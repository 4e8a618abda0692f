#include "ai/actions/BTFunctions.h"

#include "ai/steering/FlockingComponent.h"
#include "core/level/AbstractComponent.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Vector.h"
#include "core/time/TimeKeeper.h"
#include "physics/bodies/PhysicsComponent.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"

#include <cmath>

namespace bt_detail {

Handle<Entity> playerOfLevel(const Object& entity) {
    Coordinator* level = entity.getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return Handle<Entity>();
    return checked_handle_cast<Entity>(level->getDescendantByPath("Player"_s));
}

bool callReflectedMember(const Handle<Object>& target, const char* member, Variant& result) {
    Object* obj = target.lookup().get();
    if (!obj)
        return false;
    ReflectorPtr type = obj->getType();
    ReflectorPtr fn = type ? type->getMember(String::fromStaticCString(member)) : ReflectorPtr();
    if (!fn)
        return false;
    ErrorReturn<Variant> r = fn->call(target);
    if (!r.code.succeeded())
        return false;
    result = r.value;
    return true;
}

}  // namespace bt_detail

namespace {
// The reflected bool answer of `member` on `component`, as a condition.
StatusCode boolCondition(const Handle<AbstractComponent>& component, const char* member) {
    Variant answer;
    if (!bt_detail::callReflectedMember(unchecked_handle_cast<Object>(component), member, answer))
        return SC_InvalidHandle;
    ErrorReturn<bool> value = answer.get<bool>();
    if (!value.code.succeeded())
        return SC_InvalidHandle;
    return value.value ? SC_Success : SC_Failure;
}
}  // namespace

StatusCode IsObjectMoving(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    if (!entity)
        return SC_InvalidHandle;
    Handle<AbstractComponent> physics = entity->getComponent("physics"_s);
    Variant answer;
    if (!bt_detail::callReflectedMember(unchecked_handle_cast<Object>(physics), "getVelocity", answer))
        return SC_InvalidHandle;
    ErrorReturn<Vec4> velocity = answer.get<Vec4>();
    if (!velocity.code.succeeded())
        return SC_InvalidHandle;
    if (std::fabs(velocity.value.x) > 0.01f || std::fabs(velocity.value.z) > 0.01f)
        return SC_Success;
    return SC_Failure;
}

StatusCode IsPlayerMoving(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    if (!entity)
        return SC_InvalidHandle;
    return boolCondition(entity->getComponent("player"_s), "isMoving");
}

StatusCode DoesPlayerHaveFlashlight(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    if (!entity)
        return SC_InvalidHandle;
    Entity* player = bt_detail::playerOfLevel(*entity).lookup().get();
    if (!player)
        return SC_InvalidHandle;
    return boolCondition(player->getComponent("player"_s), "getFlashlightStatus");
}

ActionStatus PursuePlayer(Handle<Entity> hEntity) {
    Entity* entity = hEntity.lookup().get();
    FlockingComponent* flock =
        entity ? entity->getComponentAs<FlockingComponent>("flocking"_s).lookup().get() : nullptr;
    if (!flock)
        return AS_InvalidHandle;
    Entity* player = bt_detail::playerOfLevel(*entity).lookup().get();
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
    if (!level)
        return ErrorReturn<Seconds>(0.0, ErrorCode::BAD_HANDLE);
    TimeKeeper* keeper = level->getTimer(timer);
    if (!keeper)
        return ErrorReturn<Seconds>(0.0, ErrorCode::BAD_HANDLE);
    return ErrorReturn<Seconds>(keeper->getFrameTimeSeconds(), ErrorCode::SUCCESS);
}
