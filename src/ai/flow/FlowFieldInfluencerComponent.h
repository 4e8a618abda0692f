#pragma once

#include "ai/path/GridCell.h"
#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"

#include <vector>

class DebugCollectorComponent;
class SquareGrid;

// Disturbs its map's flow field (key "flowInfluence"): every frame the cells
// within influenceRadius bend towards the entity's horizontal velocity, and
// the ring out to averageRadius points back towards the entity. A crouching
// player leaves the field alone. The field is the map's ".MapData_flowGrid",
// looked up once on the first frame.
class FlowFieldInfluencerComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(FlowFieldInfluencerComponent)
public:
    void onLoadComplete() override;
    void doFrame() override;
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    void updateFlowField();
    void averageFlowField();

    void averageCellVector(GridCell cell, GridCell entityCell);
    void calculatePerimeterDebug(float radius, std::vector<Vec4>& perimeterVecs);

    float getInfluenceRadius() const { return influenceRadius; }
    float getAverageRadius() const { return averageRadius; }

protected:
    FlowFieldInfluencerComponent();
    ~FlowFieldInfluencerComponent() override;

private:
    void lookUpField();

    bool tempInit;
    float influenceRadius;
    float averageRadius;
    Seconds timeSinceAverage;
    Handle<SquareGrid> hFlowField;
    std::vector<Vec4> influencePerimeterVecs;
    std::vector<Vec4> averagePerimeterVecs;
};
