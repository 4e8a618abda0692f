/*
 * Checks ViewerComponent with no entity, so the camera sits at the origin and looks along +z. The
 * cases cover its defaults and projection matrices, unprojection to the near and far planes, and
 * the 2D hull and fan triangulation that produce the camera's ground footprint. The Viewer holder
 * constructs the component and murders it when it goes out of scope, so every case starts from
 * defaults.
 */
#include "render/scene/ViewerComponent.h"

#include "core/memory/Allocators.h"
#include "reflection/runtime/IReflectedThing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A viewer without an entity: the camera sits at the origin, looking along +z.
struct Viewer {
    Viewer() : h(construct<ViewerComponent>(defaultAllocationCategory)) {}
    // Murders the component only if the handle still resolves.
    ~Viewer() {
        if (ViewerComponent* v = h.lookup().get())
            v->murder();
    }
    ViewerComponent* operator->() { return h.lookup().get(); }
    Handle<ViewerComponent> h;
};

// Far-plane points come through a single-precision inverse: relative error ~1e-4.
void expectPoint(const Vec4& p, float x, float y, float z, const char* what, float tolerance = 1e-4f) {
    EXPECT_NEAR(p.x, x, tolerance) << what;
    EXPECT_NEAR(p.y, y, tolerance) << what;
    EXPECT_NEAR(p.z, z, tolerance) << what;
}

}  // namespace

