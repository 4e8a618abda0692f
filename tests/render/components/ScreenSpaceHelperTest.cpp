// The screen-space helper keeps a flat component at its window position,
// also after the window changes size, and always writes its depth.

#include "support/SceneTestSupport.h"

#include "render/components/ScreenSpaceHelperComponent.h"

using namespace scenetest;

class ScreenSpaceHelperTest : public SceneTest {
protected:
    Vec4 positionOf(const Placed& p) { return p.t()->getPosition(); }
    void step() { get(get(level)->getManager(str("screenSpaceHelper")))->doFrame(); }
};

TEST_F(ScreenSpaceHelperTest, FlatComponentsFollowTheWindowAndEveryEntityGetsItsDepth) {
    Placed badge = placed("Badge", Vec4(0, 0, 5, 1), Vec4(0.1f, 0.1f, 1, 0));
    quad(badge, "green.dds", SceneGraph::SCREEN);
    ScreenSpaceHelperComponent* h = get(add<ScreenSpaceHelperComponent>(badge.entity, "screenSpaceHelper"));
    // What a new helper starts with.
    EXPECT_EQ(h->getWindowCoordinateSystemX(), WCS_NORMALIZED);
    EXPECT_EQ(h->getWindowCoordinateSystemY(), WCS_NORMALIZED);
    EXPECT_FALSE(h->getRelToParent());

    h->setWindowCoordinateSystemX(WCS_PERCENT);
    h->setWindowCoordinateSystemY(WCS_PERCENT);
    h->setWindowPosition(Vec4(0.5f, 0.5f, 0.25f, 0));
    step();
    // 160 x 120: the window is 1 x 0.75 normalised units.
    EXPECT_FLOAT_EQ(positionOf(badge).x, 0.5f);
    EXPECT_FLOAT_EQ(positionOf(badge).y, 0.375f);
    EXPECT_FLOAT_EQ(positionOf(badge).z, 0.25f);

    resizeWindow(200, 100);  // now 1 x 0.5
    step();
    EXPECT_FLOAT_EQ(positionOf(badge).y, 0.25f);

    // A script that moves the depth is overruled in the next frame.
    badge.t()->setPosition(Vec4(0.5f, 0.25f, 9, 1));
    step();
    EXPECT_FLOAT_EQ(positionOf(badge).z, 0.25f);

    // Without a flat component under "graphics2": only the depth.
    Placed plain = placed("Plain", Vec4(0.7f, 0.7f, 0, 1), Vec4(1, 1, 1, 0));
    ScreenSpaceHelperComponent* p = get(add<ScreenSpaceHelperComponent>(plain.entity, "screenSpaceHelper"));
    p->setWindowPosition(Vec4(0.1f, 0.1f, 0.5f, 0));
    Placed boxy = placed("Boxy", Vec4(0.7f, 0.7f, 0, 1), Vec4(1, 1, 1, 0));
    model(boxy, "green.dds", SceneGraph::WORLD_UNCONDITIONAL);
    get(add<ScreenSpaceHelperComponent>(boxy.entity, "screenSpaceHelper"))
        ->setWindowPosition(Vec4(0.1f, 0.1f, 0.5f, 0));
    step();
    for (const Placed* e : {&plain, &boxy}) {
        EXPECT_FLOAT_EQ(positionOf(*e).x, 0.7f);
        EXPECT_FLOAT_EQ(positionOf(*e).y, 0.7f);
        EXPECT_FLOAT_EQ(positionOf(*e).z, 0.5f);
    }
}
