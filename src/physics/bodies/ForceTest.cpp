/*
 * Records which of six movement keys are held. onLoadComplete resolves the sibling "physics" body
 * and subscribes handleKeyMessage to the global post office's key-down and key-up messages. Each
 * message maps its key to a direction and sets or clears that flag, which isKeyHeld reads.
 * unsubscribe withdraws both subscriptions, and onMurder calls it before the base class's
 * teardown.
 */
#include "physics/bodies/ForceTest.h"

#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"

namespace {

// The Windows virtual-key codes of the letter keys are their capitals.
int32_t directionOfKey(int32_t key) {
    // Keys outside the six answer -1, which handleKeyMessage ignores; lower-case letters such as
    // 'w' are among them.
    switch (key) {
        case 'W':
            return ForceTest::UP;
        case 'S':
            return ForceTest::DOWN;
        case 'Q':
            return ForceTest::LEFT;
        case 'E':
            return ForceTest::RIGHT;
        case 'D':
            return ForceTest::STRAFE_RIGHT;
        case 'A':
            return ForceTest::STRAFE_LEFT;
        default:
            return -1;
    }
}

}  // namespace

// keys{} starts all six flags false.
ForceTest::ForceTest() : keys{} {}

ForceTest::~ForceTest() = default;

void ForceTest::doFrame() {
    body.lookup();
}

void ForceTest::handleKeyMessage(const ReflectorPtr& messageType, int32_t key) {
    const int32_t direction = directionOfKey(key);
    if (direction < 0)
        return;
    if (messageType.get() == &KeyDownMessage)
        keys[direction] = true;
    else if (messageType.get() == &KeyUpMessage)
        keys[direction] = false;
}

bool ForceTest::isKeyHeld(int32_t direction) const {
    // A direction outside 0 to 5 answers false instead of reading past the array.
    return direction >= 0 && direction < NUM_DIRECTIONS && keys[direction];
}

void ForceTest::onLoadComplete() {
    body = getSiblingAs<RigidBody>("physics"_s);
    // Drops any earlier subscription first, so a second load does not register the handler twice.
    unsubscribe();
    keyHandler = bind("handleKeyMessage"_s);
    PostOffice().registerMessageHandler(ReflectorPtr(&KeyDownMessage), keyHandler);
    PostOffice().registerMessageHandler(ReflectorPtr(&KeyUpMessage), keyHandler);
}

void ForceTest::unsubscribe() {
    if (!keyHandler)
        return;
    PostOffice().unregisterMessageHandler(ReflectorPtr(&KeyDownMessage), keyHandler);
    PostOffice().unregisterMessageHandler(ReflectorPtr(&KeyUpMessage), keyHandler);
    // The empty handle makes a later unsubscribe, for example from onMurder, return at once.
    keyHandler = ReflectorPtr();
}

void ForceTest::onMurder() {
    unsubscribe();
    SimpleComponent::onMurder();
}
