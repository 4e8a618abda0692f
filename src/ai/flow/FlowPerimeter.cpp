/*
 * Builds and draws the circles that show the flow components' radii.
 */
#include "ai/flow/FlowPerimeter.h"

#include "core/debug/IDebugDrawCollector.h"

namespace ai_detail {

void appendFlowPerimeter(const Vec4& centre, float radius, std::vector<Vec4>& points) {
    Vec4 u(radius, 0.0f, 0.0f, 1.0f);
    // u turns about the y axis by 7.5 degrees per point, tracing a ring around the centre.
    for (float angle = 0.0f; angle < 6.2831855f; angle += 0.1308997f) {
        points.emplace_back(centre.x + u.x, u.y, centre.z + u.z, centre.w + u.w);
        u.rotate(Vec4(0.0f, 1.0f, 0.0f, 0.0f), 0.1308997f);
    }
}

void drawFlowLoop(IDebugDrawCollector& collector, const std::vector<Vec4>& points, const Vec4& color) {
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        Vec4 tail = points[i];
        tail.y = 0.01f;
        // Each segment runs to the next point, and the last wraps to the first; empty input draws
        // nothing.
        collector.addVector3D(LS_LINE, tail, points[(i + 1) % n] - points[i], color);
    }
}

}  // namespace ai_detail
