#pragma once

#include "core/math/Vector.h"

#include <vector>

class IDebugDrawCollector;

// The circles that the flow-field components draw for debugging: the ground
// circle around an entity that a component reads or writes the field in.
namespace ai_detail {
// Appends the circle of `radius` around `centre` on the ground: points a
// turn of 7.5 degrees apart, starting on +x.
void appendFlowPerimeter(const Vec4& centre, float radius, std::vector<Vec4>& points);
// Draws the closed loop through `points` a little above the ground.
void drawFlowLoop(IDebugDrawCollector& collector, const std::vector<Vec4>& points, const Vec4& color);
}  // namespace ai_detail
