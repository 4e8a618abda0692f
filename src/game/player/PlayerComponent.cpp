/*
 * Turns the player's input into motion and keeps the player's per-frame state. The post office
 * delivers key, mouse-move and click messages to the handlers bound in onLoadComplete. These
 * handlers only record held keys, summed mouse movement and toggles, or act at once for using,
 * loading a battery and leaning. doFrame then reads that state with the level's master frame time:
 * updateMovement and updateMouseLook push and turn the rigid body and pitch the camera's follower,
 * updateSanity and updateBattery run once a flashlight is carried, and findInteractor refreshes
 * the volume that interact later uses.
 */
#include "game/player/PlayerComponent.h"

#include "audio/sound/SoundComponent.h"
#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/math/Matrix4.h"
#include "core/message/PostOffice.h"
#include "core/time/TimeKeeper.h"
#include "game/player/FlashlightMount.h"
#include "game/player/InteractorSearch.h"
#include "game/player/SanityCurve.h"
#include "physics/bodies/RigidBody.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "reflection/runtime/Variant.h"
#include "render/scene/ViewerComponent.h"
#include "render/text/TextComponent2.h"

#include <cmath>
#include <numbers>
#include <string>

// Each static refers to the global message object of the same name, so sending through the class
// and subscribing to the global reach the same object.
MessageType& PlayerComponent::FlashlightOn = ::FlashlightOn;
MessageType& PlayerComponent::PlayerCrouchMessage = ::PlayerCrouchMessage;
MessageType& PlayerComponent::LeanLeftMessage = ::LeanLeftMessage;
MessageType& PlayerComponent::LeanRightMessage = ::LeanRightMessage;
MessageType& PlayerComponent::LeanReturnMessage = ::LeanReturnMessage;
MessageType& PlayerComponent::StopLeaningMessage = ::StopLeaningMessage;
MessageType& PlayerComponent::DisplayHUDMessage = ::DisplayHUDMessage;

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// Windows virtual-key codes of the player's keys.
enum PlayerKey : int32_t {
    KEY_SHIFT = 16,
    KEY_CTRL = 17,
    KEY_SPACE = 32,
    // Letter keys equal their uppercase ASCII codes, so 'A' is 65.
    KEY_A = 'A',
    KEY_C = 'C',
    KEY_D = 'D',
    KEY_E = 'E',
    KEY_F = 'F',
    KEY_Q = 'Q',
    KEY_R = 'R',
    KEY_S = 'S',
    KEY_W = 'W',
};

// The sprint key is taken only with this much sprint left.
constexpr Seconds kSprintKeyReserve = 0.25;

// The keys held to walk, and the direction each one holds.
struct MovementKey {
    int32_t key;
    PlayerComponent::MovementType movement;
};
// Only these four keys are set on press and cleared on release; every other key acts in its own
// branch of handleKeyMessage.
constexpr MovementKey kWalkingKeys[] = {
    {KEY_W, PlayerComponent::MT_Up},
    {KEY_S, PlayerComponent::MT_Down},
    {KEY_A, PlayerComponent::MT_StrafeLeft},
    {KEY_D, PlayerComponent::MT_StrafeRight},
};

float degreesToRadians(float degrees) {
    // 0.0174533 is pi/180 rounded, so 70 degrees gives about 1.2217 radians.
    return degrees * 0.0174533f;
}

// A value within (-1e-6, 1e-6) counts as none.
bool isZero(float v) {
    return v > -1e-6f && v < 1e-6f;
}

}  // namespace

// movementKeys starts with one false entry per MovementType, so any MT_ value below
// MT_NumDirections indexes it in range.
PlayerComponent::PlayerComponent()
    : batteries(0),
      lightSanityInfluence(0.0f),
      hasFlashlight(false),
      charging(false),
      flashlightOn(false),
      crouched(false),
      blobColliding(false),
      pickedUpBattery(false),
      movementSpeed(7.0f),
      spinTorqueForce(0.01f),
      spinRate(5.0f),
      stationaryDamping(0.01f),
      mobileDamping(0.2f),
      rotationLimiter(0.0f),
      mouseMoveX(0.0f),
      mouseMoveY(0.0f),
      mouseSensitivity(12.0f),
      sprintMultiplier(3.5f),
      headbobRate(0.0f),
      sanity(100.0f),
      audioSanity(100.0f),
      fatigue(0.0),
      sprintRecoveryTime(2.7),
      batteryRechargeTime(0.5),
      sprintLength(2.0),
      batteryLifetime(120.0),
      currBatteryLife(0.0),
      lookRotQuaternion(1.0f, 0.0f, 0.0f, 0.0f),
      movementKeys(MT_NumDirections, false),
      useInput(true) {}

