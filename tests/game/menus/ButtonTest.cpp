// Buttons and check boxes driven by the pointer messages of the global post
// office: hover, press and release sequences, the hover rectangle of each
// anchor, hiding, and the check box's toggling and pictures.

#include "support/LogCapture.h"
#include "support/MenuTestSupport.h"

#include "game/menus/ButtonComponent.h"
#include "game/menus/CheckBoxComponent.h"

using namespace menutest;

namespace {

class ButtonTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A left-anchored button of width 2 at x = 0: x from -0.5 to 1.5.
        entity = widget("Play", Vec4(0, 0, 0, 1), Vec4(2, 1, 1, 0));
        b = button<ButtonComponent>(entity, &fn);
        fn.during = [this] { clickedDuringCall.push_back(b->getClicked()); };
    }

    Handle<Entity> entity;
    ButtonComponent* b = nullptr;
    // Members: the buttons keep them until the level is cremated.
    RecordingFunction fn, boxFn;
    std::vector<bool> clickedDuringCall;
};

TEST_F(ButtonTest, PressAndReleaseOverTheButtonCallsOnceWithClickedSet) {
    pointer(0.5f, 0.5f);
    EXPECT_EQ(b->getState(), ButtonComponent::HOVERED);
    press(0.5f, 0.5f);
    EXPECT_EQ(b->getState(), ButtonComponent::CLICKED);
    pointer(0.6f, 0.5f, true);
    EXPECT_EQ(b->getState(), ButtonComponent::CLICKED);
    release(0.6f, 0.5f);
    ASSERT_EQ(fn.calls.size(), 1u);
    EXPECT_EQ(fn.calls[0], up(get(entity)->getComponent(str("button"))));
    EXPECT_EQ(clickedDuringCall, std::vector<bool>{true});
    EXPECT_FALSE(b->getClicked());
    EXPECT_EQ(b->getState(), ButtonComponent::ENABLED);

    // Every mouse button clicks.
    for (int64_t mouseButton : {2, 3}) {
        pointer(0.5f, 0.5f);
        press(0.5f, 0.5f, mouseButton);
        release(0.5f, 0.5f, mouseButton);
    }
    EXPECT_EQ(fn.calls.size(), 3u);
}

TEST_F(ButtonTest, ReleaseAwayOrPressOutsideGivesNoCall) {
    // Press over it, move away, release: nothing; moving back hovers again.
    pointer(0.5f, 0.5f);
    press(0.5f, 0.5f);
    pointer(3.0f, 0.5f, true);
    release(0.5f, 0.5f);  // the last pointer position decides, not the release's
    EXPECT_TRUE(fn.calls.empty());
    EXPECT_EQ(b->getState(), ButtonComponent::ENABLED);
    pointer(0.5f, 0.5f);
    EXPECT_EQ(b->getState(), ButtonComponent::HOVERED);

    // Press outside, move over it, release: the press found it ENABLED.
    pointer(3.0f, 0.5f);
    press(3.0f, 0.5f);
    pointer(0.5f, 0.5f, true);
    release(0.5f, 0.5f);
    EXPECT_TRUE(fn.calls.empty());
}

TEST_F(ButtonTest, HoverRectangleFollowsTheAnchors) {
    Handle<Entity> middle = widget("Middle", Vec4(10, 0, 0, 1), Vec4(2, 1, 1, 0), Handle<Object>(),
                                   FlatGraphicsComponent::H_MIDDLE, FlatGraphicsComponent::V_MIDDLE);
    ButtonComponent* m = button<ButtonComponent>(middle);
    const struct {
        float x, y;
        bool left, middle;
    } cases[] = {
        {-0.5f, 0.5f, true, false},  {1.5f, 0.5f, true, false},    {-0.6f, 0.5f, false, false},
        {1.6f, 0.5f, false, false},  {0.5f, 1.0f, true, false},    {0.5f, 1.1f, false, false},
        {9.0f, 0.0f, false, true},   {11.0f, 0.5f, false, true},   {11.1f, 0.0f, false, false},
        {10.0f, -0.5f, false, true}, {10.0f, -0.6f, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b->checkHovered(c.x, c.y), c.left) << c.x << ", " << c.y;
        EXPECT_EQ(m->checkHovered(c.x, c.y), c.middle) << c.x << ", " << c.y;
    }
    // Without its quad a button is never under the pointer.
    ButtonComponent* bare = get(add<ButtonComponent>(make("Bare"), "button"));
    EXPECT_FALSE(bare->checkHovered(0, 0));
}

