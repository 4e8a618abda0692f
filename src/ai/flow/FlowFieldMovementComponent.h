#pragma once

#include "core/level/SimpleComponent.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"

#include <vector>

class DebugCollectorComponent;
class SquareGrid;

// Drifts with its map's flow field (key "flowMovement"): every frame the
// entity's body takes the average flow within sampleRadius (its own velocity
// counted as one sample), normalised and scaled to flowSpeed.
class FlowFieldMovementComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(FlowFieldMovementComponent)
public:
    void onLoadComplete() override;
    void doFrame() override;
    void applyDebugDraw(const Handle<DebugCollectorComponent>& dcc) override;
    void sampleFlowField();
    void calculatePerimeterDebug();
    void setFlowSpeed(float speed) { flowSpeed = speed; }
    void setSampleRadius(float radius) { sampleRadius = radius; }

protected:
    FlowFieldMovementComponent();
    ~FlowFieldMovementComponent() override;

private:
    bool tempInit;
    float sampleRadius;
    float flowSpeed;
    Handle<SquareGrid> hFlowField;
    std::vector<Vec4> samplingPerimeterVecs;
};