TEST(ViewerComponentTest, DefaultsFieldsOfViewAndProjection) {
    Viewer v;
    ASSERT_NE(v.h.lookup().get(), nullptr);
    EXPECT_EQ(v->getProjectionType(), ViewerComponent::PERSPECTIVE);
    // pi/4 radians: a 45 degree vertical field of view.
    EXPECT_FLOAT_EQ(v->getVerticalFieldOfViewAngle(), 0.7853982f);
    EXPECT_FLOAT_EQ(v->getNearClipDistance(), 0.01f);
    EXPECT_FLOAT_EQ(v->getFarClipDistance(), 50.0f);
    EXPECT_NEAR(v->getHorizontalFieldOfViewAngle(800, 600), 0.9273f, 1e-4);
    const Vec4 fov = v->getFieldOfViewVector(800, 600);
    EXPECT_NEAR(fov.x, 0.9273f, 1e-4);
    EXPECT_FLOAT_EQ(fov.y, 0.7853982f);

    // The left-handed perspective, as the effects take it (row-vector form).
    const Matrix4 p = v->getProjectionMatrix(4, 3);
    // ys is the cotangent of half the vertical angle; the x scale divides it by the 4:3 aspect.
    // The z terms are f/(f-n) and -n f/(f-n), with n = 0.01 and f = 50.
    const float ys = 1.0f / std::tan(0.7853982f / 2);
    EXPECT_FLOAT_EQ(p[0][0], ys * 3 / 4);
    EXPECT_FLOAT_EQ(p[1][1], ys);
    EXPECT_FLOAT_EQ(p[2][2], 50.0f / 49.99f);
    EXPECT_FLOAT_EQ(p[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p[3][2], -0.01f * 50.0f / 49.99f);

    v->setProjectionType(ViewerComponent::PARALLEL);
    // Parallel at 4 x 2: 2 over the width gives 0.5, and 2 over the height gives 1.
    const Matrix4 o = v->getProjectionMatrix(4, 2);
    EXPECT_FLOAT_EQ(o[0][0], 0.5f);
    EXPECT_FLOAT_EQ(o[1][1], 1.0f);
    EXPECT_FLOAT_EQ(o[3][3], 1.0f);
    // An out-of-range type is not stored as given; the getter reports PARALLEL.
    v->setProjectionType(static_cast<ViewerComponent::ProjectionType>(7));
    EXPECT_EQ(v->getProjectionType(), ViewerComponent::PARALLEL);
}

TEST(ViewerComponentTest, UnprojectGivesBackNearAndFarPlanePoints) {
    Viewer v;
    // In normalised coordinates the centre is (0,0); in pixels it is (400,300). Depth 0 maps to
    // the near distance, 0.01, and depth 1 to the far distance, 50.
    expectPoint(v->unProject(Vec4(0, 0, 0, 1), 800, 600, false), 0, 0, 0.01f, "near centre");
    expectPoint(v->unProject(Vec4(400, 300, 0, 1), 800, 600, true), 0, 0, 0.01f, "pixel centre");
    expectPoint(v->unProject(Vec4(0, 0, 1, 1), 800, 600, false), 0, 0, 50.0f, "far centre", 0.02f);
    const std::vector<Vec4> far = v->calcFarFrustumPoints(800, 600);
    ASSERT_EQ(far.size(), 8u);
    // The last far point sits at height 50 tan(pi/8), about 20.7.
    EXPECT_NEAR(far[7].z, 50.0f, 0.02f);
    EXPECT_NEAR(far[7].y, 50.0f * std::tan(0.7853982f / 2), 1e-2);
}

TEST(ViewerComponentTest, ConvexHullAndFan) {
    Viewer v;
    std::vector<Vec4> points = {Vec4(0, 5, 0, 1), Vec4(1, 0, 0, 1), Vec4(1, 0, 1, 1), Vec4(0, 0, 1, 1),
                                Vec4(0.5f, 0, 0.5f, 1)};
    // The hull works in x and z and sets y to 0: (0,5,0) becomes the pivot at the origin, and the
    // interior point (0.5,0,0.5) is dropped.
    v->calc2DConvexHull(points);
    ASSERT_EQ(points.size(), 4u);
    expectPoint(points[0], 0, 0, 0, "pivot");
    expectPoint(points[1], 0, 0, 1, "1");
    expectPoint(points[2], 1, 0, 1, "2");
    expectPoint(points[3], 1, 0, 0, "3");

    // A point lying on an edge is kept, so the hull has five points.
    points = {Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), Vec4(1, 0, 1, 1), Vec4(0, 0, 1, 1), Vec4(0.5f, 0, 1, 1)};
    v->calc2DConvexHull(points);
    ASSERT_EQ(points.size(), 5u);
    expectPoint(points[2], 0.5f, 0, 1, "on the edge");

    // A twin of the pivot is kept right after it, and the hull stays whole.
    points = {Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), Vec4(0, 0, 1, 1), Vec4(1, 0, 1, 1)};
    v->calc2DConvexHull(points);
    EXPECT_EQ(points.size(), 5u);

    std::vector<Vec4> tri = {Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1), Vec4(0, 0, 1, 1)};
    // A triangle stays three points; two points leave no triangle.
    v->triangulateConvexPolygon(tri);
    EXPECT_EQ(tri.size(), 3u);
    std::vector<Vec4> two = {Vec4(0, 0, 0, 1), Vec4(1, 0, 0, 1)};
    v->triangulateConvexPolygon(two);
    EXPECT_TRUE(two.empty());
}

TEST(ViewerComponentTest, FootprintOfALevelCameraAndOfAParallelOne) {
    Viewer v;
    // Level camera at the origin looking along +z: eye plus the two far points (twins kept).
    std::vector<Vec4> tris = v->calcFrustumHullTriangles(4, 3);
    EXPECT_EQ(tris.size() % 3, 0u);
    EXPECT_GE(tris.size(), 3u);
    float maxZ = 0;
    for (const Vec4& p : tris) {
        EXPECT_EQ(p.y, 0.0f);
        maxZ = std::max(maxZ, p.z);
    }
    EXPECT_NEAR(maxZ, 50.0f, 0.02f);

    v->setProjectionType(ViewerComponent::PARALLEL);
    // A 4 x 2 parallel view covers x from -2 to 2 and z from 0.01 to 50, as two triangles.
    tris = v->calcFrustumHullTriangles(4, 2);
    ASSERT_EQ(tris.size(), 6u);
    expectPoint(tris[0], -2, 0, 0.01f, "A");
    expectPoint(tris[2], 2, 0, 50, "C", 0.02f);
}
