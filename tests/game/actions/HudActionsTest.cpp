// The HUD element's display action (Tab and the player's display message)
// and the battery meter.

#include "support/PlayerActionTestSupport.h"

#include "game/actions/ActUpdateBatteryMeter.h"
#include "game/hud/HudComponent.h"

namespace gametest {
namespace {

class HudActionsTest : public PlayerActionTest {
protected:
    void SetUp() override {
        PlayerActionTest::SetUp();
        Handle<Entity> hudRoot = make("Hud");
        element = make("BatteryCount", up(hudRoot));
        hud = add<HudComponent>(element, "hud");
        get(hud)->setVisible(true);
        runTree(element, "HUD");
        frame(0.5);
    }
    bool shown() { return get(hud)->getVisible(); }
    void tab() {
        keyDown(KEY_TAB);
        keyUp(KEY_TAB);
    }
    Handle<Entity> element;
    Handle<HudComponent> hud;
};

TEST_F(HudActionsTest, TabShowsForFourSecondsAfterTheRelease) {
    // The first update hid the element.
    EXPECT_FALSE(shown());
    keyDown(KEY_TAB);
    EXPECT_TRUE(shown());  // from the press on
    frames(3, 0.5);
    keyUp(KEY_TAB);
    EXPECT_TRUE(shown());
    frames(8, 0.5);  // 4.0 s: not yet more than 4
    EXPECT_TRUE(shown());
    frame(0.5);
    EXPECT_FALSE(shown());
    // Other keys do nothing.
    keyDown(KEY_W);
    keyUp(KEY_W);
    EXPECT_FALSE(shown());
}

TEST_F(HudActionsTest, TabWhileShownHidesForGood) {
    tab();
    frames(2, 0.5);
    EXPECT_TRUE(shown());
    keyDown(KEY_TAB);
    EXPECT_FALSE(shown());
    keyUp(KEY_TAB);
    EXPECT_FALSE(shown());
    frames(12, 0.5);
    EXPECT_FALSE(shown());
    // Key repeat flips at every press; the release settles to the timed state.
    keyDown(KEY_TAB);
    keyDown(KEY_TAB);
    keyDown(KEY_TAB);
    EXPECT_TRUE(shown());
    keyUp(KEY_TAB);
    EXPECT_TRUE(shown());
}

TEST_F(HudActionsTest, TheDisplayMessageShowsAHiddenElementOnce) {
    send(DisplayHUDMessage);
    EXPECT_TRUE(shown());
    frames(4, 0.5);
    send(DisplayHUDMessage);  // does not extend the four seconds
    frames(4, 0.5);
    EXPECT_TRUE(shown());
    frame(0.5);
    EXPECT_FALSE(shown());
    // Between a press that showed it and the release it is ignored; the
    // release shows it on the timer.
    keyDown(KEY_TAB);
    send(DisplayHUDMessage);
    keyUp(KEY_TAB);
    frames(8, 0.5);
    EXPECT_TRUE(shown());
    frame(0.5);
    EXPECT_FALSE(shown());
}

TEST_F(HudActionsTest, TheBatteryMeterShrinksWithTheCharge) {
    Handle<Entity> meter = make("BatteryMeter");
    Handle<TransformComponent> t = add<TransformComponent>(meter, "transform");
    get(t)->setScale(Vec4(2.0f, 0.5f, 1.0f, 0.0f));
    add<HudComponent>(meter, "hud");
    runTree(meter, "BatteryMeter");
    frame(0.1);
    // Before the pick-up the meter is not updated.
    EXPECT_EQ(get(t)->getScale(), Vec4(2.0f, 0.5f, 1.0f, 0.0f));
    makeFlashlight();
    pickUp();
    pc()->setFlashlightOn(false);  // nothing burns
    frame(0.1);                    // full charge
    EXPECT_EQ(get(t)->getScale(), Vec4(2.0f, 0.5f, 1.0f, 0.0f));
    // Half of a full battery's lifetime left: half the width.
    pc()->setBatteryLifetime(2.0 * pc()->getCurrBatteryTimeLeft());
    frame(0.0);
    EXPECT_FLOAT_EQ(get(t)->getScale().x, 1.0f);
    EXPECT_EQ(get(t)->getScale().y, 0.5f);
    // A lifetime of 0 (a ratio that is no fraction) leaves the meter alone.
    pc()->setBatteryLifetime(0.0);
    frame(0.0);
    EXPECT_FLOAT_EQ(get(t)->getScale().x, 1.0f);
    ActUpdateBatteryMeter* act = actionOf<ActUpdateBatteryMeter>(meter);
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(act->getOriginalMeterScale(), Vec4(2.0f, 0.5f, 1.0f, 0.0f));
}

}  // namespace
}  // namespace gametest
