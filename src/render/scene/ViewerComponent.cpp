/*
 * Builds the viewer's projection and view volume on each call from its four settings and the
 * sibling transform, which is looked up by key every time. unProject inverts the projection and
 * then the camera placement, and the frustum functions unproject clip corners through it.
 * calcFrustumHullTriangles flattens those points onto y = 0 by way of calc2DConvexHull and
 * triangulateConvexPolygon. applyDebugDraw draws the same points and triangles.
 */
#include "render/scene/ViewerComponent.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/TransformComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"

#include <algorithm>
#include <cmath>
#include <limits>

ViewerComponent::ViewerComponent()
    : projectionType(PERSPECTIVE),
      verticalFieldOfViewAngle(0.7853982f),
      nearClipDistance(0.01f),
      farClipDistance(50.0f) {}

ViewerComponent::~ViewerComponent() = default;

void ViewerComponent::setProjectionType(ProjectionType val) {
    KV_CHECK_WARN(val == PERSPECTIVE || val == PARALLEL, , "%d is not a projection type; the viewer keeps its own.",
                  int(val));
    projectionType = val;
}

// Both forms are row-vector matrices that send depth zn to 0 and zf to 1: m[3][2] is the depth
// offset and m[2][3] copies view z into w.
Matrix4 ViewerComponent::getProjectionMatrix(float width, float height) {
    Matrix4 m;
    m.zero();
    const float zn = nearClipDistance, zf = farClipDistance;
    if (projectionType == PARALLEL) {
        Vec4 s(1, 1, 1, 0);
        if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
            s = t->getScale();
        // The parallel extent is the given size times the transform's x and y scale: width 2,
        // height 1 and scale 1 give m[0][0] = 1 and m[1][1] = 2.
        const float w = s.x * width, h = s.y * height;
        m[0][0] = 2.0f / w;
        m[1][1] = 2.0f / h;
        m[2][2] = 1.0f / (zf - zn);
        m[3][2] = zn / (zn - zf);
        m[3][3] = 1.0f;
        return m;
    }
    // With tan(v / 2) = 1 and a 2 x 1 extent, ys is 1, and xs, which divides it by the aspect
    // ratio, is 0.5.
    const float ys = 1.0f / std::tan(verticalFieldOfViewAngle / 2.0f);
    const float xs = ys / (width / height);
    m[0][0] = xs;
    m[1][1] = ys;
    m[2][2] = zf / (zf - zn);
    m[2][3] = 1.0f;
    m[3][2] = -zn * zf / (zf - zn);
    return m;
}

float ViewerComponent::getHorizontalFieldOfViewAngle(float width, float height) const {
    // For width equal to height and v within (-pi/2, pi/2), the result is v itself.
    return std::atan2(std::tan(verticalFieldOfViewAngle) * width, height);
}

Vec4 ViewerComponent::getFieldOfViewVector(float width, float height) const {
    return Vec4(getHorizontalFieldOfViewAngle(width, height), verticalFieldOfViewAngle, 0, 0);
}

Matrix4 ViewerComponent::cameraToWorld() const {
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
        return t->getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE | TransformComponent::OMIT_SCALE);
    return Matrix4();
}

Vec4 ViewerComponent::unProject(const Vec4& screenPoint, float screenWidth, float screenHeight, bool normalize) {
    Vec4 q = screenPoint;
    // Pixels become clip units by subtracting w: with w = 1 and width 800, x = 600 becomes 0.5. y
    // is not flipped.
    if (normalize) {
        q.x = 2.0f * screenPoint.x / screenWidth - screenPoint.w;
        q.y = 2.0f * screenPoint.y / screenHeight - screenPoint.w;
    }
    const Matrix4 inv = getProjectionMatrix(screenWidth, screenHeight).inverse();
    const float in[4] = {q.x, q.y, q.z, q.w};
    float r[4];
    // Row vector times the inverse, as the projection is laid out. The divide by r[3] undoes the
    // perspective w; for a parallel projection it divides by 1.
    for (int j = 0; j < 4; ++j)
        r[j] = in[0] * inv[0][j] + in[1] * inv[1][j] + in[2] * inv[2][j] + in[3] * inv[3][j];
    const Vec4 camera(r[0] / r[3], r[1] / r[3], r[2] / r[3], 1.0f);
    return cameraToWorld() * camera;
}

std::vector<Vec4> ViewerComponent::calcFrustumPoints(float width, float height) {
    std::vector<Vec4> points;
    // Far-plane corners (depth 1) in the order (-1,-1), (1,-1), (-1,1), (1,1), then the eye at
    // index 4, which the debug faces index.
    for (const auto& [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {-1.f, 1.f}, {1.f, 1.f}})
        points.push_back(unProject(Vec4(x, y, 1, 1), width, height, false));
    Vec4 eye(0, 0, 0, 1);
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
        eye = t->getPosition();
    points.push_back(eye);
    return points;
}

std::vector<Vec4> ViewerComponent::calcFarFrustumPoints(float width, float height) {
    std::vector<Vec4> points;
    // Depth 0 comes first, so indices 0-3 are the near corners and 4-7 the far ones, each in
    // calcFrustumPoints' corner order.
    for (float d : {0.0f, 1.0f})
        for (const auto& [x, y] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {-1.f, 1.f}, {1.f, 1.f}})
            points.push_back(unProject(Vec4(x, y, d, 1), width, height, false));
    return points;
}

