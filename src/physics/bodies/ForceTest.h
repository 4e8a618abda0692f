#pragma once

#include "core/level/SimpleComponent.h"
#include "core/object/Handle.h"
#include "physics/bodies/RigidBody.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <cstdint>

// A keyboard test bench for a rigid body: records which of six movement keys
// (W, S, Q, E, D, A) are held. It applies nothing to the body.
class ForceTest : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(ForceTest)
public:
    enum Direction : int32_t {
        UP = 0,
        DOWN = 1,
        LEFT = 2,
        RIGHT = 3,
        STRAFE_RIGHT = 4,
        STRAFE_LEFT = 5,
        NUM_DIRECTIONS = 6,
    };

    // Resolves the body and does nothing else.
    void doFrame() override;
    // Sets the key's flag on "KeyDownMessage", clears it on "KeyUpMessage"
    // (compared by identity); other keys and message types change nothing.
    void handleKeyMessage(const ReflectorPtr& messageType, int32_t key);
    void setBody(Handle<RigidBody> r) { body = r; }
    // The body becomes the entity's "physics" component (when it is a rigid
    // body), and handleKeyMessage is subscribed to the key messages of the
    // global post office.
    void onLoadComplete() override;
    // Withdraws the subscriptions, so no key press reaches a dead component.
    void onMurder() override;

    bool isKeyHeld(int32_t direction) const;

protected:
    ForceTest();
    ~ForceTest() override;

private:
    void unsubscribe();

    bool keys[NUM_DIRECTIONS];
    Handle<RigidBody> body;
    ReflectorPtr keyHandler;
};
