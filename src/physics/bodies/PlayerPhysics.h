#pragma once

#include "core/base/String.h"
#include "core/debug/ConsoleCommand.h"
#include "core/math/Matrix4.h"
#include "core/object/Handle.h"
#include "physics/bodies/DoorPhysics.h"
#include "physics/bodies/RigidBody.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <vector>

class Coordinator;
class IScreenFade;

// One door request of the player's body: open (or close) that door.
struct DoorInfo {
    DoorInfo(Handle<DoorPhysics> door_, bool open_) : door(door_), open(open_) {}

    Handle<DoorPhysics> door;
    bool open;
};

// The body of the player's entity. Besides its motion it carries the
// presentation state that scripts and gameplay drive through it: the fade-in
// when a level opens, the fade-out when the player dies, the two seconds the
// HUD stays up, the invincibility countdown and the end of the game. Its
// bounding volume becomes the player volume, and it reports no inverse
// inertia, so contacts never turn it.
//
// The fades work on the level's graphics manager ("graphics2"): its
// dissolveAmount goes from 1 down to 0 at the level's start (times 0.97 per
// frame) and from near 0 up to 1 at death (times 1.15 per frame).
class PlayerPhysics : public RigidBody {
    ENABLE_REFLECTOR_AND_DC(PlayerPhysics)
public:
    enum Direction : int32_t {
        UP = 0,
        DOWN = 1,
        LEFT = 2,
        RIGHT = 3,
        STRAFE_RIGHT = 4,
        STRAFE_LEFT = 5,
        SPRINT = 6,
        NUM_DIRECTIONS = 7,
    };
    enum DirectionsXBOX : int32_t {
        X_UP = 0,
        X_DOWN = 1,
        X_LEFT = 2,
        X_RIGHT = 3,
        X_STRAFE_RIGHT = 4,
        X_STRAFE_LEFT = 5,
        X_SPRINT = 6,
        X_NUM_DIRECTIONS = 7,
    };
    enum FireMode : int32_t {
        FM_BURST = 0,
        FM_SHOTGUN = 1,
        FM_PISTOL = 2,
        NUM_FIRE_MODES = 3,
    };

    // The player's frame, once however many sub-steps the physics takes, in
    // this order: the invincibility and HUD countdowns, the opening fade,
    // the death fade (no motion while it runs, nor in the frame that ends
    // it), the end of the game once won (no motion either), then the door
    // requests are carried out and the rigid body moves.
    bool beginFrame(Seconds frameTime) override;
    // Builds the inversion command (and lets it go: see makeInvertCommand),
    // caches the transform, becomes the level's current player with its
    // "physics" manager and makes its "boundingVolume" the player volume.
    void onLoadComplete() override;
    // The console command "setInvert 'true/false'" bound to this body's
    // setInvert. The body builds it when it loads but offers it to no
    // console: a global command would outlive the body, and the level's
    // console is built after the player.
    ConsoleCommand makeInvertCommand();
    // Shadow bodies that the physics step hands over. The step empties the
    // list before it hands over its own, so it holds those of the latest
    // step only (kept, it would grow by every shadow body in every step).
    void addShadow(Handle<PhysicsComponent> shadow);
    void clearShadows() { shadowList.clear(); }
    // "true" inverts the camera, "false" restores it; any other text is
    // logged as "<text> is invalid" and changes nothing.
    void setInvert(String state);
    void setInvert(bool state);
    // True about once in a hundred calls (one draw of the engine's random
    // generator, modulo 100, is 0).
    bool determineHit();
    bool getFlashlightStatus() const { return hasFlashlight; }
    // Queues a request to open or close `door`; never merged or checked.
    // The next step carries the requests out in order, each once (a door
    // that is gone by then is passed over), and empties the queue: a door
    // trigger that the player stands in queues an open every frame, and
    // opening an open door does nothing.
    void addDoor(Handle<DoorPhysics> door, bool open);
    // Shows or hides the level's HUD ("Hud" below the level, its "hud"
    // component); showing starts the two-second countdown. Nothing when the
    // HUD is not there.
    void displayHUD(bool visible);
    // Puts `texture` on the HUD's second quad for the type "battery" (exact
    // text), on its first quad for any other type.
    void changeHUDTexture(String texture, String type);
    bool getOpening() const { return opening; }
    void setOpening(bool op) { opening = op; }
    bool getDead() const { return dead; }
    void setDead(bool dead_) { dead = dead_; }
    bool getWon() const { return won; }
    void setWon(bool w) { won = w; }
    // The zero 3 x 3 inertia (1 in the last diagonal element), whatever the
    // orientation and the stored tensor.
    Matrix4 getInverseInertia() const override;
    Matrix4 getInverseInertiaWorld() const override;

    int32_t getInvertSign() const { return negOne; }
    float getInvincibilityTime() const { return invincibilityTime; }
    // Refuses a time that is not finite with a warning.
    void setInvincibilityTime(float seconds);
    double getHudDisplayed() const { return hudDisplayed; }
    const std::vector<Handle<PhysicsComponent>>& getShadowList() const { return shadowList; }
    const std::vector<DoorInfo>& getDoorInteractList() const { return doorInteractList; }

protected:
    PlayerPhysics();
    ~PlayerPhysics() override;

private:
    // The level's "graphics2" manager, or null.
    IScreenFade* screenFade() const;
    // Opens or closes the doors of doorInteractList for the player's
    // component, then empties it.
    void carryOutDoorRequests();
    // One step of a won game: the picture dissolves into white (times 1.15
    // per frame, like the death fade), then splashCredits runs, once.
    void endOfGame();

    bool keys[NUM_DIRECTIONS];
    bool xBtns[X_NUM_DIRECTIONS];
    float mouseMoveX;
    float mouseMoveY;
    float joyX;
    float joyY;
    float rotationLimiter;
    float invincibilityTime;
    float fatigue;
    bool hasFlashlight;
    int32_t negOne;
    std::vector<Handle<PhysicsComponent>> shadowList;
    std::vector<DoorInfo> doorInteractList;
    double hudDisplayed;
    bool opening;
    bool dead;
    bool won;
    bool creditsRolled;  // splashCredits has run for this win
};