PlayerComponent::~PlayerComponent() {
    // Withdraws the subscriptions even if onMurder never ran; a second call finds null handlers
    // and does nothing.
    unsubscribe();
}

// ---- life cycle ------------------------------------------------------------------

void PlayerComponent::onLoadComplete() {
    // Clears any earlier subscription first, so loading twice never leaves a handler registered
    // twice.
    unsubscribe();
    keyHandler = bind("handleKeyMessage"_s);
    mouseMoveHandler = bind("handleMouseMessage"_s);
    mouseClickHandler = bind("handleMouseClick"_s);
    // Key down and key up share one handler, which tells them apart by the message type.
    PostOffice().registerMessageHandler(ReflectorPtr(&::KeyDownMessage), keyHandler);
    PostOffice().registerMessageHandler(ReflectorPtr(&::KeyUpMessage), keyHandler);
    PostOffice().registerMessageHandler(ReflectorPtr(&::MouseMove), mouseMoveHandler);
    PostOffice().registerMessageHandler(ReflectorPtr(&::MouseDownMessage), mouseClickHandler);

    // The two sounds run for the player's whole life; the movement step and
    // the sanity update only move their parameters.
    playSound("Sprint");
    setSoundParam("WhisperSanity", "volume", 0.0f);
    playSound("WhisperSanity");
}

void PlayerComponent::unsubscribe() {
    if (keyHandler) {
        PostOffice().unregisterMessageHandler(ReflectorPtr(&::KeyDownMessage), keyHandler);
        PostOffice().unregisterMessageHandler(ReflectorPtr(&::KeyUpMessage), keyHandler);
    }
    if (mouseMoveHandler)
        PostOffice().unregisterMessageHandler(ReflectorPtr(&::MouseMove), mouseMoveHandler);
    if (mouseClickHandler)
        PostOffice().unregisterMessageHandler(ReflectorPtr(&::MouseDownMessage), mouseClickHandler);
    // Reset after unregistering, so later calls skip the unregister steps.
    keyHandler = ReflectorPtr();
    mouseMoveHandler = ReflectorPtr();
    mouseClickHandler = ReflectorPtr();
}

void PlayerComponent::onMurder() {
    unsubscribe();
    SimpleComponent::onMurder();
}

void PlayerComponent::doFrame() {
    TransformComponent* transform = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    RigidBody* physics = getSiblingAs<RigidBody>("physics"_s).lookup().get();
    // Without a level or its master timer, dt stays 0, so fatigue, sanity and battery do not
    // advance that frame.
    Seconds dt = 0.0;
    if (Coordinator* level = getAncestorOfType<Coordinator>().lookup().get())
        if (const TimeKeeper* master = level->getMasterTimer())
            dt = master->getFrameTimeSeconds();

    if (useInput && transform && physics) {
        updateMovement(*physics, *transform, dt);
        updateMouseLook(*physics, *transform, dt);
    }
    if (hasFlashlight) {
        updateSanity(dt);
        updateBattery(dt);
    }
    // Runs every frame, with or without input, so the reticle and interactor stay current.
    findInteractor();
}

// ---- movement ---------------------------------------------------------------------

