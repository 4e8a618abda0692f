#pragma once

// The player's entity tree for the camera, flashlight and HUD actions: the
// level's "Player" with its "player", "transform" and "sound", a child
// "camera" whose offset ("parentFollower") the camera actions move, and,
// on request, a flashlight to pick up (an item with a body and a child
// "flashlight" holding the light, its sound and its behaviour tree).

#include "support/GameLevelTestSupport.h"

#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "game/player/PlayerComponent.h"
#include "physics/bodies/PhysicsComponent.h"
#include "render/components/LightComponent.h"

#include <cstdint>

namespace gametest {

// Virtual-key codes the player reads.
constexpr int32_t KEY_W = 87, KEY_S = 83, KEY_A = 65, KEY_D = 68, KEY_SHIFT = 16, KEY_CTRL = 17, KEY_F = 70,
                  KEY_TAB = 9;

class PlayerActionTest : public GameLevelTest {
protected:
    void SetUp() override {
        GameLevelTest::SetUp();
        player = make("Player");
        add<TransformComponent>(player, "transform");
        playerSound = sounds(player, {"Footstep", "Crouch"});
        playerComp = add<PlayerComponent>(player, "player");
        ASSERT_TRUE(playerComp.lookup());
        // The camera has no transform of its own here: the player then
        // looks for nothing under its reticle (no map is needed).
        camera = make("camera", up(player));
        cameraFollower = add<TransformOffsetComponent>(camera, "parentFollower");
        get(cameraFollower)->setPositionOffset(eye);
    }

    PlayerComponent* pc() { return get(playerComp); }
    // A key pressed or released, as the input system sends it.
    void keyDown(int32_t key) { send(KeyDownMessage, key); }
    void keyUp(int32_t key) { send(KeyUpMessage, key); }
    static void send(MessageType& type, int64_t value) { type.call(value); }
    static void send(MessageType& type) { type.call(); }
    // The player listens to the keys as in the game.
    void listen() { pc()->onLoadComplete(); }

    // The flashlight lying in the level: the item "Pickup" with a body and
    // its child "flashlight" (light, sound, the "Flashlight" tree).
    void makeFlashlight() {
        item = make("Pickup");
        add<TransformComponent>(item, "transform");
        body = add<PhysicsComponent>(item, "physics");
        lamp = make("flashlight", up(item));
        add<TransformComponent>(lamp, "transform");
        light = add<LightComponent>(lamp, "graphics2");
        get(light)->setVisible(false);
        lampSound = sounds(lamp, {"FlashlightOn", "FlashlightOff", "Footstep"});
        runTree(lamp, "Flashlight");
    }
    void pickUp() { pc()->pickupFlashlight(body); }
    // The offset of the entity holding the flashlight (set by the pick-up).
    TransformOffsetComponent* holderFollower() {
        return get(get(item)->getComponentAs<TransformOffsetComponent>(str("parentFollower")));
    }

    // The action of class A that the entity runs.
    template <class A>
    A* actionOf(Handle<Entity> e) {
        for (const Handle<Object>& child : get(e)->getChildren())
            if (A* a = checked_handle_cast<A>(child).lookup().get())
                return a;
        return nullptr;
    }

    const Vec4 eye{0.0f, 1.0f, 0.0f, 0.0f};
    Handle<Entity> player, camera, item, lamp;
    Handle<PlayerComponent> playerComp;
    Handle<SoundComponent> playerSound, lampSound;
    Handle<TransformOffsetComponent> cameraFollower;
    Handle<PhysicsComponent> body;
    Handle<LightComponent> light;
};

}  // namespace gametest
