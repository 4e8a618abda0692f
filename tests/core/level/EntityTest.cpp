// Entities and map roots: the component list, adding components through the
// level by class record and by class name (also by reflected call, as
// scripts do), and finding the map of an object.

#include "support/LevelTestSupport.h"

#include "core/level/TransformComponent.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

using namespace leveltest;

namespace {

class EntityTest : public LevelTest {};

TEST_F(EntityTest, ComponentListAnswersTheFirstEntryOfAKey) {
    Handle<Entity> e = make("Box");
    // A missing key gives the invalid handle.
    EXPECT_FALSE(get(e)->getComponent(str("physics")).isValid());

    Handle<AbstractComponent> t = get(e)->addComponent(str("transform"), str("TransformComponent"));
    ASSERT_TRUE(t.lookup());
    EXPECT_EQ(get(e)->getComponent(str("transform")), t);
    EXPECT_FALSE(get(e)->getComponent(str("Transform")).isValid());  // keys are case-sensitive

    // Listing under a further key touches neither the component nor a key
    // that is taken already.
    Handle<AbstractComponent> other = get(e)->addComponent(str("dummy"), str("LogComponent"));
    get(e)->addComponent(str("alias"), t);
    get(e)->addComponent(str("transform"), other);
    // "alias" lists t under a second key. "transform" stays with t, because that key was already
    // taken.
    EXPECT_EQ(get(e)->getComponent(str("alias")), t);
    EXPECT_EQ(get(e)->getComponent(str("transform")), t);
    // Listing under another key does not rename the component.
    EXPECT_EQ(get(t)->getName().view(), "transform");
    EXPECT_EQ(get(e)->getComponentList().size(), 3u);
    // Entries are kept in insertion order: transform, dummy, alias.
    EXPECT_EQ(get(e)->getComponentList()[2].first.view(), "alias");
}

TEST_F(EntityTest, TypedFormsAddAndCheckTheClass) {
    Handle<Entity> e = make("Typed");
    Handle<TransformComponent> t = add<TransformComponent>(e, "transform");
    ASSERT_TRUE(t.lookup());
    // getComponentAs answers the handle only when the listed component is of that class.
    EXPECT_EQ(get(e)->getComponentAs<TransformComponent>(str("transform")), t);
    EXPECT_FALSE(get(e)->getComponentAs<LogComponent>(str("transform")).isValid());
    // A component's sibling under its own key is itself.
    EXPECT_EQ(get(t)->getSiblingAs<TransformComponent>(str("transform")), t);
}

TEST_F(EntityTest, DeadComponentKeepsItsEntryAndItsKey) {
    Handle<Entity> e = make("Crate");
    Handle<AbstractComponent> first = get(e)->addComponent(str("dummy"), str("LogComponent"));
    get(first)->murder();
    cremateDeadObjects();

    // The entry survives cremation but no longer resolves.
    EXPECT_EQ(get(e)->getComponent(str("dummy")), first);
    EXPECT_FALSE(get(e)->getComponent(str("dummy")).lookup());
    // A second component is built and resolves, but the key keeps the first, dead entry.
    Handle<AbstractComponent> second = get(e)->addComponent(str("dummy"), str("LogComponent"));
    ASSERT_TRUE(second.lookup());
    EXPECT_EQ(get(e)->getComponent(str("dummy")), first);
}

TEST_F(EntityTest, NothingIsBuiltForUnknownClassesKeysOrEntitiesOutsideALevel) {
    Handle<Entity> inside = make("Inside");
    // makeOutside gives an entity that is not under the level, so it has no level to take managers
    // from.
    Handle<Entity> outside = makeOutside("Outside");
    get(get(level)->getManager(str("dummy")));  // the manager exists before counting
    // The count is taken after the dummy manager exists, so building that manager cannot be
    // mistaken for a component.
    const size_t before = ObjectMap().getObjectCount();
    LogCapture logged;

    // For an unknown class nothing is built, and the class name is logged.
    EXPECT_FALSE(get(inside)->addComponent(str("dummy"), str("NoSuchComponentClass")).isValid());
    EXPECT_TRUE(logged.contains("NoSuchComponentClass"));
    EXPECT_FALSE(get(outside)->addComponent(str("dummy"), str("LogComponent")).isValid());
    EXPECT_FALSE(get(outside)->addComponent<LogComponent>(str("dummy")).isValid());
    // An unknown key also builds nothing, even on an entity inside the level.
    EXPECT_FALSE(get(inside)->addComponent(str("noSuchKey"), str("LogComponent")).isValid());

    // No refused call left an object behind.
    EXPECT_EQ(ObjectMap().getObjectCount(), before);
    EXPECT_TRUE(get(inside)->getComponentList().empty());
    EXPECT_TRUE(get(outside)->getChildren().empty());
}

TEST_F(EntityTest, DeadManagerBuildsNothing) {
    Handle<Entity> e = make("Orphan");
    Handle<AbstractManager> m = get(level)->getManager(str("dummy"));
    get(m)->murder();
    cremateDeadObjects();
    LogCapture logged;
    // The key's manager was cremated, so the call logs that and builds nothing.
    EXPECT_FALSE(get(e)->addComponent(str("dummy"), str("LogComponent")).isValid());
    EXPECT_TRUE(logged.contains("no longer exists"));
    EXPECT_TRUE(get(e)->getChildren().empty());
}

TEST_F(EntityTest, ScriptsAddComponentsByReflectedCall) {
    Handle<Entity> e = make("Scripted");
    Entity* entity = get(e);

    // The class-name form (the first overload of addComponent) and the
    // record form under its own name.
    ErrorReturn<Variant> byName =
        entity->bind(str("addComponent"))->call(Variant(str("dummy")), Variant(str("LogComponent")));
    // The class-name call returns a Variant holding the new component's handle.
    ASSERT_TRUE(byName.code.succeeded());
    Handle<AbstractComponent> named = byName.value.get<Handle<AbstractComponent>>().value;
    // checked_handle_cast gives a valid handle only when the class matches.
    EXPECT_TRUE(checked_handle_cast<LogComponent>(named).isValid());

    ErrorReturn<Variant> byRecord =
        entity->bind(str("addComponentRP"))
            ->call(Variant(str("transform")), Variant(ReflectorPtr(TransformComponent::staticType)));
    ASSERT_TRUE(byRecord.code.succeeded());
    Handle<AbstractComponent> recorded = byRecord.value.get<Handle<AbstractComponent>>().value;
    EXPECT_TRUE(checked_handle_cast<TransformComponent>(recorded).isValid());
    EXPECT_EQ(entity->getComponent(str("transform")), recorded);

    ErrorReturn<Variant> sibling = get(named)->bind(str("getSibling"))->call(Variant(str("transform")));
    ASSERT_TRUE(sibling.code.succeeded());
    // getSibling by reflection answers the same handle as the entity's own list.
    EXPECT_EQ(sibling.value.get<Handle<AbstractComponent>>().value, recorded);
}

TEST_F(EntityTest, MapRootsNameTheirMapAndAreFoundFromBelow) {
    Handle<MapRootEntity> map = make<MapRootEntity>("MapA");
    // A new map root has an empty map name.
    EXPECT_EQ(get(map)->getMapName().view(), "");
    get(map)->setMapName(str("Cellar"));
    EXPECT_EQ(get(map)->getMapName().view(), "Cellar");

    Handle<Entity> door = make("Door", up(map));
    Handle<AbstractComponent> t = get(door)->addComponent(str("transform"), str("TransformComponent"));
    // getAncestorOfType counts the object itself, so the map root finds itself.
    EXPECT_EQ(get(map)->getAncestorOfType<MapRootEntity>(), map);
    // From a component, the search climbs past its entity to the map root.
    EXPECT_EQ(get(t)->getAncestorOfType<MapRootEntity>(), map);
    // An entity straight under the level has no map root above it.
    EXPECT_FALSE(get(make("Loose"))->getAncestorOfType<MapRootEntity>().isValid());

    // A map root is an entity: it carries components like any other.
    Handle<AbstractComponent> mapTransform = get(map)->addComponent(str("transform"), str("TransformComponent"));
    EXPECT_EQ(get(map)->getComponent(str("transform")), mapTransform);
}

}  // namespace
