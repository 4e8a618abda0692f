#pragma once

#include "core/base/ErrorCode.h"
#include "core/level/AbstractComponent.h"
#include "core/math/Random.h"
#include "core/time/TimeTypes.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/Variant.h"

#include <cstdint>

class AIObserverComponent;

enum MessageDataType : int32_t {
    MDT_STRING = 0,
    MDT_DIRECTION = 1,
    MDT_POSITION = 2,
};

// One piece of information that creatures may perceive (a text, a direction
// or a position) and how it degrades for an observer: with the time since it
// began, with distance and squared distance, outside the observer's view
// cone and with the observer's memory. Each setting pair gives a factor
// (1 - ratio) * strength + (1 - strength), the ratio clamped to 0..1; the
// quality factor is their product, and the data an observer gets is degraded
// by it.
//
// The inputs are measured: the elapsed time from startTime on the level's
// "master" clock, the distance between the message's entity and the
// observer's (their "transform" components; 0 when either is missing), the
// view-cone cosine between the observer's facing and the direction to the
// message (1 at zero distance or without a facing), and no memory term (0).
// Every strength starts at 0, so an untuned message reaches every observer
// at full quality.
class AIMessageComponent : public AbstractComponent {
    ENABLE_REFLECTOR_AND_DC(AIMessageComponent)
public:
    float calculateRealQFactor(const Handle<AIObserverComponent>& observer);
    // A copy of v degraded by confidence: a direction is unchanged; a
    // position below confidence 0.5 becomes the zero vector; a text has
    // n * confidence * 0.5 random pairs of bytes swapped. NOT_IMPLEMENTED for
    // another type, the conversion's error for a text that is no text.
    ErrorReturn<Variant> decayValue(const Variant& v, MessageDataType t, float confidence);
    float getConfidence(const Handle<AIObserverComponent>& observer, RequestHandle h);
    ErrorReturn<Variant> getData(const Handle<AIObserverComponent>& observer, RequestHandle h);

    void setFalseConfidenceFactor(float v) { falseConfidenceFactor = v; }
    void setTimeDecay(float time, float strength) {
        timeDecayTime = time;
        timeDecayStrength = strength;
    }
    void setLinearDistanceDecay(float distance, float strength) {
        linearDistanceDecayDistance = distance;
        linearDistanceDecayStrength = strength;
    }
    void setSquareDistanceDecay(float distance, float strength) {
        squareDistanceDecayDistance = distance;
        squareDistanceDecayStrength = strength;
    }
    void setViewConeDecay(float outerAngleCos, float strength) {
        viewConeDecayOuterAngleCos = outerAngleCos;
        viewConeDecayStrength = strength;
    }
    void setAgentMemoryDecayStrength(float strength) { agentMemoryDecayStrength = strength; }
    void setOriginalData(const Variant& data) { originalData = data; }
    Variant getOriginalData() const { return originalData; }
    void setStartTime(Seconds t) { startTime = t; }
    Seconds getStartTime() const { return startTime; }
    void setDataType(MessageDataType t) { dataType = t; }
    MessageDataType getDataType() const { return dataType; }

protected:
    AIMessageComponent();
    ~AIMessageComponent() override;

private:
    // Now on the level's "master" clock, in seconds; 0 outside a level.
    Seconds levelTime() const;

    float falseConfidenceFactor;
    float timeDecayTime;
    float timeDecayStrength;
    float linearDistanceDecayDistance;
    float linearDistanceDecayStrength;
    float squareDistanceDecayDistance;
    float squareDistanceDecayStrength;
    float viewConeDecayOuterAngleCos;
    float viewConeDecayStrength;
    float agentMemoryDecayStrength;
    Variant originalData;
    Seconds startTime;
    MessageDataType dataType;
};
