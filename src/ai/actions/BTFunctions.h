#pragma once

#include "ai/bt/BTTask.h"
#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/object/Object.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/Variant.h"

class Coordinator;
class Entity;

// Conditions and actions of the entity that owns a tree, for the leaves'
// plain functions (and for scripts, which reach them by name). Each resolves
// what it needs in order; the first thing that does not resolve gives
// SC_InvalidHandle (conditions) or AS_InvalidHandle (actions) and changes
// nothing. The player's component lives above the AI and is asked through
// IPlayerState.

// SC_Success when the entity's "physics" component moves faster than 0.01
// along x or along z (y is not looked at).
StatusCode IsObjectMoving(Handle<Entity> hEntity);
// SC_Success while the entity's own "player" component reports a movement
// key held (its isMoving).
StatusCode IsPlayerMoving(Handle<Entity> hEntity);
// SC_Success when the "player" component of the level's "Player" reports the
// flashlight carried (its getFlashlightStatus). Any entity of a level can ask.
StatusCode DoesPlayerHaveFlashlight(Handle<Entity> hEntity);
// Points the entity's "flocking" component at the level's "Player": its
// position (transform) and velocity (body). Never finishes by itself, so the
// target is refreshed every time the leaf runs.
ActionStatus PursuePlayer(Handle<Entity> hEntity);
// The frame time of the named timer of a level (created on first use);
// BAD_HANDLE when the level does not resolve.
ErrorReturn<Seconds> getFrameTimeSeconds(Handle<Coordinator> hCoord, String timer);

namespace ai_detail {
// The "Player" object below the level of `entity`, or invalid.
Handle<Entity> playerOfLevel(const Object& entity);
}  // namespace ai_detail
