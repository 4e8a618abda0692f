#pragma once

// An editor level as the editor's tests need it, built in C++: the level
// with "Editor/editor" and its branch post office, an edited level below it
// as its stopped sub-coordinator with the camera ".EditorCamera" and one map
// "room" (40 units wide around the origin, with its partitioning grid), and
// tools made below the editor level. Screen points are unprojected by a
// stand-in: the ray from rayNear to rayFar, shifted by (x, 0, y).

#include "support/FrameTestSupport.h"

#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/message/BranchPostOffice.h"
#include "physics/broadphase/PartitioningGrid.h"
#include "physics/shapes/BoundingVolume.h"
#include "render/scene/ViewerComponent.h"
#include "tools/editor/EditorControllerComponent.h"
#include "tools/editor/EditorTool.h"

namespace editortest {

using frametest::get;
using frametest::str;
using frametest::up;

template <class T>
Handle<EditorTool> asTool(const Handle<T>& h) {
    return unchecked_handle_cast<EditorTool>(h);
}

inline Vec4 rayNear(0, 10, 0, 1);
inline Vec4 rayFar(0, -10, 0, 1);

inline Vec4 stubUnproject(const Vec4& p) {
    return rayNear + (rayFar - rayNear) * p.z + Vec4(p.x, 0, p.y, 0);
}

class EditorTest : public frametest::FrameTest {
protected:
    void SetUp() override {
        frametest::FrameTest::SetUp();
        previousUnprojector = EditorTool::setUnprojector(&stubUnproject);
        rayNear = Vec4(0, 10, 0, 1);
        rayFar = Vec4(0, -10, 0, 1);
        editorLevel = newLevel("EditorLevel");
        Handle<Entity> editorEntity = newEntity(up(editorLevel), "Editor");
        editorHandle = get(editorEntity)->addComponent<EditorControllerComponent>(str("editor"));
        Handle<Entity> office = newEntity(up(editorLevel), "BranchPostOffice");
        postOffice = get(office)->addComponent<BranchPostOffice>(str("postOffice"));

        edited = construct<Coordinator>(defaultAllocationCategory);
        get(edited)->setName(str("Level"));
        get(edited)->setParent(up(editorLevel));
        get(edited)->setLoopState(Coordinator::LOOP_STOP);
        get(editorLevel)->setSubCoordinator(edited);

        camera = newEntity(up(edited), ".EditorCamera");
        cameraTransform = get(camera)->addComponent<TransformComponent>(str("transform"));
        viewer = get(camera)->addComponent<ViewerComponent>(str("viewer"));

        map = newEntity<MapRootEntity>(up(edited), "room");
        TransformComponent* t = get(get(map)->addComponent<TransformComponent>(str("transform")));
        t->setScale(Vec4(40, 40, 40, 0));
        Handle<Entity> holder = newEntity(up(map), ".MapData_partitioningGrid");
        PartitioningGrid* g = get(get(holder)->addComponent<PartitioningGrid>(str("partitioning")));
        g->setCellSize(2.0f);
        g->setSize(Vec4(40, 0, 40, 0));
        g->setPosition(Vec4(0, 0, 0, 1));
        g->updateSize();
    }

    void TearDown() override {
        EditorTool::setUnprojector(previousUnprojector);
        frametest::FrameTest::TearDown();
    }

    EditorControllerComponent* editor() { return get(editorHandle); }

    template <class T>
    Handle<T> tool(const char* name) {
        Handle<T> h = construct<T>(defaultAllocationCategory);
        get(h)->setName(str(name));
        get(h)->setParent(up(editorLevel));
        return h;
    }

    // A box in the map: transform at pos, bounding volume of full extents.
    Handle<Entity> box(const char* name, Vec4 pos, Vec4 extents, Handle<Object> parent = Handle<Object>()) {
        Handle<Entity> e = newEntity(parent.isValid() ? parent : up(map), name);
        TransformComponent* t = get(get(e)->addComponent<TransformComponent>(str("transform")));
        pos.w = 1;
        t->setPosition(pos);
        BoundingVolume* v = get(get(e)->addComponent<BoundingVolume>(str("boundingVolume")));
        v->setVolumeType(BV_BOX);
        v->setHitBox(extents);
        return e;
    }

    Handle<Coordinator> editorLevel, edited;
    Handle<EditorControllerComponent> editorHandle;
    Handle<BranchPostOffice> postOffice;
    Handle<Entity> camera;
    Handle<TransformComponent> cameraTransform;
    Handle<ViewerComponent> viewer;
    Handle<MapRootEntity> map;
    EditorTool::Unprojector previousUnprojector = nullptr;
};

}  // namespace editortest
