#pragma once

#include "ai/actions/IPlayerState.h"
#include "core/base/String.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/message/MessageType.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "physics/shapes/LightExposure.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "render/scene/ISanitySource.h"

#include <cstdint>
#include <vector>

class BoundingVolume;
class PhysicsComponent;
class RigidBody;
class TransformComponent;

// The first-person player (component key "player" on the level's entity
// "Player"). Key presses and mouse movement become forces on the entity's
// rigid body ("physics"), turns of its "transform" and the pitch of the
// camera (the "parentFollower" of the child entity "camera"). It keeps the
// sprint fatigue and the crouch toggle, owns the flashlight with its battery
// charge and spare batteries, the two sanity values, and the interactive
// volume under the reticle.
//
// The scripted `sanity` is only changed by scripts (the renderer's
// post-processing reads it); the computed `audioSanity` rises with the
// flashlight and with light, falls while a creature touches the player, and
// drives the camera's field of view and the whisper sound.
//
// The player's own message kinds are the static message types below; the
// camera, flashlight and HUD actions subscribe to them:
//   FlashlightOn (on: bool)          F key, loading a battery into a dark light
//   PlayerCrouchMessage (crouch)     Ctrl, and Shift while crouched
//   LeanLeftMessage, LeanRightMessage (none)   Q and C pressed: lean while held
//   LeanReturnMessage (none)                   Q or C released: back upright
//   StopLeaningMessage (none)                  sent by nothing here
//   DisplayHUDMessage (none)         F, R, picking up a battery or the flashlight
//
// The player's frame, stage by stage (the level's managers run in ascending
// priority; the numbers are their priorities):
//   input, before the managers  the event pump's key and mouse messages
//                     (handleKeyMessage, handleMouseMessage,
//                     handleMouseClick): held walking and sprint keys, the
//                     mouse movement summed since the last frame, the crouch
//                     and flashlight toggles; using, loading a battery and
//                     leaning act at once. Leaves: the held keys and the
//                     summed movement.
//   200 "player"      doFrame, with the "master" timer's frame time: while
//                     it takes input, updateMovement (sprint fatigue, the
//                     walking force and damping on "physics", the turn of
//                     "transform") and updateMouseLook (the body's yaw, the
//                     camera's pitch on its "parentFollower", the summed
//                     movement cleared); with the flashlight, the sanity and
//                     the battery; last, findInteractor (the volume under
//                     the reticle, against the partitioning grid as the last
//                     frame left it). Leaves: forces and torque on the body,
//                     the camera's pitched offset, the interactor.
//   1000 "sound"      the player's sounds, with the parameters set above.
//   2500 "behaviors"  the player's tree ("PlayerTree"): footsteps, the head
//                     bob, crouch and lean, which move the camera's offset;
//                     the flashlight's tree bobs the held light. They read
//                     the held keys and the state above; the lean, which
//                     rolls the body, keeps the eyes off the solids of the
//                     grid as the last frame left it, where this frame's
//                     forces will carry the body. Leaves: the camera's
//                     offset and the body's roll for this frame.
//   3000 "physics"    integrates the forces into the body's motion and moves
//                     "transform"; 3001-3002 bring the bounding volumes up
//                     to date and resolve contacts against the walls and
//                     doors.
//   3005 "parentFollower"  places the camera (and what it holds) from the
//                     body's transform and the offsets above.
//   9850 "hud"        the battery count and meter, the reticle.
//   graphics          the frame is drawn from the placed camera (see
//                     GraphicsManager2).
class PlayerComponent : public SimpleComponent,
                        public LightExposureReceiver,
                        public IPlayerState,
                        public ISanitySource {
    ENABLE_REFLECTOR_AND_DC(PlayerComponent)
public:
    // Indexes of movementKeys. The key handler never sets MT_Left or
    // MT_Right; nothing reads them.
    enum MovementType : int32_t {
        MT_Left = 0,
        MT_Right = 1,
        MT_Down = 2,
        MT_Up = 3,
        MT_StrafeRight = 4,
        MT_StrafeLeft = 5,
        MT_Sprint = 6,
        MT_NumDirections = 7,
    };

    typedef std::vector<bool> InputContainer;

    // The player's message kinds (the program's static message objects).
    static MessageType& FlashlightOn;
    static MessageType& PlayerCrouchMessage;
    static MessageType& LeanLeftMessage;
    static MessageType& LeanRightMessage;
    static MessageType& LeanReturnMessage;
    static MessageType& StopLeaningMessage;
    static MessageType& DisplayHUDMessage;

    // Subscribes the key and mouse handlers with the global post office and
    // starts the "Sprint" and (silent) "WhisperSanity" sounds.
    void onLoadComplete() override;
    // Withdraws the subscriptions, so no input reaches a dead player.
    void onMurder() override;
    // Movement and mouse look (while useInput), the sanity update and the
    // battery step (once the flashlight is carried), then the interactor.
    void doFrame() override;

    // ---- flashlight, batteries and sanity ------------------------------------

    // Starts loading a spare battery when there is one, nothing is loading
    // and the flashlight is carried; always shows the HUD.
    void useBattery();
    // The computed sanity's update for one frame: light, flashlight and
    // creature contact move audioSanity (clamped to 0..100), which then sets
    // the camera's field of view and the whisper volume.
    void updateSanity(Seconds frameTime);
    // audioSanity mapped through an ease-in, linear, ease-out curve from
    // minValue (0) to maxValue (1), the eases ending at t1 and beginning at
    // t2 (fractions of the range).
    float getSanityValue(float t1, float t2, float minValue, float maxValue);

    // ---- interaction and pick-ups --------------------------------------------

    // Casts a 2-unit ray from in front of the camera through the map's
    // partitioning grid; the nearest interactive volume becomes the
    // interactor and the reticle shows "reticleObject.dds", else "reticle.dds".
    void findInteractor();
    // Takes the object whose body is `flashlight` as the player's flashlight:
    // it hangs below the camera from then on, burning a full battery.
    void pickupFlashlight(Handle<PhysicsComponent> flashlight);
    // One more spare battery; the first one calls the tutorial trigger
    // objects.Triggers.tutorialFourCreate(player).
    void addBattery();

    // ---- input ----------------------------------------------------------------

    void handleKeyMessage(const ReflectorPtr& messageType, int32_t key);
    // Gathers relative mouse movement until the next frame.
    void handleMouseMessage(const ReflectorPtr& messageType, float x, float y);
    // Any button interacts with the object under the reticle.
    void handleMouseClick(const ReflectorPtr& messageType, uint32_t click, float x, float y);
    // Keeps the accumulated camera pitch within a quarter turn each way,
    // shortening this frame's pitch step. The frame time is not used.
    void limitViewRotation(Seconds frameTime = 0.0);

    // ---- state ----------------------------------------------------------------

    bool isSprinting() const;
    // Any of forward, back or the two strafe keys held.
    bool isMoving() const override;
    // The held state of one movement key; a type out of range is reported
    // ("Invalid movement type requested!") and answers false.
    bool checkMovement(MovementType type) const;

    bool getHasFlashlight() const { return hasFlashlight; }
    // The same answer, under the name the behaviour-tree conditions ask for.
    bool getFlashlightStatus() const override { return hasFlashlight; }
    bool isFlashlightOn() const { return flashlightOn; }
    // Sends nothing.
    void setFlashlightOn(bool on) { flashlightOn = on; }
    bool isCharging() const { return charging; }
    bool isCrouched() const override { return crouched; }
    // True while a full-strength sprint is still possible.
    bool isFatigued() const { return fatigue < sprintLength; }
    float getFatigue() const { return float(fatigue); }
    // Also sets the "fatigue" parameter of the "Sprint" sound.
    void setFatigue(float fat);
    bool getUseInput() const { return useInput; }
    // Either way, drops the gathered mouse movement and stops the body.
    void setUseInput(bool useIn);
    uint32_t getBatteries() const { return batteries; }
    // For scripts that hand the player spares at the start; the HUD text
    // follows at the next change.
    void setBatteries(uint32_t count) { batteries = count; }
    Seconds getCurrBatteryTimeLeft() const { return currBatteryLife; }
    Seconds getBatteryLifetime() const { return batteryLifetime; }
    bool getPickedUpBattery() const { return pickedUpBattery; }
    bool getBlobColliding() const { return blobColliding; }
    void setBlobColliding(bool collide) { blobColliding = collide; }
    float getLightSanityInfluence() const { return lightSanityInfluence; }
    void setLightSanityInfluence(float inf) { lightSanityInfluence = inf; }
    // Light volumes add their exposure here (see LightExposureReceiver).
    void addLightSanityInfluence(float amount) override { lightSanityInfluence += amount; }
    float getSanity() const override { return sanity; }
    void setSanity(float san) { sanity = san; }
    float getAudioSanity() const { return audioSanity; }
    // Not clamped here; the next sanity update clamps.
    void setAudioSanity(float san) { audioSanity = san; }
    float getMouseSensitivity() const { return mouseSensitivity; }
    void setMouseSensitivity(float sensitivity) { mouseSensitivity = sensitivity; }
    float getMovementSpeed() const { return movementSpeed; }
    void setMovementSpeed(float speed) { movementSpeed = speed; }
    float getSprintMultiplier() const { return sprintMultiplier; }
    void setSprintMultiplier(float val) { sprintMultiplier = val; }
    float getHeadbobRate() const { return headbobRate; }
    void setHeadbobRate(float rate) { headbobRate = rate; }
    float getSpinTorqueForce() const { return spinTorqueForce; }
    void setSpinTorqueForce(float torque) { spinTorqueForce = torque; }
    float getSpinRate() const { return spinRate; }
    void setSpinRate(float rate) { spinRate = rate; }
    float getStationaryDamping() const { return stationaryDamping; }
    void setStationaryDamping(float damping) { stationaryDamping = damping; }
    float getMobileDamping() const { return mobileDamping; }
    void setMobileDamping(float damping) { mobileDamping = damping; }
    Seconds getSprintRecoveryTime() const { return sprintRecoveryTime; }
    void setSprintRecoveryTime(Seconds time) { sprintRecoveryTime = time; }
    Seconds getSprintLength() const { return sprintLength; }
    void setSprintLength(Seconds length) { sprintLength = length; }
    void setBatteryLifetime(Seconds seconds) { batteryLifetime = seconds; }
    Seconds getBatteryRechargeTime() const { return batteryRechargeTime; }
    void setBatteryRechargeTime(Seconds rechargeTime) { batteryRechargeTime = rechargeTime; }
    // Kept (never called); the reference is released when replaced and when
    // the player dies.
    void setDeathFunc(ReflectorPtr func) { deathFunc = func; }
    ReflectorPtr getDeathFunc() const { return deathFunc; }
    float getRotationLimiter() const { return rotationLimiter; }
    float getMouseMoveX() const { return mouseMoveX; }
    float getMouseMoveY() const { return mouseMoveY; }
    Quaternion getLookRotQuaternion() const { return lookRotQuaternion; }
    Handle<BoundingVolume> getInteractor() const { return interactor; }

protected:
    PlayerComponent();
    ~PlayerComponent() override;

private:
    // The movement step: key state to a horizontal force on the body, the
    // sprint factor and fatigue, the body's damping.
    void updateMovement(RigidBody& physics, TransformComponent& transform, Seconds frameTime);
    // The mouse-look step: yaw of the body, pitch of the camera.
    void updateMouseLook(RigidBody& physics, TransformComponent& transform, Seconds frameTime);
    // The battery step of a frame (loading, burning, an empty battery).
    void updateBattery(Seconds frameTime);
    // "x <batteries>" on the HUD's "BatteryCount" text.
    void updateBatteryText();
    // Interacts with the interactor when it still resolves.
    void interact();
    // Sends one of the player's messages with up to one argument.
    static void send(MessageType& type);
    static void send(MessageType& type, bool value);
    void setSoundParam(const char* event, const char* param, float value);
    void playSound(const char* event);
    void unsubscribe();

    uint32_t batteries;
    float lightSanityInfluence;
    bool hasFlashlight;
    bool charging;
    bool flashlightOn;
    bool crouched;
    bool blobColliding;
    bool pickedUpBattery;
    float movementSpeed;
    float spinTorqueForce;
    float spinRate;
    float stationaryDamping;
    float mobileDamping;
    float rotationLimiter;
    float mouseMoveX;
    float mouseMoveY;
    float mouseSensitivity;
    float sprintMultiplier;
    float headbobRate;
    float sanity;
    float audioSanity;
    Seconds fatigue;
    Seconds sprintRecoveryTime;
    Seconds batteryRechargeTime;
    Seconds sprintLength;
    Seconds batteryLifetime;
    Seconds currBatteryLife;
    Quaternion lookRotQuaternion;
    Handle<BoundingVolume> interactor;
    InputContainer movementKeys;
    bool useInput;
    ReflectorPtr deathFunc;
    // The bound handlers while subscribed.
    ReflectorPtr keyHandler;
    ReflectorPtr mouseMoveHandler;
    ReflectorPtr mouseClickHandler;
};
