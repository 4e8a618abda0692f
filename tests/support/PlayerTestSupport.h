#pragma once

// The player's entity tree in a drawn level (see SceneTestSupport.h): a map
// with its partitioning grid, the entity "Player" with its transform, rigid
// body, player volume and "player" component, its child "camera" (transform,
// "parentFollower" at eye height, viewer) and "reticle" (a screen quad), and
// the HUD's "Hud/BatteryCount" text. The level's "master" clock runs on the
// deterministic time source, so a step of a given length in seconds is exact
// for binary fractions. The player's own messages are recorded in the order
// they were sent.

#include "support/FakeReflectedThing.h"
#include "support/RecordingCall.h"
#include "support/SceneTestSupport.h"
#include "support/TestHelpers.h"

#include "core/base/Assertions.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "game/player/PlayerComponent.h"
#include "physics/bodies/RigidBody.h"
#include "render/text/TextComponent2.h"

#include <cmath>
#include <string>
#include <vector>

namespace playertest {

using testhelpers::get;
using testhelpers::str;
using testhelpers::up;

// One message of the player's kinds: its name and its arguments.
struct SentMessage {
    std::string type;
    std::vector<Variant> args;

    bool flag(size_t i) const { return i < args.size() && args[i].get<bool>().value; }
};

// Records every message of the player's seven kinds while a test points it
// at a list. Program lifetime: the post office holds its handlers.
class PlayerMessageRecorder : public RecordingCall<SentMessage> {
public:
    static PlayerMessageRecorder& instance() {
        static PlayerMessageRecorder* recorder = new PlayerMessageRecorder();
        return *recorder;
    }

    void subscribe() {
        for (const MessageType* type : types())
            PostOffice().registerMessageHandler(ReflectorPtr(type), ReflectorPtr(this));
    }
    void unsubscribe() {
        for (const MessageType* type : types())
            PostOffice().unregisterMessageHandler(ReflectorPtr(type), ReflectorPtr(this));
    }

private:
    PlayerMessageRecorder() : RecordingCall<SentMessage>("PlayerMessageRecorder"_s, 4) {}
    static std::vector<const MessageType*> types() {
        return {&PlayerComponent::FlashlightOn,      &PlayerComponent::PlayerCrouchMessage,
                &PlayerComponent::LeanLeftMessage,   &PlayerComponent::LeanRightMessage,
                &PlayerComponent::LeanReturnMessage, &PlayerComponent::StopLeaningMessage,
                &PlayerComponent::DisplayHUDMessage};
    }
};

// Message boxes of assertions, captured instead of shown.
inline std::vector<std::string>& assertionBoxes() {
    static std::vector<std::string> list;
    return list;
}

class PlayerTest : public scenetest::SceneTest {
protected:
    // Eye height of the camera above the player's position.
    static constexpr float kEye = 1.6f;

