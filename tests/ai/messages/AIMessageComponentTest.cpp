/*
 * Tests AIMessageComponent's value decay and its quality factor as seen by an AIObserverComponent.
 * SetUp constructs both components without a parent and pushes them onto the fixture's owned list.
 * decayValue is checked for each data type around its confidence cutoffs. calculateRealQFactor and
 * getConfidence are checked as memory decay, distance decay and false confidence are set in turn.
 */
#include "support/BTTestSupport.h"

#include "ai/messages/AIMessageComponent.h"
#include "ai/messages/AIObserverComponent.h"
#include "core/level/TransformComponent.h"

#include <algorithm>
#include <cmath>

namespace bttest {
namespace {

class BTAIMessageTest : public BTTest {
protected:
    void SetUp() override {
        BTTest::SetUp();
        message = construct<AIMessageComponent>(defaultAllocationCategory);
        observer = construct<AIObserverComponent>(defaultAllocationCategory);
        owned.push_back(up(message));
        owned.push_back(up(observer));
    }
    Handle<AIMessageComponent> message;
    Handle<AIObserverComponent> observer;
};

TEST_F(BTAIMessageTest, DecayByDataType) {
    AIMessageComponent* m = get(message);
    Vec4 pos(1.0f, 2.0f, 3.0f, 1.0f);
    // At confidence 0.49 the position comes back with x set to 0, while at 0.5 x stays 1, so the
    // cutoff lies between those two values.
    ErrorReturn<Variant> low = m->decayValue(Variant(pos), MDT_POSITION, 0.49f);
    ASSERT_TRUE(low.code.succeeded());
    EXPECT_FLOAT_EQ(low.value.get<Vec4>().value.x, 0.0f);
    EXPECT_FLOAT_EQ(m->decayValue(Variant(pos), MDT_POSITION, 0.5f).value.get<Vec4>().value.x, 1.0f);
    EXPECT_FLOAT_EQ(m->decayValue(Variant(pos), MDT_DIRECTION, 0.0f).value.get<Vec4>().value.y, 2.0f);
    // Data type 9 has no decay rule, so the call fails with NOT_IMPLEMENTED instead of returning a
    // value.
    EXPECT_EQ(m->decayValue(Variant(pos), static_cast<MessageDataType>(9), 1.0f).code.getCode(),
              ErrorCode::NOT_IMPLEMENTED);
    // "abcd" at full confidence: two swaps, the same four bytes.
    ErrorReturn<Variant> text = m->decayValue(Variant(str("abcd")), MDT_STRING, 1.0f);
    ASSERT_TRUE(text.code.succeeded());
    std::string got = text.value.get<String>().value.toCString();
    // The characters are sorted before comparing because swaps reorder them; sorting checks that
    // no character was lost or added.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, "abcd");
    EXPECT_EQ(std::string(m->decayValue(Variant(str("")), MDT_STRING, 1.0f).value.get<String>().value.toCString()), "");
}

TEST_F(BTAIMessageTest, QualityFactorIsFiniteAndMeasured) {
    AIMessageComponent* m = get(message);
    // Untuned: full quality, never NaN.
    EXPECT_FLOAT_EQ(m->calculateRealQFactor(observer), 1.0f);
    m->setAgentMemoryDecayStrength(0.25f);
    // 1 - 0.25 = 0.75: the memory decay strength is taken off full quality.
    EXPECT_FLOAT_EQ(m->calculateRealQFactor(observer), 0.75f);
    m->setAgentMemoryDecayStrength(0.0f);
    // Place both in the level, 2 apart, with distance decaying fully at 4.
    Handle<Entity> source = newEntity(up(level), "Source");
    Handle<Entity> watcher = newEntity(up(level), "Watcher");
    get(source)->addComponent<TransformComponent>(str("transform")).lookup()->setPosition(Vec4(0, 0, 2, 1));
    get(watcher)->addComponent<TransformComponent>(str("transform")).lookup()->setPosition(Vec4(0, 0, 0, 1));
    get(message)->setParent(up(source));
    get(observer)->setParent(up(watcher));
    m->setLinearDistanceDecay(4.0f, 1.0f);
    // At distance 2, with full decay reached at 4, the quality is 1 - 2/4 = 0.5.
    EXPECT_FLOAT_EQ(m->calculateRealQFactor(observer), 0.5f);
    m->setFalseConfidenceFactor(0.5f);
    // 0.25 matches the quality of 0.5 multiplied by the false-confidence factor of 0.5.
    EXPECT_FLOAT_EQ(m->getConfidence(observer, 0), 0.25f);
    // An empty observer handle must still give a finite factor rather than NaN.
    EXPECT_TRUE(std::isfinite(m->calculateRealQFactor(Handle<AIObserverComponent>())));
}

}  // namespace
}  // namespace bttest
