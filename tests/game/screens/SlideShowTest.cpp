// The slide show as the game's script builds it: Page Down and Page Up step
// without wrapping, B on the last slide changes the level at once (and
// nowhere else); one slide, an empty list and a missing quad.

#include "support/LevelScriptsSupport.h"

#include "core/message/MessageType.h"
#include "core/system/GameLoopSystem.h"
#include "game/screens/AlphaHack.h"
#include "render/drawables/QuadComponent2.h"

#include <cstdlib>

using namespace frametest;

namespace {

class SlideShowTest : public DrawnLevelTest {
protected:
    void SetUp() override {
        DrawnLevelTest::SetUp();
        if (HasFatalFailure())
            return;
        level = makeCurrent("SlideShow");
        ASSERT_TRUE(level.lookup());
        show = checked_handle_cast<AlphaHack>(get(level)->getDescendantByPath(str("Slides/slideShow"))).lookup().get();
        quad = checked_handle_cast<QuadComponent2>(get(level)->getDescendantByPath(str("Slides/graphics2")))
                   .lookup()
                   .get();
        ASSERT_TRUE(show && quad);
    }

    static void key(int64_t k) { KeyDownMessage.call(k); }
    std::string shown(QuadComponent2* q) const { return std::string(q->getTextureName().view()); }
    Coordinator* current() { return GameLoop()->getCurrentlyActiveCoordinator().lookup().get(); }

    // A second show in the same level, its quad and its slides.
    AlphaHack* extraShow(std::initializer_list<const char*> slides, QuadComponent2** q, bool withQuad = true) {
        Handle<Entity> e = newEntity(up(level), "Extra");
        if (withQuad)
            *q = get(get(e)->addComponent<QuadComponent2>(str("graphics2")));
        AlphaHack* a = get(get(e)->addComponent<AlphaHack>(str("slideShow")));
        for (const char* s : slides)
            a->addSlide(str(s));
        a->setNextLevel(str("Logo"));
        a->onLoadComplete();
        return a;
    }

    Handle<Coordinator> level;
    AlphaHack* show = nullptr;
    QuadComponent2* quad = nullptr;
};

TEST_F(SlideShowTest, PagesStepWithoutWrappingAndBLeavesFromTheLastSlide) {
    ASSERT_EQ(show->getSlideList().size(), 3u);
    EXPECT_EQ(shown(quad), "slide1.dds");
    const struct {
        int64_t key;
        const char* shows;
    } steps[] = {
        {33, "slide1.dds"}, {66, "slide1.dds"},  // nothing before the first; B only on the last
        {34, "slide2.dds"}, {66, "slide2.dds"}, {34, "slide3.dds"}, {34, "slide3.dds"},  // no wrap
        {33, "slide2.dds"}, {34, "slide3.dds"},
    };
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(shown(quad), s.shows) << s.key;
        ASSERT_EQ(current(), get(level));
    }
    key(66);  // B on the last slide: the next level, at once
    Coordinator* next = current();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::string(next->getLevelName().view()), std::string(show->getNextLevel().view()));
    EXPECT_TRUE(get(level)->isDying());
}

TEST_F(SlideShowTest, OneSlideLeavesAtOnceAndAnEmptyShowIgnoresKeys) {
    // Without a quad, or without slides, keys do nothing.
    QuadComponent2* none = nullptr;
    AlphaHack* bare = extraShow({"a.dds"}, &none, false);
    QuadComponent2* emptyQuad = nullptr;
    AlphaHack* empty = extraShow({}, &emptyQuad);
    key(34);  // the game's show moves on; these stay
    EXPECT_EQ(bare->getCurrentSlide(), 0u);
    EXPECT_EQ(empty->getCurrentSlide(), 0u);
    EXPECT_EQ(shown(emptyQuad), "");
    key(66);
    key(33);
    EXPECT_EQ(current(), get(level));

    QuadComponent2* oneQuad = nullptr;
    AlphaHack* one = extraShow({"only.dds"}, &oneQuad);
    EXPECT_EQ(shown(oneQuad), "only.dds");
    key(34);
    key(33);
    EXPECT_EQ(one->getCurrentSlide(), 0u);
    key(66);  // the one slide is the last: leave
    ASSERT_NE(current(), get(level));
    EXPECT_EQ(std::string(current()->getLevelName().view()), "Logo");
}

}  // namespace