void PlayerComponent::updateMovement(RigidBody& physics, TransformComponent& transform, Seconds frameTime) {
    // Example: a movementSpeed of 7 gives 7 walking and 3.5 crouched; a strafe is 0.6 of that, 4.2
    // standing.
    const float speed = crouched ? movementSpeed * 0.5f : movementSpeed;
    Vec4 v(0.0f, 0.0f, 0.0f, 0.0f);
    if (movementKeys[MT_Up])
        v.z = speed;
    // Forward assigns and back subtracts, so holding both gives 7 - 7 = 0 rather than -7.
    if (movementKeys[MT_Down])
        v.z -= speed;
    if (movementKeys[MT_StrafeRight])
        v.x = 0.6f * speed;
    if (movementKeys[MT_StrafeLeft])
        v.x -= 0.6f * speed;

    // Sent before this frame's fatigue change, as a fraction of sprintLength: 1 s of a 2 s sprint
    // sends 0.5.
    setSoundParam("Sprint", "fatigue", float(fatigue / sprintLength));

    // A sprint needs a walking key held; Shift alone adds no fatigue.
    if (movementKeys[MT_Sprint] && isMoving()) {
        float m;
        // Example: a multiplier of 3.5 turns a forward 7 into 24.5 while fatigue is below
        // sprintLength; exhausted, the factor is 2.1, giving 14.7.
        if (sprintLength > fatigue) {
            fatigue += float(frameTime);
            m = sprintMultiplier;
        } else {
            // An exhausted sprint is still faster than walking.
            m = 0.6f * sprintMultiplier;
        }
        v = Vec4(v.x * m, 0.0f, v.z * m, 0.0f);
    } else if (fatigue > 0.0) {
        // A full sprintLength of fatigue recovers in sprintRecoveryTime.
        if (sprintRecoveryTime > 0.0)
            fatigue -= frameTime * sprintLength / sprintRecoveryTime;
        else
            fatigue = 0.0;
    } else {
        fatigue = 0.0;
    }

    Quaternion orientation = transform.getOrientation();
    orientation.update(Vec4(0.0f, 0.0f, 0.0f, 0.0f), spinRate);
    transform.setOrientation(orientation);

    // The force is horizontal and keeps the full magnitude of v.
    Vec4 force = orientation.generateRotation() * v;
    const float len = force.magnitude();
    force.y = 0.0f;
    force.normalize();
    force *= len;
    physics.addForce(force);

    // With the default values, damping is 0.01 while no horizontal force is applied and 0.2 while
    // one is.
    const bool still = isZero(force.x) && isZero(force.z);
    physics.setDamping(still ? stationaryDamping : mobileDamping);
}

void PlayerComponent::updateMouseLook(RigidBody& physics, TransformComponent& transform, Seconds /*frameTime*/) {
    // a is half the pitch angle: (cos a, sin a, 0, 0) turns by 2a = mouseSensitivity * mouseMoveY
    // about x, the same angle that limitViewRotation accumulates.
    const float a = mouseMoveY * mouseSensitivity * 0.5f;
    lookRotQuaternion = Quaternion(std::cos(a), std::sin(a), 0.0f, 0.0f);
    limitViewRotation();

    // With no horizontal mouse movement, the body's spin is stopped, so an earlier torque does not
    // keep turning it.
    if (mouseMoveX == 0.0f)
        physics.setAngularVelocity(Vec4(0.0f, 0.0f, 0.0f, 0.0f));

    // Yaw of the body about the world's y axis.
    Quaternion orientation = transform.getOrientation();
    orientation.update(Vec4(0.0f, mouseMoveX, 0.0f, 0.0f), mouseSensitivity);
    transform.setOrientation(orientation);
    physics.addTorque(Vec4(0.0f, mouseMoveX, 0.0f, 0.0f));

    // Pitch of the camera, in the camera's own frame. Renormalised so that
    // the rounding of many small steps does not build up.
    if (const Object* entity = getParent().lookup().get()) {
        const Handle<Object> camera = entity->getChild("camera"_s);
        if (const Object* cam = camera.lookup().get()) {
            Handle<TransformOffsetComponent> follower =
                checked_handle_cast<TransformOffsetComponent>(cam->getChild("parentFollower"_s));
            if (TransformOffsetComponent* f = follower.lookup().get()) {
                // Multiplying the stored offset by this frame's step accumulates the pitch on the
                // follower across frames.
                Quaternion pitched = f->getOrientationOffset() * lookRotQuaternion;
                pitched.normalize();
                f->setOrientationOffset(pitched);
            }
        }
    }

    // Cleared so the next frame sums from zero; handleMouseMessage only adds.
    mouseMoveX = 0.0f;
    mouseMoveY = 0.0f;
}

