// The slider: its value from the pointer over the track, clamped; dragging
// beyond the ends; the fill quad sized from the value every frame.

#include "support/LogCapture.h"
#include "support/MenuTestSupport.h"

#include "game/menus/SliderComponent.h"

using namespace menutest;

namespace {

class SliderTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A middle-anchored track of width 2 at x = 0: x from -1 to 1.
        track = widget("Volume", Vec4(0, 0, 0, 1), Vec4(2, 0.5f, 1, 0), Handle<Object>(),
                       FlatGraphicsComponent::H_MIDDLE, FlatGraphicsComponent::V_MIDDLE);
        fill = widget("ActiveSlider", Vec4(0, 0, 0.3f, 1), Vec4(1, 1, 1, 0), up(track));
        s = button<SliderComponent>(track, &fn);
    }

    Handle<Entity> track, fill;
    SliderComponent* s = nullptr;
    RecordingFunction fn;
};

TEST_F(SliderTest, PressTakesTheClampedValueAndDraggingFollowsUntilRelease) {
    const struct {
        float x;
        float expected;
    } presses[] = {{0.0f, 0.5f}, {-1.0f, 0.0f}, {0.5f, 0.75f}, {1.0f, 1.0f}};
    LogCapture log;
    for (const auto& p : presses) {
        pointer(p.x, 0);
        press(p.x, 0);
        EXPECT_FLOAT_EQ(s->getPercentage(), p.expected) << p.x;
        release(p.x, 0);
        EXPECT_EQ(s->getState(), ButtonComponent::ENABLED);
    }
    EXPECT_EQ(fn.calls.size(), 4u) << "one call per press, none on release";
    EXPECT_EQ(log.count("Slider Percentage: 0.750000", Logger_::I_INFO), 1u);

    // Dragging beyond either end keeps updating, clamped, wherever the pointer is.
    pointer(0, 0);
    press(0, 0);
    pointer(-3.0f, 5.0f, true);
    EXPECT_FLOAT_EQ(s->getPercentage(), 0.0f);
    pointer(3.0f, 5.0f, true);
    EXPECT_FLOAT_EQ(s->getPercentage(), 1.0f);
    EXPECT_EQ(fn.calls.size(), 7u);
    release(9.0f, 9.0f);
    pointer(0.5f, 0, true);
    EXPECT_FLOAT_EQ(s->getPercentage(), 1.0f) << "released: no more dragging";
    EXPECT_EQ(fn.calls.size(), 7u);
    EXPECT_EQ(fn.calls.back(), up(get(track)->getComponent(str("button"))));

    // A press away from the track does nothing.
    pointer(5, 0);
    press(5, 0);
    EXPECT_EQ(fn.calls.size(), 7u);
}

TEST_F(SliderTest, SetPercentageClampsWithoutACallAndTheFillFollowsNextFrame) {
    const struct { float set, stored; } cases[] = {{1.5f, 1.0f}, {-2.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        s->setPercentage(c.set);
        EXPECT_FLOAT_EQ(s->getPercentage(), c.stored);
        s->doFrame();
        EXPECT_FLOAT_EQ(transformOf(fill)->getScale().x, 2.0f * c.stored);
        EXPECT_FLOAT_EQ(transformOf(fill)->getScale().y, 0.5f);
        EXPECT_FLOAT_EQ(transformOf(fill)->getPosition().z, 0.3f) << "the fill keeps its depth";
    }
    EXPECT_TRUE(fn.calls.empty());

    // Hidden: track and fill go, the slider stops reacting.
    s->setVisible(false);
    EXPECT_FALSE(quadOf(track)->getVisible());
    EXPECT_FALSE(quadOf(fill)->getVisible());
    pointer(0, 0);
    press(0, 0);
    EXPECT_EQ(s->getState(), ButtonComponent::DISABLED);
    EXPECT_TRUE(fn.calls.empty());
}

TEST_F(SliderTest, TrackOfNoWidthKeepsItsValue) {
    s->setPercentage(0.4f);
    transformOf(track)->setScale(Vec4(0, 0.5f, 1, 0));
    s->calculatePercentage(0.0f);
    EXPECT_FLOAT_EQ(s->getPercentage(), 0.4f);
    EXPECT_EQ(fn.calls.size(), 1u) << "the function is still called";
}

}  // namespace
