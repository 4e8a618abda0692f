/*
 * Works out how well an observer perceives a message and degrades the message's data to match.
 * calculateRealQFactor measures the elapsed time, the distance and the view-cone cosine from the
 * two entities' transforms, then multiplies one factor per setting. getConfidence scales that
 * product by falseConfidenceFactor, while getData passes the unscaled product to decayValue.
 * Nothing is cached, so each call reads the clock and both transforms again.
 */
#include "ai/messages/AIMessageComponent.h"

#include "ai/messages/AIObserverComponent.h"
#include "core/base/String.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "core/math/Vector.h"
#include "core/system/SystemSystem.h"
#include "core/time/TimeKeeper.h"
#include "core/time/TimeSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

// NaN and anything at or below 0 become 0, because the negated comparison is true for NaN;
// anything above 1 becomes 1.
float clamp01(float v) {
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// (1 - ratio) * strength + (1 - strength), the ratio of value to its
// setting clamped; a setting of 0 or less counts as no decay.
float decayFactor(float value, float setting, float strength) {
    // Example: value 5, setting 10 and strength 0.6 give ratio 0.5 and factor 0.5 * 0.6 + 0.4 =
    // 0.7. At or past the setting the factor bottoms out at 1 - strength.
    float ratio = setting > 0.0f ? clamp01(value / setting) : 0.0f;
    return (1.0f - ratio) * strength + (1.0f - strength);
}

// Null when the parent is not a live entity or has no "transform" component.
TransformComponent* transformOf(const Object& component) {
    Entity* entity = checked_handle_cast<Entity>(component.getParent()).lookup().get();
    return entity ? entity->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
}

}  // namespace

// With every strength at 0, each decay factor is 1 whatever is measured. The unit distances and
// time only keep the ratios defined.
AIMessageComponent::AIMessageComponent()
    : falseConfidenceFactor(1.0f),
      timeDecayTime(1.0f),
      timeDecayStrength(0.0f),
      linearDistanceDecayDistance(1.0f),
      linearDistanceDecayStrength(0.0f),
      squareDistanceDecayDistance(1.0f),
      squareDistanceDecayStrength(0.0f),
      viewConeDecayOuterAngleCos(0.0f),
      viewConeDecayStrength(0.0f),
      agentMemoryDecayStrength(0.0f),
      startTime(0.0),
      dataType(MDT_STRING) {}

AIMessageComponent::~AIMessageComponent() = default;

// Both the time system and the level's master timer are needed to turn the timer value into
// seconds.
Seconds AIMessageComponent::levelTime() const {
    TimeSystem* time = getSystemDeref<TimeSystem>();
    TimeKeeper* master = levelMasterTimer(*this);
    if (!master || !time)
        return 0.0;
    return time->toSeconds(master->getValue());
}

