// What a light adds to the light buffer, read back by pixels: a sphere
// light lights the floor within its reach, a spot light its cone only, and
// a box between a shadowing spot and the floor darkens the floor beneath it.

#include "support/DeferredSceneSupport.h"

#include "render/components/LightComponent.h"

#include <gtest/gtest.h>

using rendertest::aboutX;

class LightDrawingTest : public rendertest::DeferredSceneTest {
protected:
    // A light at `position` pointing down (+z of the light towards -y).
    LightComponent& makeLight(const Vec4& position, bool spot) {
        lamp = entity("Lamp", position, aboutX(1.5707964f));
        leveltest::get(lamp)->addComponent<ViewerComponent>("viewer"_s);
        light = leveltest::get(lamp)->addComponent<LightComponent>("graphics2"_s);
        LightComponent& l = *light.lookup();
        l.setIsSpot(spot);
        l.onLoadComplete();
        return l;
    }
    // The transform scale the partitioning dummy's sizing would give.
    void sizeVolume(LightComponent& l) {
        const float r = l.getLightFalloffEnd();
        const float c = std::tan(l.getSpotOuterAngle()) * r;
        leveltest::get(lamp)
            ->getComponentAs<TransformComponent>("transform"_s)
            .lookup()
            ->setScale(l.getIsSpot() ? Vec4(c, c, r, 0) : Vec4(1.1f * r, 1.1f * r, 1.1f * r, 0));
    }

    Handle<Entity> lamp;
    Handle<LightComponent> light;
};

TEST_F(LightDrawingTest, ASphereLightLightsTheFloorWithinItsReachOnly) {
    LightComponent& l = makeLight(Vec4(0, 1, 0, 1), false);
    l.setLightFalloffEnd(3.0f);
    sizeVolume(l);
    fillGBuffer();
    const auto bp = l.makeBatchParams(camera);
    EXPECT_EQ(std::string(bp.shaders.at("Default"_s).technique.view()), "SphereLight");
    drawLight(bp);

    EXPECT_GT(lightAt(Vec4(0, 0, 0, 1)), 0.5f);     // right below the light
    EXPECT_GT(lightAt(Vec4(1.5f, 0, 1, 1)), 0.1f);  // 2.06 away
    EXPECT_LT(lightAt(Vec4(1.5f, 0, 1, 1)), lightAt(Vec4(0, 0, 0, 1)));
    for (const Vec4& outside : {Vec4(3.5f, 0, 0, 1), Vec4(-4, 0, 2, 1), Vec4(0, 0, 4, 1)})
        EXPECT_EQ(lightAt(outside), 0.0f) << outside.x << ", " << outside.z;
}

TEST_F(LightDrawingTest, ASpotLightLightsItsConeOnly) {
    LightComponent& l = makeLight(Vec4(0, 4, 0, 1), true);
    l.setSpotOuterAngle(0.35f);  // ~20 degrees: a disc of radius ~1.46 on the floor
    l.setSpotInnerAngle(0.2f);
    l.setLightFalloffEnd(10.0f);
    sizeVolume(l);
    fillGBuffer();
    const auto bp = l.makeBatchParams(camera);
    EXPECT_EQ(std::string(bp.shaders.at("Default"_s).technique.view()), "SpotLight");
    drawLight(bp);

    EXPECT_GT(lightAt(Vec4(0, 0, 0, 1)), 0.3f);
    EXPECT_GT(lightAt(Vec4(0.5f, 0, 0.3f, 1)), 0.1f);
    // Within the sphere of its reach, yet outside the cone.
    for (const Vec4& outside : {Vec4(2.2f, 0, 0, 1), Vec4(-2.5f, 0, 1, 1), Vec4(0, 0, 3, 1), Vec4(0, 0, -2.5f, 1)})
        EXPECT_EQ(lightAt(outside), 0.0f) << outside.x << ", " << outside.z;
}

TEST_F(LightDrawingTest, AnOccluderBetweenAShadowingSpotAndTheFloorDarkensWhatItShadows) {
    LightComponent& l = makeLight(Vec4(0, 5, 0, 1), true);
    l.setSpotOuterAngle(0.5235988f);  // a disc of radius ~2.9 on the floor
    l.setLightFalloffEnd(10.0f);
    sizeVolume(l);
    boxes.push_back({Vec4(0, 2.5f, 0, 1), Vec4(1, 0.2f, 1, 0)});  // shadows about |x|, |z| < 1
    fillGBuffer();
    const Vec4 shadowed(0, 0, 0.2f, 1), lit(1.7f, 0, 0, 1);

    // Without shadows the floor under the box is lit.
    drawLight(l.makeBatchParams(camera));
    const float unshadowed = lightAt(shadowed);
    const float litBefore = lightAt(lit);
    EXPECT_GT(unshadowed, 0.2f);

    l.setCastShadows(true);
    const auto bp = l.makeBatchParams(camera);
    EXPECT_EQ(std::string(bp.shaders.at("Default"_s).technique.view()), "SpotShadowsLight");
    fillShadowMap(l.getWorldToLightView(), l.getLightProjection());
    fillGBuffer();
    drawLight(bp);
    EXPECT_EQ(lightAt(shadowed), 0.0f);
    EXPECT_NEAR(lightAt(lit), litBefore, 1e-3f);
    EXPECT_GT(lightAt(lit), 0.05f);
}

TEST_F(LightDrawingTest, LightVolumesThatReachPastTheFarPlaneStillLight) {
    // The camera stands about 10 above the floor. A near far plane cuts off
    // the parts of the light volumes below the floor, which the light passes
    // need; a distant one does not. Both must light the same.
    struct Case {
        bool spot;
        float far;
    } cases[] = {{true, 12.0f}, {true, 50.0f}, {false, 12.0f}, {false, 50.0f}};
    for (const Case& c : cases) {
        LightComponent& l = makeLight(Vec4(0, c.spot ? 4.0f : 1.0f, 0, 1), c.spot);
        if (c.spot) {
            l.setSpotOuterAngle(0.35f);
            l.setSpotInnerAngle(0.2f);
            l.setLightFalloffEnd(10.0f);  // the cone reaches 6 below the floor
        } else {
            l.setLightFalloffEnd(3.0f);  // the sphere reaches 2.3 below it
        }
        sizeVolume(l);
        leveltest::get(camera)->getComponentAs<ViewerComponent>("viewer"_s).lookup()->setFarClipDistance(c.far);
        fillGBuffer();
        drawLight(l.makeBatchParams(camera));
        const char* kind = c.spot ? "spot" : "sphere";
        // On the light's axis and around it, beneath the light.
        for (const Vec4& beneath : {Vec4(0, 0, 0, 1), Vec4(0.4f, 0, 0.3f, 1), Vec4(-0.3f, 0, -0.4f, 1)})
            EXPECT_GT(lightAt(beneath), 0.3f)
                << kind << " light, far plane " << c.far << ", at " << beneath.x << ", " << beneath.z;
        EXPECT_EQ(lightAt(Vec4(3.5f, 0, 3.5f, 1)), 0.0f) << kind << " light, far plane " << c.far;
        leveltest::get(lamp)->murder();
        cremateDeadObjects();
    }
}
