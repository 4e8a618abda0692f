// What one more light costs in a frame: the whole deferred frame of a small
// room (floor, boxes, two sphere lights) drawn with one more light against
// the same frame without it (the extra light is made invisible), interleaved
// on the same device. One pair for a shadowed spot light (its shadow map
// renders the world once more), one for an unshadowed sphere light. Each
// frame waits for the device to finish; the time is the wall clock, since a
// software rasteriser draws on threads of its own. The counter "ratio" is
// (frame with the light) / (frame without it).

#include "support/InterleavedPair.h"
#include "support/SourceTree.h"

#include "core/io/AssetSystem.h"
#include "core/level/Coordinator.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"
#include "core/math/Quaternion.h"
#include "core/object/ObjectMap.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "platform/gl/GfxDevice.h"
#include "platform/input/EventPump.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/components/LightComponent.h"
#include "render/device/GraphicsSystem2.h"
#include "render/drawables/ModelGraphicsComponent2.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/ViewerComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// Copies a C string into an engine String; every name, component key and manager key in the room
// goes through it.
String str(const char* s) {
    return String::copyFrom(s);
}

// Rotation by angle about the X axis in half-angle form: for the lamps' 1.5707964 (a quarter turn)
// the first two values are both about 0.7071.
Quaternion aboutX(float angle) {
    return Quaternion(std::cos(angle / 2), std::sin(angle / 2), 0, 0);
}

// The scene both pairs draw. The constructor boots the engine and builds the level; the destructor
// tears it down in reverse. spot and sphere are the two lights the pairs switch on and off.
struct Room {
    Room() {
        // With overwrite 0, values already in the environment win, so a caller can still choose
        // another video driver.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("KIVRA_HEADLESS", "1", 0);
        // Kept so the destructor can restore the working folder after the engine has run from the
        // game's bin folder.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(gameTreeRoot()) / "bin");
        // The systems must exist before the window is sized; the resize event gives it 320 by 240
        // through the same wndProc path a real resize takes.
        SystemSystem::bootstrap();
        WindowSystem2* window = getSystemDeref<WindowSystem2>();
        PlatformEvent e;
        e.type = PlatformEvent::Type::WindowResized;
        e.width = 320;
        e.height = 240;
        window->wndProc(e);
        graphics = getSystemDeref<GraphicsSystem2>();

        level = construct<Coordinator>(defaultAllocationCategory);
        level.lookup()->setName(str("BenchLevel"));
        manager = checked_handle_cast<GraphicsManager2>(level.lookup()->getManager(str("graphics2")));
        // A ScreenViewer is added only when the level has none at that path, so the level never
        // ends up with two.
        if (!level.lookup()->getDescendantByPath(str("ScreenViewer")).lookup()) {
            Handle<Entity> sv = entity("ScreenViewer", up(level));
            sv.lookup()->addComponent<TransformComponent>(str("transform"));
            sv.lookup()
                ->addComponent<ViewerComponent>(str("viewer"))
                .lookup()
                ->setProjectionType(ViewerComponent::PARALLEL);
        }
        // The map and its grid.
        map = construct<MapRootEntity>(defaultAllocationCategory);
        map.lookup()->setName(str("Map"));
        map.lookup()->setParent(up(level));
        TransformComponent* mt = map.lookup()->addComponent<TransformComponent>(str("transform")).lookup().get();
        // The grid spans 40 by 40 in cells of 2, so 20 cells a side. updateSize comes last so it
        // sees the cell size, size and position set before it.
        mt->setScale(Vec4(40, 40, 40, 0));
        Handle<Entity> holder = entity(".MapData_partitioningGrid", up(map));
        PartitioningGrid* g = holder.lookup()->addComponent<PartitioningGrid>(str("partitioning")).lookup().get();
        g->setCellSize(2.0f);
        g->setSize(Vec4(40, 0, 40, 0));
        g->setPosition(Vec4(0, 0, 0, 1));
        g->updateSize();

        // The camera sits 10 up and 8 back. Its pitch is atan2(10, 8), about 0.896 radians or 51
        // degrees, the slope of the line from the camera to the origin.
        Handle<Entity> cam = placed("Camera", up(level), Vec4(0, 10, -8, 1), Vec4(1, 1, 1, 0));
        cam.lookup()
            ->getComponentAs<TransformComponent>(str("transform"))
            .lookup()
            ->setOrientation(aboutX(std::atan2(10.0f, 8.0f)));
        cam.lookup()->addComponent<ViewerComponent>(str("viewer"));
        manager.lookup()->pushCamera(cam);

        model("Floor", Vec4(0, -0.5f, 0, 1), Vec4(20, 1, 20, 0));
        // The six boxes sit at x = -5, -3, -1, 1, 3, 5, and z cycles through -1, 0, 1 because of i
        // % 3.
        for (int i = 0; i < 6; ++i)
            model("Box", Vec4(-5.0f + 2.0f * float(i), 0.5f, float(i % 3) - 1.0f, 1), Vec4(1, 1, 1, 0));
        // Two unshadowed sphere lights stay on in every frame. The shadowed spot (reach 12) and
        // the extra sphere (reach 4) are kept so the pairs can toggle them.
        light(Vec4(-3, 2, 0, 1), false, false, 5.0f);
        light(Vec4(3, 2, 1, 1), false, false, 5.0f);
        spot = light(Vec4(0, 6, 0, 1), true, true, 12.0f);
        sphere = light(Vec4(1, 1.5f, -1, 1), false, false, 4.0f);
        // Runs once, after every lamp exists, so each dummy has followed its lamp before the first
        // frame is drawn.
        parentFollowers();
    }
    ~Room() {
        // The level is destroyed and cremated before the systems shut down. The working folder is
        // restored last.
        if (Coordinator* c = level.lookup().get())
            c->murder();
        cremateDeadObjects();
        SystemSystem::shutdown();
        std::filesystem::current_path(previous);
    }

