// The game's first real level: one whole frame of Beta (every manager of the
// level, the system updaters, the software renderer at 1280 x 720), the
// player standing in the room with the flashlight on, against a frame of an
// empty level with a camera in the same process at the same size. Both are
// Coordinator frames followed by the cremation the game loop does and a
// finish of the device, timed on the wall clock (the rasteriser's threads do
// the drawing); interleaved. Also reported: Beta's frames per second.
//
// The level is built by the game's own scripts, so the benchmark runs from
// the source tree's bin/ (its "../scripts" and "../python.zip").

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "support/InterleavedPair.h"
#include "support/ScriptedEngine.h"
#include "support/SourceTree.h"

#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/message/MessageType.h"
#include "core/object/ObjectMap.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"
#include "core/window/WindowSystem2.h"
#include "game/player/PlayerComponent.h"
#include "platform/gl/GfxDevice.h"
#include "platform/input/EventPump.h"
#include "program/GameScripts.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/python/PythonIntegration.h"
#include "render/device/GraphicsSystem2.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/ViewerComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

struct BetaWorld {
    // First: it outlives the levels the destructor murders.
    ScriptedEngine engine;

    BetaWorld() {
        if (TimeSystem* time = getSystemDeref<TimeSystem>())
            time->setSource("BSTimeSource"_s);
        if (WindowSystem2* window = getSystemDeref<WindowSystem2>()) {
            PlatformEvent e;
            e.type = PlatformEvent::Type::WindowResized;
            e.width = 1280;
            e.height = 720;
            window->wndProc(e);
        }
        graphics = getSystemDeref<GraphicsSystem2>();

        beta = loadLevel("Beta"_s);
        if (GameLoopSystem* loop = GameLoop())
            loop->setCurrentlyActiveCoordinator(beta);

        empty = construct<Coordinator>(defaultAllocationCategory);
        empty.lookup()->setName("Empty"_s);
        Handle<GraphicsManager2> manager =
            checked_handle_cast<GraphicsManager2>(empty.lookup()->getManager("graphics2"_s));
        Handle<Entity> cam = construct<Entity>(defaultAllocationCategory);
        cam.lookup()->setName("Camera"_s);
        cam.lookup()->setParent(unchecked_handle_cast<Object>(empty));
        cam.lookup()->addComponent<TransformComponent>("transform"_s).lookup()->setPosition(Vec4(0, 1, -5, 1));
        cam.lookup()->addComponent<ViewerComponent>("viewer"_s);
        if (GraphicsManager2* m = manager.lookup().get())
            m->pushCamera(cam);
    }
    ~BetaWorld() {
        for (Handle<Coordinator> h : {beta, empty})
            if (Coordinator* c = h.lookup().get())
                if (!c->isDying())
                    c->murder();
    }

    template <class T>
    T* at(const char* path) {
        Coordinator* level = beta.lookup().get();
        return level ? checked_handle_cast<T>(level->getDescendantByPath(String::copyFrom(path))).lookup().get()
                     : nullptr;
    }

    // The player at (x, 0, z) turned by `yaw` about the vertical, the camera
    // pitched down by `pitch`.
    void stand(float x, float z, float yaw, float pitch) {
        if (TransformComponent* t = at<TransformComponent>("Player/transform")) {
            t->setPosition(Vec4(x, 0, z, 1));
            t->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 1, 0, 0), yaw));
        }
        if (auto* offset = at<TransformOffsetComponent>("Player/camera/parentFollower"))
            offset->setOrientationOffset(Quaternion::fromAxisAngle(Vec4(1, 0, 0, 0), pitch));
    }

    // One frame of the level as the game loop runs it: the clock, the
    // level's updaters (the renderer's begin, frame and present among them),
    // the cremation; then the device is waited for.
    void frame(Handle<Coordinator> level) {
        if (TimeKeeper* clock = GameLoop() ? GameLoop()->getTime() : nullptr)
            clock->newFrame(68);  // 1/60 s at the deterministic source's 4096 ticks a second
        if (Coordinator* c = level.lookup().get())
            c->doFrame();
        cremateDeadObjects();
        if (graphics && graphics->getDevice())
            graphics->getDevice()->finish();
    }

    // The flashlight picked up from its crate (the level's own interaction),
    // switched on, and the player standing in the middle of the room looking
    // at the south wall.
    bool takeFlashlight() {
        PlayerComponent* player = at<PlayerComponent>("Player/player");
        if (!player)
            return false;
        // A battery that lasts the whole run.
        player->setBatteryLifetime(1.0e9);
        stand(-1.5f, 2.5f, 0.0f, std::atan2(0.54f, 1.5f));
        frame(beta);
        frame(beta);
        KeyDownMessage.call(int64_t('E'));
        if (!player->getHasFlashlight())
            return false;
        if (!player->isFlashlightOn())
            KeyDownMessage.call(int64_t('F'));
        stand(3.0f, -6.0f, 3.1415927f, 0.0f);
        frame(beta);
        return player->isFlashlightOn();
    }

    GraphicsSystem2* graphics = nullptr;
    Handle<Coordinator> beta;
    Handle<Coordinator> empty;
};

void BM_BetaFrameVsEmptyFrame(benchmark::State& state) {
    BetaWorld world;
    if (!world.graphics || !world.graphics->getDevice() || !world.beta.lookup() || !world.empty.lookup()) {
        state.SkipWithError("Beta did not load, or there is no graphics device");
        return;
    }
    if (!world.takeFlashlight()) {
        state.SkipWithError("the player could not take the flashlight and switch it on");
        return;
    }
    bench_pair::runInterleavedWallClock(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                world.frame(world.beta);
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                world.frame(world.empty);
        },
        1, 2.0);
    state.counters["ours_ms"] = state.counters["ours_ns"] / 1e6;
    state.counters["anchor_ms"] = state.counters["anchor_ns"] / 1e6;
    state.counters["beta_fps"] = state.counters["ours_ns"] > 0 ? 1e9 / state.counters["ours_ns"] : 0.0;
    PlayerComponent* player = world.at<PlayerComponent>("Player/player");
    state.counters["flashlight_on"] = player && player->isFlashlightOn() ? 1 : 0;
}
BENCHMARK(BM_BetaFrameVsEmptyFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