std::vector<Vec4> ViewerComponent::calcFrustumHullTriangles(float width, float height) {
    if (projectionType == PERSPECTIVE) {
        // Five points give a hull of at most five points, so the fan has at most three triangles.
        std::vector<Vec4> points = calcFrustumPoints(width, height);
        calc2DConvexHull(points);
        triangulateConvexPolygon(points);
        return points;
    }
    const std::vector<Vec4> corners = calcFarFrustumPoints(width, height);
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const Vec4& p : corners) {
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    // The parallel footprint is the axis-aligned x-z box around all eight corners, as triangles
    // (a, b, c) and (c, d, a). A rotated volume gets a box larger than its shadow.
    const Vec4 a(lo[0], 0, lo[2], 1), b(hi[0], 0, lo[2], 1), c(hi[0], 0, hi[2], 1), d(lo[0], 0, hi[2], 1);
    return {a, b, c, c, d, a};
}

void ViewerComponent::calc2DConvexHull(std::vector<Vec4>& points) {
    // y is cleared before the size test, so one or two points come back flattened and in their
    // given order.
    for (Vec4& p : points)
        p.y = 0;
    if (points.size() < 3)
        return;
    size_t pivot = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].z < points[pivot].z || (points[i].z == points[pivot].z && points[i].x < points[pivot].x))
            pivot = i;
    std::swap(points[0], points[pivot]);
    const Vec4 p0 = points[0];
    // A twin of the pivot has no direction: it goes first (a zero-length
    // edge), so the order stays a strict weak one and the hull stays whole.
    auto key = [&](const Vec4& p) {
        const Vec4 d = p - p0;
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
        return len == 0.0f ? -std::numeric_limits<float>::infinity() : d.x / len;
    };
    // key is the cosine of the angle from +x as seen from the pivot. Every other point has z at
    // least the pivot's, so ascending order sweeps from -x over +z to +x, which is clockwise. For
    // example, pivot (x, z) = (0, 0) with (1, 0), (1, 1) and (0, 1) sorts as (0, 1), (1, 1), (1,
    // 0).
    std::sort(points.begin() + 1, points.end(), [&](const Vec4& a, const Vec4& b) { return key(a) < key(b); });
    auto cross = [](const Vec4& a, const Vec4& b) { return a.x * b.z - a.z * b.x; };
    std::vector<Vec4> stack{points[0], points[1]};
    for (size_t i = 2; i < points.size(); ++i) {
        const Vec4& p = points[i];
        while (stack.size() >= 2) {
            const Vec4& t = stack[stack.size() - 1];
            const Vec4& u = stack[stack.size() - 2];
            // A positive cross product means p turns counter-clockwise from u→t, so t lies inside
            // and is dropped; a zero keeps collinear points. In the example each test gives -1 and
            // all four points stay.
            if (cross(t - u, p - u) > 0)
                stack.pop_back();
            else
                break;
        }
        stack.push_back(p);
    }
    points = std::move(stack);
}

void ViewerComponent::triangulateConvexPolygon(std::vector<Vec4>& points) {
    std::vector<Vec4> out;
    // n points give n - 2 triangles; four points give (0, 1, 2) and (0, 2, 3).
    for (size_t k = 2; k < points.size(); ++k) {
        out.push_back(points[0]);
        out.push_back(points[k - 1]);
        out.push_back(points[k]);
    }
    points = std::move(out);
}

void ViewerComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    const GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!config || !config->getDebugDrawViewerFrustums() || !collector)
        return;
    const WindowCoordinate extent = normalizedWindowExtent();
    const float w = extent.x, h = extent.y;
    const Vec4 red(1, 0, 0, 1), yellow(1, 1, 0, 1), green(0, 1, 0, 1);
    auto triangle = [&](const Vec4& a, const Vec4& b, const Vec4& c, const Vec4& color) {
        collector->addLine3D(LS_LINE, a, b, color);
        collector->addLine3D(LS_LINE, b, c, color);
        collector->addLine3D(LS_LINE, c, a, color);
    };
    if (projectionType == PARALLEL) {
        const std::vector<Vec4> p = calcFarFrustumPoints(w, h);
        // Two triangles for each face of the box formed by the near and far corners.
        static const int faces[12][3] = {{0, 2, 6}, {0, 6, 4}, {0, 1, 3}, {0, 3, 2}, {2, 3, 7}, {2, 7, 6},
                                         {1, 5, 7}, {1, 7, 3}, {6, 7, 5}, {6, 5, 4}, {4, 5, 0}, {0, 5, 1}};
        for (const auto& f : faces)
            triangle(p[size_t(f[0])], p[size_t(f[1])], p[size_t(f[2])], red);
        return;
    }
    const std::vector<Vec4> p = calcFrustumPoints(w, h);
    // Four sides from the far corners to the eye (index 4), then the far plane as two triangles.
    static const int faces[6][3] = {{0, 4, 2}, {2, 4, 3}, {3, 4, 1}, {1, 4, 0}, {3, 2, 0}, {0, 1, 3}};
    for (const auto& f : faces)
        triangle(p[size_t(f[0])], p[size_t(f[1])], p[size_t(f[2])], red);
    for (const Vec4& point : p)
        collector->addLine3D(LS_LINE, point, Vec4(point.x, 0.0f, point.z, point.w), yellow);
    const std::vector<Vec4> footprint = calcFrustumHullTriangles(w, h);
    for (size_t i = 0; i + 2 < footprint.size(); i += 3)
        triangle(footprint[i], footprint[i + 1], footprint[i + 2], green);
}