    // Lets typed handles be passed where the parent is taken as a plain Object handle.
    template <class T>
    static Handle<Object> up(const Handle<T>& h) {
        return unchecked_handle_cast<Object>(h);
    }
    Handle<Entity> entity(const char* name, Handle<Object> parent) {
        Handle<Entity> e = construct<Entity>(defaultAllocationCategory);
        e.lookup()->setName(str(name));
        e.lookup()->setParent(parent);
        return e;
    }
    Handle<Entity> placed(const char* name, Handle<Object> parent, Vec4 position, Vec4 scale) {
        Handle<Entity> e = entity(name, parent);
        TransformComponent* t = e.lookup()->addComponent<TransformComponent>(str("transform")).lookup().get();
        t->setPosition(position);
        t->setScale(scale);
        return e;
    }
    void model(const char* name, Vec4 position, Vec4 scale) {
        Handle<Entity> e = placed(name, up(level), position, scale);
        ModelGraphicsComponent2* m = e.lookup()->addComponent<ModelGraphicsComponent2>(str("graphics2")).lookup().get();
        m->setMeshName(str("unitCube"));
        m->setTextureName(str("flatNormal.dds"));
        m->setLayer(SceneGraph::WORLD_UNCONDITIONAL);
        m->onLoadComplete();
    }
    Handle<LightComponent> light(Vec4 position, bool isSpot, bool shadows, float reach) {
        // Lamps hang under the map, not the level, and each is turned a quarter turn about X.
        Handle<Entity> lamp = placed("Lamp", up(map), position, Vec4(1, 1, 1, 0));
        lamp.lookup()
            ->getComponentAs<TransformComponent>(str("transform"))
            .lookup()
            ->setOrientation(aboutX(1.5707964f));
        lamp.lookup()->addComponent<ViewerComponent>(str("viewer"));
        // The child dummy holds a box volume marked as a partitioning dummy. Its handle goes into
        // volumes so parentFollowers can update it.
        Handle<Entity> dummy = placed(".partitioningDummy", up(lamp), position, Vec4(1, 1, 1, 0));
        BoundingVolume* v = dummy.lookup()->addComponent<BoundingVolume>(str("boundingVolume")).lookup().get();
        v->setVolumeType(BV_BOX);
        v->setIsPartitioningDummy(true);
        volumes.push_back(v->getTypedHandle());
        dummy.lookup()->addComponent<TransformOffsetComponent>(str("parentFollower"));
        Handle<LightComponent> l = lamp.lookup()->addComponent<LightComponent>(str("graphics2"));
        l.lookup()->setLayer(SceneGraph::LIGHT);
        l.lookup()->setIsSpot(isSpot);
        l.lookup()->setCastShadows(shadows);
        l.lookup()->setLightFalloffEnd(reach);
        l.lookup()->onLoadComplete();
        return l;
    }
    void parentFollowers() {
        // The parentFollower manager moves each dummy to its lamp first, and only then does each
        // volume run its doFrame, so the volume is computed from the followed transform.
        level.lookup()->getManager(str("parentFollower")).lookup()->doFrame();
        for (const Handle<BoundingVolume>& v : volumes)
            v.lookup()->doFrame();
    }

    // Each frame waits in finish before the next begins, so frames never overlap and the time for
    // n frames covers all of their work.
    void frames(int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
            graphics->beginFrame();
            manager.lookup()->doFrame();
            graphics->endFrame();
            graphics->getDevice()->finish();
        }
    }

    std::filesystem::path previous;
    GraphicsSystem2* graphics = nullptr;
    Handle<Coordinator> level;
    Handle<GraphicsManager2> manager;
    Handle<MapRootEntity> map;
    std::vector<Handle<BoundingVolume>> volumes;
    Handle<LightComponent> spot;
    Handle<LightComponent> sphere;
};

void costOf(benchmark::State& state, bool shadowedSpot) {
    Room room;
    // In the spot pair the extra sphere stays hidden for the whole run, and the other way round.
    // The two sides then differ only by the extra light.
    LightComponent* extra = (shadowedSpot ? room.spot : room.sphere).lookup().get();
    LightComponent* other = (shadowedSpot ? room.sphere : room.spot).lookup().get();
    other->setVisible(false);
    // The sides alternate, so each one sets the visibility it needs before drawing rather than
    // relying on what the previous side left.
    bench_pair::runInterleavedWallClock(
        state,
        [&](int64_t n) {
            extra->setVisible(true);
            room.frames(n);
        },
        [&](int64_t n) {
            extra->setVisible(false);
            room.frames(n);
        },
        4, 0.0);
}

void BM_OneMoreShadowedSpotLight(benchmark::State& state) {
    costOf(state, true);
}
void BM_OneMoreSphereLight(benchmark::State& state) {
    costOf(state, false);
}

}  // namespace

// A fixed 60 iterations, reported in milliseconds.
BENCHMARK(BM_OneMoreShadowedSpotLight)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_OneMoreSphereLight)->Unit(benchmark::kMillisecond)->Iterations(60);
