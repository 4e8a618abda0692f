#include "physics/bodies/PlayerPhysics.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/IShowable.h"
#include "core/math/Random.h"
#include "physics/bodies/IHudPicture.h"
#include "physics/bodies/IScreenFade.h"
#include "physics/bodies/PhysicsManager.h"
#include "physics/shapes/BoundingVolume.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The opening fade multiplies the dissolve by this every frame and ends
// below kFadeFloor; the death fade multiplies by kDeathFactor and ends above
// kFadeCeiling.
constexpr float kOpeningFactor = 0.97f;
constexpr float kDeathFactor = 1.15f;
constexpr float kFadeFloor = 0.005f;
constexpr float kFadeCeiling = 0.995f;
constexpr double kHudSeconds = 2.0;

}  // namespace

PlayerPhysics::PlayerPhysics()
    : keys{},
      xBtns{},
      mouseMoveX(0.0f),
      mouseMoveY(0.0f),
      joyX(0.0f),
      joyY(0.0f),
      rotationLimiter(0.0f),
      invincibilityTime(0.0f),
      fatigue(0.0f),
      hasFlashlight(false),
      negOne(-1),
      hudDisplayed(0.0),
      opening(true),
      dead(false),
      won(false),
      creditsRolled(false) {}

PlayerPhysics::~PlayerPhysics() = default;

IScreenFade* PlayerPhysics::screenFade() const {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return nullptr;
    return dynamic_cast<IScreenFade*>(level->getManager("graphics2"_s).lookup().get());
}

ConsoleCommand PlayerPhysics::makeInvertCommand() {
    return ConsoleCommand("setInvert"_s, "'true/false'"_s, "Inverts the camera."_s, bind("setInvert"_s));
}

void PlayerPhysics::onLoadComplete() {
    makeInvertCommand();
    setTransformComponent();
    if (Coordinator* level = getAncestorOfType<Coordinator>().lookup().get())
        if (PhysicsManager* physics =
                checked_handle_cast<PhysicsManager>(level->getManager("physics"_s)).lookup().get())
            physics->setPlayer(getTypedHandle());
    if (BoundingVolume* volume = getSiblingAs<BoundingVolume>("boundingVolume"_s).lookup().get())
        volume->setVolumeType(BV_PLAYER);
}

bool PlayerPhysics::beginFrame(Seconds frameTime) {
    if (invincibilityTime > 0.0f) {
        invincibilityTime -= static_cast<float>(frameTime);
        if (invincibilityTime < 0.0f)
            invincibilityTime = 0.0f;
    }
    if (hudDisplayed > 0.0) {
        hudDisplayed -= frameTime;
        if (hudDisplayed <= 0.0)
            displayHUD(false);
    }
    if (opening) {
        if (IScreenFade* fade = screenFade()) {
            const float amount = fade->getDissolveAmount();
            if (amount < kFadeFloor) {
                fade->setDissolveAmount(0.0f);
                opening = false;
            } else {
                fade->setDissolveAmount(amount * kOpeningFactor);
            }
        }
    }
    if (dead) {
        IScreenFade* fade = screenFade();
        if (!fade)
            return false;
        float amount = fade->getDissolveAmount();
        // A death that starts on a clear picture (the usual case once the
        // opening fade is over) starts from the smallest visible dissolve;
        // multiplying 0 would never show the death.
        if (amount < kFadeFloor)
            amount = kFadeFloor;
        if (amount > kFadeCeiling) {
            fade->setDissolveAmount(1.0f);
            dead = false;
        } else {
            fade->setDissolveAmount(amount * kDeathFactor);
        }
        return false;
    }
    if (won) {
        endOfGame();
        return false;
    }
    carryOutDoorRequests();
    return RigidBody::beginFrame(frameTime);
}

void PlayerPhysics::carryOutDoorRequests() {
    if (doorInteractList.empty())
        return;
    // The doors see the player's component, whose entity's place decides
    // the way a door swings; the body is a component of the same entity and
    // serves when the player has none.
    Handle<AbstractComponent> player;
    if (Entity* entity = checked_handle_cast<Entity>(getParent()).lookup().get())
        player = entity->getComponent("player"_s);
    if (!player.lookup())
        player = unchecked_handle_cast<AbstractComponent>(getTypedHandle());
    // Taken out first: a request that a door's sound or script adds while
    // these are carried out waits for the next step.
    const std::vector<DoorInfo> requests = std::exchange(doorInteractList, {});
    for (const DoorInfo& request : requests) {
        DoorPhysics* door = request.door.lookup().get();
        if (!door || door->isDying())
            continue;
        if (request.open)
            door->openDoor(player);
        else
            door->closeDoor(player);
    }
}

void PlayerPhysics::endOfGame() {
    // The picture whitens out from the credits trigger's first touch of
    // white, as fast as a death darkens it; once it is white (or there is no
    // picture to fade) the credits take over, once.
    IScreenFade* fade = screenFade();
    const float amount = fade ? fade->getDissolveAmount() : 0.0f;
    if (fade && amount <= kFadeCeiling) {
        fade->setDissolveAmount(std::min(std::max(amount, kFadeFloor) * kDeathFactor, 1.0f));
        return;
    }
    if (fade)
        fade->setDissolveAmount(1.0f);
    if (creditsRolled)
        return;
    creditsRolled = true;
    splashCredits();
}

void PlayerPhysics::addShadow(Handle<PhysicsComponent> shadow) {
    shadowList.push_back(shadow);
}

void PlayerPhysics::setInvert(String state) {
    if (state == "true"_s) {
        setInvert(true);
    } else if (state == "false"_s) {
        setInvert(false);
    } else {
        KV_LOG(Logger_::I_WARNING, formatText("%s is invalid", state));
    }
}

void PlayerPhysics::setInvert(bool state) {
    if (state ? negOne < 0 : negOne > 0)
        negOne = -negOne;
}

bool PlayerPhysics::determineHit() {
    return rand15() % 100 == 0;
}

void PlayerPhysics::addDoor(Handle<DoorPhysics> door, bool open) {
    doorInteractList.emplace_back(door, open);
}

void PlayerPhysics::displayHUD(bool visible) {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    Entity* hud = level ? checked_handle_cast<Entity>(level->getChild("Hud"_s)).lookup().get() : nullptr;
    if (!hud)
        return;
    IShowable* component = dynamic_cast<IShowable*>(hud->getComponent("hud"_s).lookup().get());
    if (!component)
        return;
    component->setVisible(visible);
    if (visible)
        hudDisplayed = kHudSeconds;
}

void PlayerPhysics::changeHUDTexture(String texture, String type) {
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    Object* hud = level ? level->getChild("Hud"_s).lookup().get() : nullptr;
    if (!hud)
        return;
    Entity* quad =
        checked_handle_cast<Entity>(hud->getChild(type == "battery"_s ? "EntQuad2"_s : "EntQuad1"_s)).lookup().get();
    if (!quad)
        return;
    if (IHudPicture* picture = dynamic_cast<IHudPicture*>(quad->getComponent("graphics2"_s).lookup().get()))
        picture->setTexture(texture);
}

Matrix4 PlayerPhysics::getInverseInertia() const {
    Matrix4 m;
    m.zero();
    m[3][3] = 1.0f;
    return m;
}

Matrix4 PlayerPhysics::getInverseInertiaWorld() const {
    return getInverseInertia();
}

void PlayerPhysics::setInvincibilityTime(float v) {
    if (acceptsValue("setInvincibilityTime", v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     "the value must be finite"))
        invincibilityTime = v;
}
