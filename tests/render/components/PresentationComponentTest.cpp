// The slide show: stepping with Page Up and Page Down through the global post
// office, the ends of the list, an empty list, a missing light, and the key
// handler withdrawn when the component dies.

#include "support/LevelTestSupport.h"

#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "render/components/LightComponent.h"
#include "render/components/PresentationComponent.h"

#include <gtest/gtest.h>

using namespace leveltest;

namespace {

// Each test gets a "Show" entity with the presentation under "persist" and a child "light" entity
// with a LightComponent under "graphics2". The tests read the shown slide from that light's
// requested texture name.
class PresentationComponentTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        show = make("Show");
        presentation = add<PresentationComponent>(show, "persist");
        light = add<LightComponent>(make("light", up(show)), "graphics2");
        // Both handles must resolve before a test starts, because the tests dereference them
        // through get without any check.
        ASSERT_TRUE(presentation.lookup());
        ASSERT_TRUE(light.lookup());
    }
    // Keys go through the global KeyDownMessage, not to the component directly. In the steps
    // below, 34 moves forward and 33 moves back.
    void key(unsigned k) { KeyDownMessage.call(static_cast<int64_t>(k)); }
    std::string shown() { return std::string(get(light)->getRequestedTextureName().view()); }
    // Counts the PostOffice listeners for KeyDownMessage, or returns 0 when the message has no
    // entry. Other subscribers may already be counted, so the tests compare differences.
    size_t keyHandlers() {
        auto entry = PostOffice().getListeners().find(ReflectorPtr(&KeyDownMessage));
        return entry == PostOffice().getListeners().end() ? 0 : entry->second.size();
    }

    Handle<Entity> show;
    Handle<PresentationComponent> presentation;
    Handle<LightComponent> light;
};

TEST_F(PresentationComponentTest, PageKeysStepWithinTheList) {
    for (const char* name : {"s0.dds", "s1.dds", "s2.dds"})
        get(presentation)->addSlide(str(name));
    get(presentation)->onLoadComplete();
    // After onLoadComplete with three slides, the light shows the first one.
    EXPECT_EQ(shown(), "s0.dds");

    const struct {
        unsigned key;
        const char* shows;
        int slide;
    } steps[] = {
        {34, "s1.dds", 1}, {34, "s2.dds", 2}, {34, "s2.dds", 2},  // the last slide stays
        {65, "s2.dds", 2},                                        // other keys do nothing
        {33, "s1.dds", 1}, {33, "s0.dds", 0}, {33, "s0.dds", 0},  // the first slide stays
    };
    // Each key is followed by a check of both the texture and the index. Stepping is clamped to 0
    // and 2, so extra presses at either end change nothing.
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(shown(), s.shows) << s.key;
        EXPECT_EQ(get(presentation)->getCurrentSlide(), s.slide);
    }
    get(presentation)->setLightOn(true);
    // The steps left the index at 0, so turning the light on still shows s0.dds.
    EXPECT_TRUE(get(presentation)->getLightOn());
    EXPECT_EQ(shown(), "s0.dds");
}

TEST_F(PresentationComponentTest, AnEmptyListOrNoLightIgnoresTheKeys) {
    get(presentation)->onLoadComplete();
    key(34);
    key(33);
    EXPECT_EQ(get(presentation)->getCurrentSlide(), 0);
    // With no slides, the keys neither move the index nor request any texture.
    EXPECT_EQ(shown(), "");

    // Slides, but the light is gone.
    get(presentation)->addSlide(str("a.dds"));
    get(presentation)->addSlide(str("b.dds"));
    get(get(light)->getParent())->murder();
    // Cremating the light's entity leaves the handle unresolved. A forward key must then leave the
    // index at 0 even though two slides exist.
    cremateDeadObjects();
    key(34);
    EXPECT_EQ(get(presentation)->getCurrentSlide(), 0);
}

TEST_F(PresentationComponentTest, TheHandlerIsWithdrawnWhenTheComponentDies) {
    // The baseline also counts handlers that other listeners already hold.
    const size_t before = keyHandlers();
    get(presentation)->onLoadComplete();
    get(presentation)->onLoadComplete();  // subscribed once
    // The second onLoadComplete must not subscribe a second handler.
    EXPECT_EQ(keyHandlers(), before + 1);
    get(show)->murder();
    cremateDeadObjects();
    EXPECT_EQ(keyHandlers(), before);
    LogCapture log;
    // A key after the component's death must produce no log output at all.
    key(34);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