void PlayerComponent::limitViewRotation(Seconds /*frameTime*/) {
    // d is this frame's full pitch step; rotationLimiter sums every step and is held within plus
    // or minus pi/2.
    const float d = mouseSensitivity * mouseMoveY;
    rotationLimiter += d;
    if (rotationLimiter > kHalfPi) {
        // Only the part of d that fits below the limit, less 1e-6, is kept. Example: a limiter of
        // 1.5 and a d of 0.2 make 1.7, an overshoot of about 0.1292, so s is about 0.0708 and the
        // limiter becomes pi/2. Only r and i change; j and k stay 0 from updateMouseLook.
        const float s = d - (rotationLimiter - kHalfPi + 1e-6f);
        rotationLimiter = kHalfPi;
        lookRotQuaternion.r = std::cos(s / 2.0f);
        lookRotQuaternion.i = std::sin(s / 2.0f);
    }
    if (rotationLimiter < -kHalfPi) {
        // The mirror case for looking down: the overshoot below -pi/2 is taken off d.
        const float s = d - (rotationLimiter + kHalfPi - 1e-6f);
        rotationLimiter = -kHalfPi;
        lookRotQuaternion.r = std::cos(s / 2.0f);
        lookRotQuaternion.i = std::sin(s / 2.0f);
    }
}

// ---- input --------------------------------------------------------------------------

void PlayerComponent::handleKeyMessage(const ReflectorPtr& messageType, int32_t key) {
    // Any other message type is ignored.
    const bool down = messageType.get() == &::KeyDownMessage;
    const bool up = messageType.get() == &::KeyUpMessage;
    if (!down && !up)
        return;

    // A walking key only says whether it is held.
    for (const MovementKey& walking : kWalkingKeys)
        if (walking.key == key) {
            movementKeys[walking.movement] = down;
            return;
        }

    if (up) {
        switch (key) {
            case KEY_SHIFT:
                // Releasing Shift always ends the sprint, even if the press was refused.
                movementKeys[MT_Sprint] = false;
                break;
            case KEY_Q:
            case KEY_C:
                // Releasing either lean key sends the same return message.
                send(LeanReturnMessage);
                break;
            default:
                break;
        }
        return;
    }

    switch (key) {
        case KEY_SHIFT:
            // Shift ends a crouch, whether or not the sprint is accepted.
            if (crouched) {
                crouched = false;
                send(PlayerCrouchMessage, false);
            }
            // Example: with a sprintLength of 2, a press is accepted only while fatigue is at most
            // 1.75; a refused press leaves sprint unheld until Shift is pressed again.
            if (fatigue <= sprintLength - kSprintKeyReserve)
                movementKeys[MT_Sprint] = true;
            break;
        case KEY_CTRL:
            // The crouch cannot toggle while sprint is held.
            if (!movementKeys[MT_Sprint]) {
                crouched = !crouched;
                send(PlayerCrouchMessage, crouched);
            }
            break;
        case KEY_SPACE:
        case KEY_E:
            interact();
            break;
        case KEY_F:
            if (hasFlashlight) {
                // Without a flashlight, F does nothing, not even the HUD message.
                flashlightOn = !flashlightOn;
                send(FlashlightOn, flashlightOn);
                send(DisplayHUDMessage);
            }
            break;
        case KEY_R:
            useBattery();
            break;
        // Lean around a corner while the key is held. E, the usual partner
        // of Q, already uses what is under the reticle, so the right lean
        // sits on C.
        case KEY_Q:
            send(LeanLeftMessage);
            break;
        case KEY_C:
            send(LeanRightMessage);
            break;
        default:
            break;
    }
}

void PlayerComponent::handleMouseMessage(const ReflectorPtr& /*messageType*/, float x, float y) {
    // Several mouse messages in one frame add up; updateMouseLook consumes and clears the sums.
    mouseMoveX += x;
    mouseMoveY += y;
}

void PlayerComponent::handleMouseClick(const ReflectorPtr& /*messageType*/, uint32_t /*click*/, float /*x*/,
                                       float /*y*/) {
    interact();
}