TEST_F(ButtonTest, HiddenButtonIgnoresThePointerUntilShown) {
    GraphicsComponent2* text = label(entity);
    b->setVisible(false);
    EXPECT_FALSE(quadOf(entity)->getVisible());
    EXPECT_FALSE(text->getVisible());
    EXPECT_EQ(b->getState(), ButtonComponent::DISABLED);
    pointer(0.5f, 0.5f);
    press(0.5f, 0.5f);
    release(0.5f, 0.5f);
    EXPECT_EQ(b->getState(), ButtonComponent::DISABLED);
    EXPECT_TRUE(fn.calls.empty());

    b->setVisible(true);
    EXPECT_TRUE(quadOf(entity)->getVisible());
    EXPECT_TRUE(text->getVisible());
    pointer(0.5f, 0.5f);
    press(0.5f, 0.5f);
    // Deactivated while pressed: the click is lost.
    b->setActive(false);
    release(0.5f, 0.5f);
    EXPECT_TRUE(fn.calls.empty());
}

TEST_F(ButtonTest, FailingOrMissingFunctionIsLoggedAndTheButtonGoesOn) {
    LogCapture log;
    fn.result = ErrorCode(ErrorCode::CALL_FAILURE);
    b->callFunction();
    EXPECT_EQ(fn.calls.size(), 1u);
    EXPECT_EQ(log.count("CALL_FAILURE", Logger_::I_DEBUG), 1u);

    b->setFunction(ReflectorPtr());
    pointer(0.5f, 0.5f);
    press(0.5f, 0.5f);
    release(0.5f, 0.5f);
    EXPECT_EQ(b->getState(), ButtonComponent::ENABLED);
    EXPECT_EQ(log.count("no function", Logger_::I_DEBUG), 1u);
}

TEST_F(ButtonTest, HandlersLeaveWithTheButton) {
    get(entity)->murder();
    cremateDeadObjects();
    pointer(0.5f, 0.5f);
    press(0.5f, 0.5f);
    release(0.5f, 0.5f);
    EXPECT_TRUE(fn.calls.empty());
}

TEST_F(ButtonTest, CheckBoxFlipsOnThePressAndShowsItsPicture) {
    Handle<Entity> boxEntity = widget("Sound", Vec4(5, 0, 0, 1), Vec4(1, 1, 1, 0));
    CheckBoxComponent* box = get(add<CheckBoxComponent>(boxEntity, "button"));
    std::vector<bool> seen;
    boxFn.during = [&] { seen.push_back(box->getChecked()); };
    box->setFunction(boxFn.ptr());
    box->addImage(str("off.dds"));
    box->addImage(str("on.dds"));
    box->onLoadComplete();
    EXPECT_EQ(std::string(quadOf(boxEntity)->getTextureName().view()), "off.dds");

    pointer(5.5f, 0.5f);
    press(5.5f, 0.5f);
    EXPECT_TRUE(box->getChecked());
    EXPECT_EQ(std::string(quadOf(boxEntity)->getTextureName().view()), "on.dds");
    EXPECT_EQ(box->getState(), ButtonComponent::HOVERED) << "a check box never becomes CLICKED";
    release(5.5f, 0.5f);  // the release does nothing
    press(5.5f, 0.5f);
    EXPECT_FALSE(box->getChecked());
    EXPECT_EQ(std::string(quadOf(boxEntity)->getTextureName().view()), "off.dds");
    EXPECT_EQ(seen, (std::vector<bool>{true, false})) << "called after each flip";
    EXPECT_FALSE(box->getClicked());

    // A press away from it does nothing.
    pointer(8.0f, 0.5f);
    press(8.0f, 0.5f);
    EXPECT_EQ(seen.size(), 2u);

    // With one picture only, checking leaves the quad as it is.
    CheckBoxComponent* single =
        get(add<CheckBoxComponent>(widget("Single", Vec4(20, 0, 0, 1), Vec4(1, 1, 1, 0)), "button"));
    single->addImage(str("only.dds"));
    single->setChecked(true);
    EXPECT_TRUE(single->getChecked());
    EXPECT_EQ(single->getImageList().size(), 1u);
}

}  // namespace
