// Forms own the forms they adopt: duplicates, dead children, murder on
// request and when the adopter itself is destroyed; the window's quad scale.

#include "support/LevelTestSupport.h"

#include "core/level/TransformComponent.h"
#include "game/menus/FormButtonComponent.h"
#include "game/menus/FormWindowComponent.h"

using namespace leveltest;

namespace {

class FormTest : public LevelTest {
protected:
    // Builds an entity named `name` holding a FormButtonComponent under "form" and returns it as a
    // FormComponent handle without a type check, so adoptChild and killChildren can be called on
    // it.
    Handle<FormComponent> form(const char* name) {
        return unchecked_handle_cast<FormComponent>(add<FormButtonComponent>(make(name), "form"));
    }
};

TEST_F(FormTest, KillChildrenMurdersEachAdoptedFormOnceAndEmptiesTheList) {
    Handle<FormComponent> owner = form("Owner");
    Handle<FormComponent> child = form("Child");
    Handle<FormComponent> gone = form("Gone");
    const Handle<Object> childEntity = get(child)->getParent();
    get(owner)->adoptChild(child);
    get(owner)->adoptChild(child);
    get(owner)->adoptChild(gone);
    EXPECT_TRUE(get(owner)->ownChild(child));
    EXPECT_FALSE(get(owner)->ownChild(Handle<FormComponent>()));
    // The second adoption of the same child is kept, so the playpen holds three entries: child,
    // child and gone.
    EXPECT_EQ(get(owner)->getPlaypen().size(), 3u);
    EXPECT_EQ(get(child)->getParent(), childEntity) << "adopting does not move the child";

    get(gone)->murder();
    // Gone is cremated before killChildren runs, so the playpen then holds a handle whose object
    // no longer exists.
    cremateDeadObjects();
    get(owner)->killChildren();
    EXPECT_TRUE(get(owner)->getPlaypen().empty());
    // killChildren only marks the child dying; the owner is untouched, and the child stays
    // reachable until the next cremation.
    EXPECT_TRUE(get(child)->isDying());
    EXPECT_FALSE(get(owner)->isDying());
    cremateDeadObjects();
    EXPECT_FALSE(child.lookup());

    get(owner)->killChildren();  // empty: nothing
    get(owner)->adoptChild(Handle<FormComponent>());
    // An adopted null handle is then reported as owned, while before adoption it was not.
    EXPECT_TRUE(get(owner)->ownChild(Handle<FormComponent>()));
}

TEST_F(FormTest, DestroyedFormTakesItsAdoptedFormsWithIt) {
    Handle<FormComponent> owner = form("Owner");
    Handle<FormComponent> child = form("Child");
    get(owner)->adoptChild(child);
    get(get(owner)->getParent())->murder();
    cremateDeadObjects();
    EXPECT_FALSE(owner.lookup());
    // Murdered while the owner was destroyed: gone by the next cremation.
    cremateDeadObjects();
    EXPECT_FALSE(child.lookup());
}

TEST_F(FormTest, WindowKeepsItsQuadAtUnitScale) {
    Handle<Entity> window = make("Window");
    FormWindowComponent* w = get(add<FormWindowComponent>(window, "form"));
    TransformComponent* quad = get(add<TransformComponent>(make("EntQuad", up(window)), "transform"));
    quad->setScale(Vec4(3, 4, 5, 0));
    // doFrame sets the scale of the child "EntQuad" to (1, 1, 1, 1), w included, whatever was set
    // before.
    w->doFrame();
    EXPECT_EQ(quad->getScale(), Vec4(1, 1, 1, 1));
    EXPECT_EQ(w->getAlpha(), 0.0f);
    // Without its quad the step does nothing.
    get(get(window)->getChild(str("EntQuad")))->murder();
    cremateDeadObjects();
    // Nothing is checked here: the test only requires this frame to run without its quad.
    w->doFrame();
}

}  // namespace