float AIMessageComponent::calculateRealQFactor(const Handle<AIObserverComponent>& observer) {
    // Clamped at 0, so a start time that is still in the future counts as no elapsed time.
    float e = static_cast<float>(std::max(0.0, levelTime() - startTime));
    float r = 0.0f;
    float c = 1.0f;
    AIObserverComponent* obs = observer.lookup().get();
    TransformComponent* own = transformOf(*this);
    TransformComponent* theirs = obs ? transformOf(*obs) : nullptr;
    if (own && theirs) {
        Vec4 toMessage = own->getPosition() - theirs->getPosition();
        // Only w is zeroed, so the height difference counts toward the distance as well.
        toMessage.w = 0.0f;
        r = std::sqrt(toMessage.dot(toMessage));
        // At zero distance there is no direction to the message, so c stays 1 and the message
        // counts as straight ahead.
        if (r > 0.0f) {
            Vec4 facing = theirs->getDirection();
            facing.w = 0.0f;
            float facingLength = std::sqrt(facing.dot(facing));
            if (facingLength > 0.0f)
                c = facing.dot(toMessage) / (facingLength * r);
        }
    }
    // The squared-distance setting is compared against r * r. A setting of 100 with r = 5 gives
    // ratio 0.25.
    float q = r * r;
    float m = 0.0f;
    float cone = 1.0f - viewConeDecayOuterAngleCos;
    // Maps the cosine from the outer edge (ratio 0) to straight ahead (ratio 1). Example: outer
    // cosine 0.5 and c = 0.75 give ratio 0.5, and with strength 0.8 the view factor is 0.5 * 0.8 +
    // 0.2 = 0.6. An outer cosine of 1 or more leaves no cone, and the ratio is then 1.
    float coneRatio = cone > 0.0f ? clamp01((c - viewConeDecayOuterAngleCos) / cone) : 1.0f;
    // Unlike decayFactor, this uses the ratio directly. Straight ahead the factor is 1, and it
    // falls to 1 - strength at and beyond the edge.
    float view = coneRatio * viewConeDecayStrength + (1.0f - viewConeDecayStrength);
    // m is always 0 here, so the memory factor is just 1 - agentMemoryDecayStrength.
    float memory = (1.0f - agentMemoryDecayStrength) + agentMemoryDecayStrength * m;
    float distance = decayFactor(r, linearDistanceDecayDistance, linearDistanceDecayStrength);
    float square = decayFactor(q, squareDistanceDecayDistance, squareDistanceDecayStrength);
    float timeFactor = decayFactor(e, timeDecayTime, timeDecayStrength);
    return view * memory * distance * square * timeFactor;
}

ErrorReturn<Variant> AIMessageComponent::decayValue(const Variant& v, MessageDataType t, float confidence) {
    switch (t) {
        case MDT_DIRECTION:
            return ErrorReturn<Variant>(v, ErrorCode::SUCCESS);
        case MDT_POSITION:
            // A low-confidence position becomes the zero vector through the direction case, which
            // returns it unchanged, so the scaled confidence has no effect there.
            if (confidence < 0.5f)
                return decayValue(Variant(Vec4(0.0f, 0.0f, 0.0f, 0.0f)), MDT_DIRECTION, confidence * 1.5f);
            return ErrorReturn<Variant>(v, ErrorCode::SUCCESS);
        case MDT_STRING: {
            ErrorReturn<String> text = v.get<String>();
            // A variant that does not hold a String yields an empty variant together with the
            // conversion's error.
            if (!text.code.succeeded())
                return ErrorReturn<Variant>(Variant(), text.code);
            std::string bytes(text.value.toCString(), text.value.size());
            const size_t n = bytes.size();
            // The loop runs while k < n * confidence * 0.5, so 10 bytes at confidence 0.8 give 4
            // draws. An empty text runs no draw, so the modulo never sees n = 0.
            for (size_t k = 0; static_cast<float>(n) * confidence * 0.5f > static_cast<float>(k); ++k) {
                size_t i = static_cast<size_t>(rand15()) % n;
                size_t j = static_cast<size_t>(rand15()) % n;
                // A draw that picks the same index twice still counts as a draw, so a text can end
                // up with fewer swaps than draws.
                if (i != j)
                    std::swap(bytes[i], bytes[j]);
            }
            return ErrorReturn<Variant>(Variant(String::copyFrom(bytes.data(), bytes.size())), ErrorCode::SUCCESS);
        }
    }
    // Reached only for a value outside the three enumerators.
    return ErrorReturn<Variant>(Variant(), ErrorCode::NOT_IMPLEMENTED);
}

float AIMessageComponent::getConfidence(const Handle<AIObserverComponent>& observer, RequestHandle /*h*/) {
    // Only the reported confidence is scaled. getData degrades the data with the unscaled quality,
    // so falseConfidenceFactor changes how sure the observer is, not the data it receives.
    return calculateRealQFactor(observer) * falseConfidenceFactor;
}

ErrorReturn<Variant> AIMessageComponent::getData(const Handle<AIObserverComponent>& observer, RequestHandle /*h*/) {
    return decayValue(originalData, dataType, calculateRealQFactor(observer));
}
