/*
 * Keeps a creature near the player. onLoadComplete binds the handles once. doFrame runs down the
 * cooldown and turns the head towards the player. followPlayer, called from outside, moves the
 * whole creature next to the player when the cooldown has run out and the player faces away.
 * applyDebugDraw shows the offset.
 */
#include "ai/actions/ActFollowPlayer.h"

#include "ai/actions/BTFunctions.h"
#include "ai/steering/SteeringComponent.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "physics/shapes/BoundingVolume.h"

// The cooldown starts at 0, so the first followPlayer may move at once; later moves wait 2 seconds
// by default.
ActFollowPlayer::ActFollowPlayer() : currentCoolDown(0.0), coolDownTime(2.0) {}

ActFollowPlayer::~ActFollowPlayer() = default;

void ActFollowPlayer::onLoadComplete() {
    if (Entity* player = ai_detail::playerOfLevel(*this).lookup().get())
        hPlayerTransform = player->getComponentAs<TransformComponent>("transform"_s);
    if (Entity* entity = checked_handle_cast<Entity>(getParent()).lookup().get()) {
        hTransform = checked_handle_cast<TransformComponent>(entity->getDescendantByPath("MannequinHead/transform"_s));
        hSteering = checked_handle_cast<SteeringComponent>(entity->getDescendantByPath("MannequinHead/steering"_s));
        hParentFollower =
            checked_handle_cast<AbstractComponent>(entity->getDescendantByPath("MannequinHead/parentFollower"_s));
    }
}

void ActFollowPlayer::doFrame() {
    const Seconds dt = levelFrameSeconds(*this);
    // The cooldown keeps falling below zero; followPlayer only tests whether it is still above 0.
    currentCoolDown -= dt;
    TransformComponent* player = hPlayerTransform.lookup().get();
    TransformComponent* head = hTransform.lookup().get();
    SteeringComponent* steering = hSteering.lookup().get();
    if (player && head && steering)
        steering->updateAlignWithVector(head->getPosition() - player->getPosition(), dt);
}

void ActFollowPlayer::followPlayer() {
    if (currentCoolDown > 0.0)
        return;
    // The player is looked up again here through the level's "Player/transform", not taken from
    // hPlayerTransform.
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    TransformComponent* player =
        level ? checked_handle_cast<TransformComponent>(level->getDescendantByPath("Player/transform"_s)).lookup().get()
              : nullptr;
    TransformComponent* own = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    BoundingVolume* volume = getSiblingAs<BoundingVolume>("boundingVolume"_s).lookup().get();
    if (!player || !own || !volume)
        return;
    // Horizontal unit direction from the creature to the player.
    Vec4 d = player->getPosition() - own->getPosition();
    d.y = 0.0f;
    d.normalize();
    const Matrix4 r = player->getOrientation().generateRotation();
    Vec4 f = r * Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    f.y = 0.0f;
    f.normalize();
    // Moves only when the player's flattened forward (+z) points away from the creature. With the
    // creature at the origin and the player at (0,0,5) facing +z, the dot is 1 and it moves;
    // facing -z gives -1 and it returns. A NaN also returns.
    if (!(f.x * d.x + f.y * d.y + f.z * d.z > 0.0f))
        return;
    // The offset is turned by the player's rotation; height is then set to half the hit box's y,
    // whatever the player's height.
    Vec4 pos = player->getPosition() + r * positionOffset;
    pos.y = 0.5f * volume->getHitBox().y;
    own->setPosition(pos);
    own->setOrientation(Quaternion::fromDirectionWithAdaptingUpVector(d));
    // The cooldown restarts only after an actual move.
    currentCoolDown = coolDownTime;
}

void ActFollowPlayer::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    TransformComponent* own = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    IDebugDrawCollector* collector = own ? IDebugDrawCollector::resolve(dcc) : nullptr;
    // The offset is drawn unrotated from the creature's position.
    if (collector)
        collector->addVector3D(LS_LINE, own->getPosition(), positionOffset, Vec4(1.0f, 0.5f, 0.0f, 1.0f));
}
