/*
 * Sets up a test level on top of the offscreen renderer. Each test gets a fresh Coordinator whose
 * graphics manager draws into RenderTest's window. The project's generated cube and textures are
 * linked into the temporary assets, and three solid-colour textures are written beside them. Tests
 * build the scene through helpers that create named entities under the level (or a given parent)
 * and add components by key. They then call frame() to draw once and read pixels back through
 * screen() and near().
 */
#pragma once

// A level drawn by the renderer under test: the offscreen graphics system of
// RenderTest, one Coordinator with its graphics manager, the screen camera
// the game's scripts would make, and helpers for cameras, maps with their
// partitioning grid, quads and models. The project's generated base content
// (unitCube, black.dds, flatNormal.dds) is linked into the test's assets.

#include "support/DdsTestSupport.h"
#include "support/LevelTestSupport.h"
#include "support/RenderTestSupport.h"

#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/object/ObjectMap.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/drawables/ModelGraphicsComponent2.h"
#include "render/drawables/QuadComponent2.h"
#include "render/scene/GraphicsManager2.h"
#include "render/scene/SceneGraph.h"
#include "render/scene/ViewerComponent.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace scenetest {

using leveltest::get;
using leveltest::str;

class SceneTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        rendertest::RenderTest::SetUp();
        // A fatal ASSERT in the base SetUp only leaves that function, so this check stops setup
        // from going on without a window or device.
        if (HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        const fs::path generated = gameRoot() / "assets";
        // Links rather than copies; makeAssetFolder already made the models and textures folders.
        for (const char* name : {"models/unitCube.KivraModel", "textures/black.dds", "textures/flatNormal.dds"})
            fs::create_symlink(generated / name, root / "assets" / name);
        // Solid colours for tests to look for on screen; red.dds reads back as 255, 128, 64.
        texture("red.dds", 255, 128, 64);
        texture("green.dds", 0, 255, 0);
        texture("blue.dds", 0, 0, 255);
        level = construct<Coordinator>(defaultAllocationCategory);
        get(level)->setName(str("TestLevel"));
        manager = checked_handle_cast<GraphicsManager2>(get(level)->getManager(str("graphics2")));
        ASSERT_NE(gm(), nullptr);
        // Made only when the level has no ScreenViewer yet; either way, screenCamera is looked up
        // by path afterwards.
        if (!get(level)->getDescendantByPath(str("ScreenViewer")).lookup()) {
            // What objects.GameObjects.ScreenViewer makes.
            Handle<Entity> sv = entity("ScreenViewer");
            add<TransformComponent>(sv, "transform");
            get(add<ViewerComponent>(sv, "viewer"))->setProjectionType(ViewerComponent::PARALLEL);
        }
        screenCamera = checked_handle_cast<Entity>(get(level)->getDescendantByPath(str("ScreenViewer")));
    }

    void TearDown() override {
        if (Coordinator* c = get(level))
            c->murder();
        // Dead objects are destroyed while the systems still run, before RenderTest's TearDown
        // shuts them down and deletes the folder.
        cremateDeadObjects();
        rendertest::RenderTest::TearDown();
    }

    // A 4 x 4 texture of one colour.
    void texture(const char* name, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        // ddstest takes the colour in blue, green, red, alpha order, hence the swapped arguments.
        rendertest::writeFile(root / "assets" / "textures" / name,
                              ddstest::bgraFile(4, 4, {ddstest::solid(4, 4, b, g, r, a)}));
    }

    GraphicsManager2* gm() { return get(manager); }
    SceneGraph* graph() { return get(gm()->getSceneGraph()); }

    template <class T = Entity>
    Handle<T> entity(const char* name, Handle<Object> parent = Handle<Object>()) {
        // Parented to the level unless another valid parent is given.
        Handle<T> h = construct<T>(defaultAllocationCategory);
        get(h)->setName(str(name));
        get(h)->setParent(parent.isValid() ? parent : unchecked_handle_cast<Object>(level));
        return h;
    }

    template <class T>
    Handle<T> add(Handle<Entity> e, const char* key) {
        return get(e)->template addComponent<T>(str(key));
    }

    Handle<Entity> camera(Vec4 position, const char* name = "Camera") {
        Handle<Entity> cam = entity(name);
        get(add<TransformComponent>(cam, "transform"))->setPosition(position);
        add<ViewerComponent>(cam, "viewer");
        return cam;
    }

    // A map root under the level with a grid of `cell`-sized cells over a
    // square of `extent` around the origin.
    Handle<MapRootEntity> map(const char* name = "Map", float extent = 40.0f, float cell = 2.0f) {
        Handle<MapRootEntity> root = entity<MapRootEntity>(name);
        TransformComponent* t = get(get(root)->addComponent<TransformComponent>(str("transform")));
        t->setPosition(Vec4(0, 0, 0, 1));
        t->setScale(Vec4(extent, extent, extent, 0));
        Handle<Entity> holder = entity(".MapData_partitioningGrid", unchecked_handle_cast<Object>(root));
        PartitioningGrid* g = get(get(holder)->addComponent<PartitioningGrid>(str("partitioning")));
        g->setCellSize(cell);
        // The grid spans extent on x and z only, with 0 in y. updateSize runs last, once cell
        // size, size and position are all set.
        g->setSize(Vec4(extent, 0, extent, 0));
        g->setPosition(Vec4(0, 0, 0, 1));
        g->updateSize();
        return root;
    }

    struct Placed {
        Handle<Entity> entity;
        Handle<TransformComponent> transform;
        TransformComponent* t() const { return get(transform); }
    };

    Placed placed(const char* name, Vec4 position, Vec4 scale, Handle<Object> parent = Handle<Object>()) {
        Placed p;
        p.entity = entity(name, parent);
        p.transform = add<TransformComponent>(p.entity, "transform");
        // w is forced to 1 whatever the caller passed, while scale is used as given.
        position.w = 1;
        p.t()->setPosition(position);
        p.t()->setScale(scale);
        return p;
    }

    Handle<QuadComponent2> quad(const Placed& p, const char* textureName, SceneGraph::Layer layer) {
        Handle<QuadComponent2> q = add<QuadComponent2>(p.entity, "graphics2");
        get(q)->setTextureName(str(textureName));
        get(q)->setLayer(layer);
        get(q)->onLoadComplete();
        return q;
    }

    // A unit cube model; with a map parent it also gets a bounding volume
    // (registered with the grid at once).
    Handle<ModelGraphicsComponent2> model(const Placed& p, const char* textureName, SceneGraph::Layer layer) {
        // Uses the same "graphics2" key as quad, with the mesh fixed to unitCube, which SetUp
        // linked in.
        Handle<ModelGraphicsComponent2> m = add<ModelGraphicsComponent2>(p.entity, "graphics2");
        get(m)->setMeshName(str("unitCube"));
        get(m)->setTextureName(str(textureName));
        get(m)->setLayer(layer);
        get(m)->onLoadComplete();
        return m;
    }

    Handle<BoundingVolume> volume(const Placed& p, Vec4 size = Vec4(1, 1, 1, 0), VolumeType type = BV_BOX) {
        // Defaults to a 1 x 1 x 1 box, and one doFrame right away brings the volume up to date.
        Handle<BoundingVolume> v = add<BoundingVolume>(p.entity, "boundingVolume");
        get(v)->setVolumeType(type);
        get(v)->setHitBox(size);
        get(v)->doFrame();
        return v;
    }

    // One frame's drawing into the back buffer.
    void frame() {
        // A failed ASSERT returns from frame() only, so a caller should check HasFatalFailure
        // before reading pixels.
        ASSERT_TRUE(graphics->beginFrame().succeeded());
        gm()->doFrame();
        ASSERT_TRUE(graphics->endFrame().succeeded());
    }

    std::vector<int> screen(int x, int y) {
        // pixel gives RGBA bytes; the alpha byte is dropped.
        const std::vector<uint8_t> p = pixel("screen", x, y);
        return {p[0], p[1], p[2]};
    }
    // Compares only the first three channels, each within tolerance: {255,128,64} and {253,130,64}
    // match at 3, while {255,128,60} does not (blue is off by 4).
    static bool near(const std::vector<int>& a, const std::vector<int>& b, int tolerance = 3) {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > tolerance)
                return false;
        return true;
    }

    Handle<Coordinator> level;
    Handle<GraphicsManager2> manager;
    // The ScreenViewer entity, whether the level made it or SetUp did.
    Handle<Entity> screenCamera;
};

}  // namespace scenetest
