#pragma once

#include "core/level/AbstractComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <vector>

// The renderer's camera (component key "viewer"): its sibling "transform"
// places and orients it. Everything is computed on demand: the projection
// (perspective or parallel, left-handed, depth 0..1, kept in the row-vector
// form the effects take), the fields of view, screen-to-world points, the
// corners of the view volume and its footprint on the ground plane (y = 0),
// which culling rasterises into a map's grid.
class ViewerComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(ViewerComponent)
public:
    enum ProjectionType : int32_t {
        PERSPECTIVE = 0,
        PARALLEL = 1,
        NUM_PT = 2,
    };

    Matrix4 getProjectionMatrix(float width, float height);
    float getVerticalFieldOfViewAngle() const { return verticalFieldOfViewAngle; }
    void setVerticalFieldOfViewAngle(float val) { verticalFieldOfViewAngle = val; }
    // atan2(tan(v) * width, height): the tangent of the full vertical angle.
    float getHorizontalFieldOfViewAngle(float width, float height) const;
    // (horizontal, vertical, 0, 0)
    Vec4 getFieldOfViewVector(float width, float height) const;
    float getNearClipDistance() const { return nearClipDistance; }
    void setNearClipDistance(float val) { nearClipDistance = val; }
    float getFarClipDistance() const { return farClipDistance; }
    void setFarClipDistance(float val) { farClipDistance = val; }
    ProjectionType getProjectionType() const { return projectionType; }
    // A value that is no projection is refused with a warning.
    void setProjectionType(ProjectionType val);

    // A screen point (pixels from the bottom-left when normalize is set) or
    // a clip point (normalize false; depth 0 near, 1 far) back into the
    // world. Without a transform sibling the camera sits at the origin.
    Vec4 unProject(const Vec4& screenPoint, float screenWidth, float screenHeight, bool normalize = true);
    // The four far-plane corners and the eye.
    std::vector<Vec4> calcFrustumPoints(float width, float height);
    // Near-plane corners (0-3), then far-plane corners (4-7).
    std::vector<Vec4> calcFarFrustumPoints(float width, float height);
    // A triangle list on y = 0 covering the view volume's shadow on the ground.
    std::vector<Vec4> calcFrustumHullTriangles(float width, float height);
    // The convex hull in the x-z plane (y set to 0), clockwise from the
    // pivot (smallest z, then smallest x). Points on an edge stay; a point
    // that coincides with the pivot comes right after it.
    void calc2DConvexHull(std::vector<Vec4>& inputPoints);
    // A convex polygon as a triangle fan; fewer than three points: empty.
    void triangulateConvexPolygon(std::vector<Vec4>& inputPoints);
    // With the global configuration's debugDrawViewerFrustums: the view
    // volume in red (a box for a parallel viewer, the pyramid from the eye
    // otherwise, with yellow drop lines to the ground and the footprint in
    // green).
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;

protected:
    ViewerComponent();
    ~ViewerComponent() override;

private:
    Matrix4 cameraToWorld() const;

    ProjectionType projectionType;
    float verticalFieldOfViewAngle;
    float nearClipDistance;
    float farClipDistance;
};
