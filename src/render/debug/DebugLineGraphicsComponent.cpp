#include "render/debug/DebugLineGraphicsComponent.h"

DebugLineGraphicsComponent::DebugLineGraphicsComponent() = default;

DebugLineGraphicsComponent::~DebugLineGraphicsComponent() = default;

void DebugLineGraphicsComponent::addLine(Vec4 start, Vec4 end, Vec4 color) {
    vertices.push_back(LineVertex{start.x, start.y, start.z, color.x, color.y, color.z});
    vertices.push_back(LineVertex{end.x, end.y, end.z, color.x, color.y, color.z});
}

void DebugLineGraphicsComponent::clear() {
    vertices.clear();
}
