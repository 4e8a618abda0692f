/*
 * Steers an entity's body along a shared flow-field grid. On the first frame doFrame finds the
 * grid through the entity's map. Every frame after that, sampleFlowField averages the non-zero
 * cell values within sampleRadius together with the body's current velocity. It then sets the
 * body's velocity to that direction at flowSpeed. The debug helper draws the sampling circle.
 */
#include "ai/flow/FlowFieldMovementComponent.h"

#include "ai/flow/FlowPerimeter.h"
#include "ai/path/SquareGrid.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "physics/bodies/PhysicsComponent.h"

// Both settings start at zero, so the setters decide how far the entity samples and how fast it
// moves.
FlowFieldMovementComponent::FlowFieldMovementComponent() : tempInit(false), sampleRadius(0.0f), flowSpeed(0.0f) {}

FlowFieldMovementComponent::~FlowFieldMovementComponent() = default;

void FlowFieldMovementComponent::onLoadComplete() {}

void FlowFieldMovementComponent::doFrame() {
    if (!tempInit) {
        // Set before the lookup, so a failed lookup is not retried and sampling returns early
        // every frame.
        tempInit = true;
        TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
        MapRootEntity* map = t ? t->findMap().lookup().get() : nullptr;
        if (map)
            hFlowField = checked_handle_cast<SquareGrid>(map->getDescendantByPath(".MapData_flowGrid/grid"_s));
    }
    sampleFlowField();
}

void FlowFieldMovementComponent::sampleFlowField() {
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    PhysicsComponent* b = getSiblingAs<PhysicsComponent>("physics"_s).lookup().get();
    SquareGrid* g = hFlowField.lookup().get();
    if (!t || !b || !g)
        return;
    const Vec4 p = t->getPosition();
    const GridCell cell = g->getCellFromPoint(p);
    // Outside the grid, the body's velocity is left as it is.
    if (!cell.isValid())
        return;
    Vec4 sum = b->getVelocity();
    int n = 0;
    const int r = g->cellRadius(sampleRadius);
    for (int z = cell.getZ() - r; z <= cell.getZ() + r; ++z) {
        for (int x = cell.getX() - r; x <= cell.getX() + r; ++x) {
            if (!g->isCellInBounds(x, z))
                continue;
            const Vec4 value = g->getCellValue(x, z);
            // Empty cells carry no flow and are not counted as samples.
            if (value.x == 0.0f && value.y == 0.0f && value.z == 0.0f && value.w == 0.0f)
                continue;
            if (!((g->getCellWorldCoords(x, z) - p).magnitude() < sampleRadius))
                continue;
            sum += value;
            ++n;
        }
    }
    // The body's own velocity is the extra sample: with two cells counted, this is sum / 3. The
    // result is normalised, so only its direction survives before scaling.
    Vec4 avg = sum * (1.0f / static_cast<float>(n + 1));
    avg.normalize();
    b->setVelocity(avg * flowSpeed);
}

void FlowFieldMovementComponent::calculatePerimeterDebug() {
    samplingPerimeterVecs.clear();
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
        ai_detail::appendFlowPerimeter(t->getPosition(), sampleRadius, samplingPerimeterVecs);
}

void FlowFieldMovementComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    if (!config || !config->getDebugFlowFieldInfluenceInfoEnabled())
        return;
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!collector)
        return;
    calculatePerimeterDebug();
    ai_detail::drawFlowLoop(*collector, samplingPerimeterVecs, Vec4(1.0f, 0.0f, 0.0f, 1.0f));
}
