/*
 * Checks how a quad's window-coordinate placement moves its entity's transform. Normalised and
 * pixel coordinates set x and y but keep z and w, and placement against a parent entity follows
 * the parent quad's horizontal anchor.
 */
#include "support/SceneTestSupport.h"

using namespace scenetest;

class FlatPlacementTest : public SceneTest {};

TEST_F(FlatPlacementTest, WindowAndRelativePlacements) {
    Placed p = placed("Thing", Vec4(7, 8, 3, 1), Vec4(1, 1, 1, 0));
    Handle<QuadComponent2> q = add<QuadComponent2>(p.entity, "graphics2");
    get(q)->setHorizontalAnchorPoint(FlatGraphicsComponent::H_CENTER);
    // Setting H_CENTER reads back as H_MIDDLE.
    EXPECT_EQ(get(q)->getHorizontalAnchorPoint(), FlatGraphicsComponent::H_MIDDLE);
    get(q)->setHorizontalAnchorPoint(FlatGraphicsComponent::H_LEFT);

    get(q)->updateTransformByWindowCoordinates(
        WindowCoordinate(0.25f, 0.5f, WCS_NORMALIZED_NOWRAP, WCS_NORMALIZED_NOWRAP));
    EXPECT_FLOAT_EQ(p.t()->getPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(p.t()->getPosition().y, 0.5f);
    EXPECT_FLOAT_EQ(p.t()->getPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(p.t()->getPosition().w, 1.0f);
    // Pixels of the 160 x 120 window: one normalised unit is 160 pixels.
    get(q)->updateTransformByWindowCoordinates(WindowCoordinate(80, 60, WCS_PIXEL, WCS_PIXEL));
    EXPECT_FLOAT_EQ(p.t()->getPosition().x, 0.5f);
    // 60 pixels also divide by 160, not 120: 60 / 160 = 0.375.
    EXPECT_FLOAT_EQ(p.t()->getPosition().y, 0.375f);

    // Against a 2 x 1 parent at (10, 20).
    Placed parent = placed("Parent", Vec4(10, 20, 0, 1), Vec4(2, 1, 1, 0));
    Handle<QuadComponent2> pq = add<QuadComponent2>(parent.entity, "graphics2");
    struct Case {
        FlatGraphicsComponent::HorizontalAnchor anchor;
        float cx;
        float x;
    } cases[] = {{FlatGraphicsComponent::H_LEFT, 0.5f, 11.0f},
                 {FlatGraphicsComponent::H_RIGHT, 0.5f, 9.0f},
                 {FlatGraphicsComponent::H_LEFT, -0.5f, 11.0f},
                 {FlatGraphicsComponent::H_MIDDLE, 0.5f, 10.0f}};
    // Expected x values match 10 ± 0.5 × 2: H_LEFT gives 11 and H_RIGHT gives 9. H_LEFT with -0.5
    // is still expected at 11, and H_MIDDLE stays at 10.
    for (const Case& c : cases) {
        get(pq)->setHorizontalAnchorPoint(c.anchor);
        get(q)->updateTransformByWindowCoordinates(WindowCoordinate(c.cx, 0.25f), parent.entity);
        EXPECT_FLOAT_EQ(p.t()->getPosition().x, c.x) << c.anchor << " " << c.cx;
        // 20.5 equals 20 + 0.25 × 2, the parent's width.
        EXPECT_FLOAT_EQ(p.t()->getPosition().y, 20.5f);
        EXPECT_FLOAT_EQ(p.t()->getPosition().z, 3.0f);
    }
    // A reference without a flat graphics component places nothing.
    Placed bare = placed("Bare", Vec4(), Vec4(1, 1, 1, 0));
    get(q)->updateTransformByWindowCoordinates(WindowCoordinate(0.5f, 0.25f), bare.entity);
    // y is still the last loop case's 20.5, so the call moved nothing.
    EXPECT_FLOAT_EQ(p.t()->getPosition().y, 20.5f);
}
