/*
 * Checks HudComponent's frame work on its entity's sibling graphic and transform, one doFrame at a
 * time. For HUD_Quad each frame moves the transform to the stored window coordinates and sets the
 * graphic's visibility from the HUD's flag; for HUD_Text only the visibility is set. HUD_Unknown,
 * a graphic of the other kind, or no graphic at all leaves everything as it was. The last test
 * runs the level's frames instead, to show that the HUD work pauses while the level is stopped.
 */
#include "support/SceneTestSupport.h"

#include "game/hud/HudComponent.h"
#include "render/text/TextComponent2.h"

using namespace scenetest;

class HudComponentTest : public SceneTest {
protected:
    // Handles of one HUD element; the accessors resolve them so each check reads as a plain call.
    struct Element {
        Handle<Entity> entity;
        Handle<TransformComponent> transform;
        Handle<GraphicsComponent2> graphic;
        Handle<HudComponent> hud;
        GraphicsComponent2* g() const { return get(graphic); }
        HudComponent* h() const { return get(hud); }
        TransformComponent* t() const { return get(transform); }
    };

    template <class G>
    Element element(const char* name) {
        Element e;
        // Every element starts at x 0.1, so a later x of 0.1 means the HUD never moved it.
        Placed p = placed(name, Vec4(0.1f, 0.2f, 0.0f, 1.0f), Vec4(0.1f, 0.1f, 1.0f, 0.0f));
        e.entity = p.entity;
        e.transform = p.transform;
        // Cast to the common graphic handle so one Element can hold either a quad or a text.
        e.graphic = unchecked_handle_cast<GraphicsComponent2>(add<G>(p.entity, "graphics2"));
        e.hud = add<HudComponent>(p.entity, "hud");
        return e;
    }
};

TEST_F(HudComponentTest, AQuadIsPlacedAndShownEveryFrameATextOnlyShown) {
    Element quad = element<QuadComponent2>("Meter");
    // A new HUD has no type and is hidden, yet its graphic stays visible through an Unknown frame,
    // which is what the checks below rely on.
    EXPECT_EQ(quad.h()->getHudType(), HUD_Unknown);
    EXPECT_FALSE(quad.h()->getVisible());
    // Unknown: nothing happens, whatever the settings.
    quad.h()->setVisible(false);
    quad.h()->doFrame();
    EXPECT_TRUE(quad.g()->getVisible());
    EXPECT_FLOAT_EQ(quad.t()->getPosition().x, 0.1f);

    quad.h()->setHudType(HUD_Quad);
    quad.h()->setWindowX(0.5f);
    quad.h()->setWindowY(0.25f);
    EXPECT_FLOAT_EQ(quad.t()->getPosition().x, 0.1f);  // setters only store
    quad.h()->doFrame();
    EXPECT_FALSE(quad.g()->getVisible());
    EXPECT_FLOAT_EQ(quad.t()->getPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(quad.t()->getPosition().y, 0.25f);
    // A change made elsewhere is overridden by the next frame, also after
    // the window's size changed.
    quad.g()->setVisible(true);
    quad.t()->setPosition(Vec4(0, 0, 0, 1));
    resizeWindow(320, 240);
    quad.h()->doFrame();
    EXPECT_FALSE(quad.g()->getVisible());
    EXPECT_FLOAT_EQ(quad.t()->getPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(quad.t()->getPosition().y, 0.25f);

    Element text = element<TextComponent2>("Count");
    text.h()->setHudType(HUD_Text);
    text.h()->setWindowX(0.7f);
    text.h()->setVisible(false);
    text.h()->doFrame();
    EXPECT_FALSE(text.g()->getVisible());
    EXPECT_FLOAT_EQ(text.t()->getPosition().x, 0.1f);  // a text is never placed
    text.h()->setVisible(true);
    text.h()->doFrame();
    EXPECT_TRUE(text.g()->getVisible());
}

TEST_F(HudComponentTest, AGraphicOfAnotherKindThanTheTypeSaysIsLeftAlone) {
    Element text = element<TextComponent2>("Count");
    text.h()->setHudType(HUD_Quad);
    text.h()->setWindowX(0.5f);
    text.h()->doFrame();
    EXPECT_TRUE(text.g()->getVisible());
    EXPECT_FLOAT_EQ(text.t()->getPosition().x, 0.1f);
    Element quad = element<QuadComponent2>("Meter");
    quad.h()->setHudType(HUD_Text);
    quad.h()->doFrame();
    EXPECT_TRUE(quad.g()->getVisible());
    // No graphic at all.
    Placed bare = placed("Bare", Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0));
    HudComponent* h = get(add<HudComponent>(bare.entity, "hud"));
    h->setHudType(HUD_Quad);
    h->doFrame();
    // The bare entity was placed at x 0, and with no graphic to serve, the HUD_Quad frame did not
    // move it.
    EXPECT_FLOAT_EQ(bare.t()->getPosition().x, 0.0f);
}

TEST_F(HudComponentTest, TheLevelsHudManagerDoesNotRunWhileTheLevelIsStopped) {
    Element quad = element<QuadComponent2>("Meter");
    quad.h()->setHudType(HUD_Quad);
    quad.h()->setVisible(false);
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    get(level)->doFrame();
    // A stopped level runs its frames without the HUD step, so this forced visibility survives the
    // next stopped frame.
    quad.g()->setVisible(true);
    get(level)->doFrame();
    EXPECT_TRUE(quad.g()->getVisible());
    get(level)->setLoopState(Coordinator::LOOP_RUN);
    get(level)->doFrame();
    get(level)->doFrame();
    EXPECT_FALSE(quad.g()->getVisible());
}