void PlayerComponent::interact() {
    // An interactor whose volume is gone does nothing.
    if (interactor.lookup().get())
        interactor.lookup()->interactWithPlayer(unchecked_handle_cast<AbstractComponent>(getHandle()));
}

// ---- state ------------------------------------------------------------------------

bool PlayerComponent::isMoving() const {
    return movementKeys[MT_Down] || movementKeys[MT_Up] || movementKeys[MT_StrafeRight] || movementKeys[MT_StrafeLeft];
}

bool PlayerComponent::isSprinting() const {
    return isMoving() && movementKeys[MT_Sprint];
}

bool PlayerComponent::checkMovement(MovementType type) const {
    // An index below 0, or at MT_NumDirections and above, would fall outside movementKeys.
    KV_CHECK_ERROR(!(type < 0 || type >= MT_NumDirections), false, "Invalid movement type requested!");
    return movementKeys[type];
}

void PlayerComponent::setFatigue(float fat) {
    // Not clamped; a negative value is set to 0 by the next movement step without sprint.
    fatigue = fat;
    setSoundParam("Sprint", "fatigue", float(fatigue / sprintLength));
}

void PlayerComponent::setUseInput(bool useIn) {
    useInput = useIn;
    // The summed mouse movement is dropped, so switching input back on does not apply movement
    // made while it was off.
    mouseMoveX = 0.0f;
    mouseMoveY = 0.0f;
    if (RigidBody* physics = getSiblingAs<RigidBody>("physics"_s).lookup().get()) {
        physics->setVelocity(Vec4(0.0f, 0.0f, 0.0f, 0.0f));
        physics->setAngularVelocity(Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

// ---- flashlight, batteries and sanity ------------------------------------------------

void PlayerComponent::updateBattery(Seconds frameTime) {
    // While charging, the light neither burns nor goes out.
    if (charging) {
        if (batteryLifetime > currBatteryLife) {
            // The recharge speed scales with batteryLifetime: a lifetime of 120 and a recharge
            // time of 0.5 add 240 per second, 4 per frame at 60 frames per second. A recharge time
            // of 0 or less fills it in one frame. Any overshoot is trimmed to batteryLifetime on
            // the frame that ends charging.
            currBatteryLife +=
                batteryRechargeTime > 0.0 ? frameTime * batteryLifetime / batteryRechargeTime : batteryLifetime;
        } else {
            charging = false;
            currBatteryLife = batteryLifetime;
        }
    } else if (flashlightOn) {
        // Example: a full 120 s battery lights for 120 s; the frame that finds it at or below 0
        // turns the light off and loads a spare if there is one.
        if (currBatteryLife > 0.0) {
            currBatteryLife -= frameTime;
        } else {
            currBatteryLife = 0.0;
            flashlightOn = false;
            if (batteries > 0)
                useBattery();
        }
    }
}

void PlayerComponent::useBattery() {
    // All three conditions are needed; otherwise only the HUD message is sent.
    if (batteries > 0 && !charging && hasFlashlight) {
        playSound("FlashLightCharge");
        --batteries;
        // The loading tops up what is left of the charge.
        charging = true;
        updateBatteryText();
        // Loading turns a dark light on and announces it; a lit one stays on with no message.
        if (!flashlightOn) {
            flashlightOn = true;
            send(FlashlightOn, true);
        }
    }
    send(DisplayHUDMessage);
}

void PlayerComponent::updateBatteryText() {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    Handle<TextComponent2> text =
        checked_handle_cast<TextComponent2>(level->getDescendantByPath("Hud/BatteryCount/graphics2"_s));
    if (TextComponent2* t = text.lookup().get())
        t->setText(String::copyFrom("x " + std::to_string(batteries)));
}

void PlayerComponent::updateSanity(Seconds frameTime) {
    // Per second: half the gathered light exposure, plus 0.9 with the light on, minus 4 while a
    // creature touches. Example: light on and touched gives -3.1 per second. The exposure is
    // zeroed after use, so it must be added again each frame.
    const float rate = 0.5f * lightSanityInfluence + (flashlightOn ? 0.9f : 0.0f) + (blobColliding ? -4.0f : 0.0f);
    audioSanity += float(frameTime) * rate;
    lightSanityInfluence = 0.0f;
    // At either clamp the frame ends before the field of view and the whisper volume are set, so
    // both keep their last values.
    if (audioSanity > 100.0f) {
        audioSanity = 100.0f;
        return;
    }
    if (audioSanity < 0.0f) {
        audioSanity = 0.0f;
        return;
    }

    // Only inside (60, 95) does the field of view change: with curve value v, the angle is 70 -
    // 25v degrees, 70 at v = 0 and 45 at v = 1.
    if (audioSanity > 60.0f && audioSanity < 95.0f) {
        const float v = getSanityValue(0.2f, 0.7f, 60.0f, 95.0f);
        if (const Object* entity = getParent().lookup().get()) {
            Handle<ViewerComponent> viewer =
                checked_handle_cast<ViewerComponent>(entity->getDescendantByPath("camera/viewer"_s));
            if (ViewerComponent* view = viewer.lookup().get())
                view->setVerticalFieldOfViewAngle(degreesToRadians(70.0f - 25.0f * v));
        }
    }
    // The whisper volume follows the curve only inside (40, 80); outside that range it keeps its
    // last value.
    if (audioSanity > 40.0f && audioSanity < 80.0f)
        setSoundParam("WhisperSanity", "volume", getSanityValue(0.15f, 0.8f, 40.0f, 80.0f));
}

float PlayerComponent::getSanityValue(float t1, float t2, float minValue, float maxValue) {
    // Builds the curve on each call and samples it at the current audioSanity.
    return SanityCurve(t1, t2, minValue, maxValue).at(audioSanity);
}

// ---- interaction and pick-ups --------------------------------------------------------

void PlayerComponent::findInteractor() {
    // Cleared first, so a player without a parent entity has no interactor rather than last
    // frame's.
    interactor = Handle<BoundingVolume>();
    if (const Object* entity = getParent().lookup().get())
        interactor = InteractorSearch::find(*entity, getSiblingAs<BoundingVolume>("boundingVolume"_s).lookup().get());
}

void PlayerComponent::pickupFlashlight(Handle<PhysicsComponent> flashlight) {
    // A second pickup does nothing.
    if (hasFlashlight)
        return;
    PhysicsComponent* body = flashlight.lookup().get();
    // item can resolve only when body did, so a resolved item means body is usable below.
    Entity* item = body ? checked_handle_cast<Entity>(body->getParent()).lookup().get() : nullptr;
    const Object* self = getParent().lookup().get();
    Entity* camera = self ? checked_handle_cast<Entity>(self->getChild("camera"_s)).lookup().get() : nullptr;
    KV_CHECK_WARN(item && camera, , "The flashlight to pick up has no entity, or the player has no camera to hold it.");
    hasFlashlight = true;
    flashlightOn = true;

    FlashlightMount::hang(*body, *item, *camera);

    // The flashlight comes with a full battery.
    currBatteryLife = batteryLifetime;
    send(DisplayHUDMessage);
}

void PlayerComponent::addBattery() {
    if (!pickedUpBattery) {
        // A Python error leaves here, before anything changed, and reaches
        // the script that picked the battery up.
        callPythonModuleFunction("objects.Triggers"_s, "tutorialFourCreate"_s, {Variant(getHandle())});
        pickedUpBattery = true;
    }
    // Counts up on every call; the HUD text and message follow.
    ++batteries;
    updateBatteryText();
    send(DisplayHUDMessage);
}

// ---- helpers ----------------------------------------------------------------------

void PlayerComponent::send(MessageType& type) {
    type.call();
}

void PlayerComponent::send(MessageType& type, bool value) {
    type.call(value);
}

void PlayerComponent::setSoundParam(const char* event, const char* param, float value) {
    // Without a "sound" sibling, the parameter is dropped without notice.
    if (SoundComponent* sound = getSiblingAs<SoundComponent>("sound"_s).lookup().get())
        sound->setParam(String::fromStaticCString(event), String::fromStaticCString(param), value);
}

void PlayerComponent::playSound(const char* event) {
    // Without a "sound" sibling, no sound plays.
    if (SoundComponent* sound = getSiblingAs<SoundComponent>("sound"_s).lookup().get())
        sound->playSoundEffect(String::fromStaticCString(event));
}