    void SetUp() override {
        Assertions::Hooks h = Assertions::defaultHooks();
        h.isDebuggerPresent = [] { return false; };
        h.breakIntoDebugger = [] {};
        h.showMessageBox = [](const char*, const char* body, MessageBox::Icon) { assertionBoxes().push_back(body); };
        oldHooks = Assertions::setHooks(h);
        assertionBoxes().clear();
        scenetest::SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        getSystemDeref<TimeSystem>()->setSource(str("BSTimeSource"));
        ticksPerSecond = double(getSystemDeref<TimeSystem>()->getTicksPerSecondCache());
        ASSERT_GT(ticksPerSecond, 0.0);

        texture("reticle.dds", 255, 255, 255);
        texture("reticleObject.dds", 255, 200, 90);
        mapRoot = map("Map", 40.0f, 2.0f);
        playerEntity = entity("Player");
        transform = add<TransformComponent>(playerEntity, "transform");
        get(transform)->setPosition(Vec4(0, 0, 0, 1));
        body = add<RigidBody>(playerEntity, "physics");
        get(body)->onLoadComplete();
        volume = add<BoundingVolume>(playerEntity, "boundingVolume");
        get(volume)->setVolumeType(BV_PLAYER);
        get(volume)->setHitBox(Vec4(0.6f, 1.8f, 1.0f, 0.0f));
        playerHandle = add<PlayerComponent>(playerEntity, "player");

        camera = entity("camera", up(playerEntity));
        cameraTransform = add<TransformComponent>(camera, "transform");
        follower = add<TransformOffsetComponent>(camera, "parentFollower");
        get(follower)->setPositionOffset(Vec4(0, kEye, 0, 0));
        viewer = add<ViewerComponent>(camera, "viewer");

        Placed reticlePlace = placed("reticle", Vec4(0.5f, 0.375f, 0, 1), Vec4(0.05f, 0.05f, 1, 0), up(playerEntity));
        reticle = quad(reticlePlace, "reticle.dds", SceneGraph::SCREEN);

        Handle<Entity> hud = entity("Hud");
        Handle<Entity> count = entity("BatteryCount", up(hud));
        add<TransformComponent>(count, "transform");
        batteryText = add<TextComponent2>(count, "graphics2");
        get(batteryText)->setText(str("x 0"));

        PlayerMessageRecorder::instance().subscribe();
        PlayerMessageRecorder::instance().sink = &sent;
        p()->onLoadComplete();
        get(follower)->doFrame();
    }

    void TearDown() override {
        PlayerMessageRecorder::instance().sink = nullptr;
        PlayerMessageRecorder::instance().unsubscribe();
        scenetest::SceneTest::TearDown();
        Assertions::setHooks(oldHooks);
    }

    PlayerComponent* p() { return get(playerHandle); }
    RigidBody* b() { return get(body); }

    // One frame of `seconds` on the level's "master" clock: the player's
    // frame, then the camera follows the body.
    void step(double seconds) {
        get(level)->getMasterTimer()->newFrame(TimerTicks(std::llround(seconds * ticksPerSecond)));
        p()->doFrame();
        get(follower)->doFrame();
    }
    // The force the last frame added to the body (the accumulator is
    // emptied first).
    Vec4 forceOfStep(double seconds) {
        b()->clearAccumulator();
        step(seconds);
        return b()->getNetForce();
    }

    static void keyDown(int key) { KeyDownMessage.call(int64_t(key)); }
    static void keyUp(int key) { KeyUpMessage.call(int64_t(key)); }
    static void mouseMove(float x, float y) { MouseMove.call(double(x), double(y)); }
    static void click() { MouseDownMessage.call(int64_t(1), 0.5, 0.5); }

    // The names of the recorded messages, each with its bool argument when
    // it has one ("FlashlightOn(1)").
    std::vector<std::string> sentNames() const {
        std::vector<std::string> out;
        for (const SentMessage& m : sent)
            out.push_back(m.type + (m.args.empty() ? "" : m.flag(0) ? "(1)" : "(0)"));
        return out;
    }

    std::string reticleTexture() { return get(reticle)->getTextureName().toCString(); }
    std::string batteryCountText() { return get(batteryText)->getText().toCString(); }

    double ticksPerSecond = 0.0;
    Handle<MapRootEntity> mapRoot;
    Handle<Entity> playerEntity;
    Handle<TransformComponent> transform;
    Handle<RigidBody> body;
    Handle<BoundingVolume> volume;
    Handle<PlayerComponent> playerHandle;
    Handle<Entity> camera;
    Handle<TransformComponent> cameraTransform;
    Handle<TransformOffsetComponent> follower;
    Handle<ViewerComponent> viewer;
    Handle<QuadComponent2> reticle;
    Handle<TextComponent2> batteryText;
    std::vector<SentMessage> sent;
    Assertions::Hooks oldHooks{};
};

}  // namespace playertest
