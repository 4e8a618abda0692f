/*
 * Lets a moving entity stir a shared flow-field grid. On the first frame doFrame finds the grid
 * through the entity's map. After that, updateFlowField blends the body's velocity into the cells
 * within influenceRadius, weighted by closeness, and averageFlowField points the ring of cells out
 * to averageRadius at the entity's cell. A crouching player sibling skips both steps. The
 * perimeter helpers only feed the debug drawing of the two radii.
 */
#include "ai/flow/FlowFieldInfluencerComponent.h"

#include "ai/actions/IPlayerState.h"
#include "ai/flow/FlowPerimeter.h"
#include "ai/path/SquareGrid.h"
#include "core/base/Assertions.h"
#include "core/debug/IDebugDrawCollector.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "physics/bodies/PhysicsComponent.h"

#include <cmath>

namespace {

Vec4 normalized(Vec4 v) {
    v.normalize();
    return v;
}

}  // namespace

// With these defaults, the ring that averageFlowField rewrites lies between 4 and 5 units from the
// entity.
FlowFieldInfluencerComponent::FlowFieldInfluencerComponent()
    : tempInit(false), influenceRadius(4.0f), averageRadius(5.0f), timeSinceAverage(0.0) {}

FlowFieldInfluencerComponent::~FlowFieldInfluencerComponent() = default;

void FlowFieldInfluencerComponent::onLoadComplete() {}

void FlowFieldInfluencerComponent::lookUpField() {
    // Set before the lookup so that a map without the grid is not searched again each frame; the
    // handle then stays empty and both updates return at once.
    tempInit = true;
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    MapRootEntity* map = t ? t->findMap().lookup().get() : nullptr;
    if (map)
        hFlowField = checked_handle_cast<SquareGrid>(map->getDescendantByPath(".MapData_flowGrid/grid"_s));
}

void FlowFieldInfluencerComponent::doFrame() {
    if (!tempInit)
        lookUpField();
    // A crouching player sneaks past without stirring the field.
    if (const IPlayerState* player = dynamic_cast<const IPlayerState*>(getSibling("player"_s).lookup().get()))
        if (player->isCrouched())
            return;
    // Blending runs first, so within one frame the ring is rewritten after the inner disc has been
    // updated.
    updateFlowField();
    averageFlowField();
}

void FlowFieldInfluencerComponent::updateFlowField() {
    SquareGrid* g = hFlowField.lookup().get();
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    PhysicsComponent* b = getSiblingAs<PhysicsComponent>("physics"_s).lookup().get();
    if (!g || !t || !b)
        return;
    const Vec4 v = b->getVelocity();
    const float speed = std::sqrt(v.x * v.x + v.z * v.z + v.w * v.w);
    // A body at rest leaves the field untouched.
    if (speed < 1e-6f)
        return;
    const Vec4 p = t->getPosition();
    const GridCell centre = g->getCellFromPoint(p);
    const int r = g->cellRadius(influenceRadius);
    // The grid's placement is resolved once for the whole sweep.
    const Matrix4 toWorld = g->getTransformationMatrix();
    // The square sweeps r cells each way; the distance test below cuts it down to a disc.
    for (int z = centre.getZ() - r; z <= centre.getZ() + r; ++z) {
        for (int x = centre.getX() - r; x <= centre.getX() + r; ++x) {
            if (!g->isCellInBounds(x, z))
                continue;
            const float dist =
                (g->calcCellWorldCoords(toWorld, static_cast<float>(x), static_cast<float>(z)) - p).magnitude();
            if (dist >= influenceRadius)
                continue;
            // The weight falls from 1 at the entity to 0 at the radius: with radius 4 and a cell 1
            // away, k = 1 - sqrt(0.25) = 0.5.
            const float k = 1.0f - std::sqrt(dist / influenceRadius);
            // The y component of the velocity is dropped and the sum is normalised, so each cell
            // keeps a unit direction whatever the speed.
            const Vec4 n = normalized(g->getCellValue(x, z) + Vec4(v.x * k, 0.0f, v.z * k, v.w * k));
            if (g->setCellValue(x, z, n).getCode() == ErrorCode::OUT_OF_BOUNDS)
                KV_ERROR("Attempted to set invalid grid coordinate value");
        }
    }
}

void FlowFieldInfluencerComponent::averageFlowField() {
    SquareGrid* g = hFlowField.lookup().get();
    TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get();
    if (!g || !t)
        return;
    const Vec4 p = t->getPosition();
    const GridCell entityCell = g->getCellFromPoint(p);
    const int r = g->cellRadius(averageRadius);
    const Matrix4 toWorld = g->getTransformationMatrix();
    for (int z = entityCell.getZ() - r; z <= entityCell.getZ() + r; ++z) {
        for (int x = entityCell.getX() - r; x <= entityCell.getX() + r; ++x) {
            if (!g->isCellInBounds(x, z))
                continue;
            const float dist =
                (g->calcCellWorldCoords(toWorld, static_cast<float>(x), static_cast<float>(z)) - p).magnitude();
            // Both bounds are strict, so a cell exactly at influenceRadius is changed by neither
            // sweep.
            if (influenceRadius < dist && dist < averageRadius)
                averageCellVector(g->getCell(x, z), entityCell);
        }
    }
}

void FlowFieldInfluencerComponent::averageCellVector(GridCell cell, GridCell entityCell) {
    // The cell's old value is replaced outright by the unit direction from the cell to the centre
    // of the entity's cell, not to the entity's exact position.
    const Vec4 toEntity = normalized(entityCell.getWorldCoords() - cell.getWorldCoords());
    if (cell.setValue(toEntity).getCode() == ErrorCode::OUT_OF_BOUNDS)
        KV_ERROR("Attempted to set invalid grid coordinate value");
}

void FlowFieldInfluencerComponent::calculatePerimeterDebug(float radius, std::vector<Vec4>& perimeterVecs) {
    // Cleared first so that repeated debug frames do not pile up points.
    perimeterVecs.clear();
    if (TransformComponent* t = getSiblingAs<TransformComponent>("transform"_s).lookup().get())
        ai_detail::appendFlowPerimeter(t->getPosition(), radius, perimeterVecs);
}

void FlowFieldInfluencerComponent::applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) {
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    // Nothing is drawn unless the global flow-field debug flag is on.
    if (!config || !config->getDebugFlowFieldInfluenceInfoEnabled())
        return;
    IDebugDrawCollector* collector = IDebugDrawCollector::resolve(dcc);
    if (!collector)
        return;
    calculatePerimeterDebug(influenceRadius, influencePerimeterVecs);
    ai_detail::drawFlowLoop(*collector, influencePerimeterVecs, Vec4(0.75f, 0.25f, 0.0f, 1.0f));
    calculatePerimeterDebug(averageRadius, averagePerimeterVecs);
    ai_detail::drawFlowLoop(*collector, averagePerimeterVecs, Vec4(0.0f, 0.75f, 0.25f, 1.0f));
}
