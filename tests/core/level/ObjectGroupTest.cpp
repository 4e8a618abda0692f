// Object groups: members by group, the join-and-leave counters, moves
// between groups, and members leaving when they die.

#include "support/LevelTestSupport.h"

#include "core/level/ObjectGroupComponent.h"
#include "core/level/ObjectGroupManager.h"

#include <gtest/gtest.h>

using namespace leveltest;

namespace {

using Group = ObjectGroupComponent::Group;

// Fixture whose level serves the "objectGroup" key with an ObjectGroupManager; tests build members
// with member() and read the sets and join-and-leave counters through groups().
class ObjectGroupTest : public LevelTest {
protected:
    // A new entity with an ObjectGroupComponent under the manager's key, so it joins NONE as soon
    // as it is added.
    Handle<ObjectGroupComponent> member(const char* entityName) {
        return add<ObjectGroupComponent>(make(entityName), "objectGroup");
    }
    // Looks up the manager under "objectGroup" as an ObjectGroupManager, the class holding the
    // sets and counters.
    ObjectGroupManager& groups() { return *dynamic_cast<ObjectGroupManager*>(manager("objectGroup")); }
    // True when the manager's set for g holds c exactly once.
    bool inGroup(Group g, Handle<ObjectGroupComponent> c) { return groups().getGroup(g).count(c) == 1; }
};

// getGeneration answers 0 for a group with no counter without creating one: after 2000 queries,
// negative values and values past every named group included, getCountedGroupCount is unchanged.
TEST_F(ObjectGroupTest, AskingForCountersKeepsNothing) {
    // A script may ask about any number at all.
    size_t before = groups().getCountedGroupCount();
    for (int32_t g = -1000; g < 1000; ++g)
        EXPECT_EQ(groups().getGeneration(static_cast<Group>(g)), 0);
    EXPECT_EQ(groups().getCountedGroupCount(), before);
}

// A fresh level has no counters and empty sets; one member lands in NONE and raises NONE's
// generation from 0 to 1, so a join counts once.
TEST_F(ObjectGroupTest, NewMemberJoinsNoneAndCountsOnce) {
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::CEILING), 0);
    EXPECT_TRUE(groups().getGroup(ObjectGroupComponent::WALL).empty());

    Handle<ObjectGroupComponent> c = member("Lamp");
    ASSERT_TRUE(c.lookup());
    EXPECT_EQ(get(c)->getGroup(), ObjectGroupComponent::NONE);
    EXPECT_TRUE(inGroup(ObjectGroupComponent::NONE, c));
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::NONE), 1);
}

// setGroup moves the member from NONE's set into PULSING_LIGHT's, but neither counter moves: NONE
// keeps the 1 from the join, PULSING_LIGHT stays 0.
TEST_F(ObjectGroupTest, SetGroupMovesTheMemberWithoutCounting) {
    Handle<ObjectGroupComponent> c = member("Lamp");
    get(c)->setGroup(ObjectGroupComponent::PULSING_LIGHT);

    EXPECT_EQ(get(c)->getGroup(), ObjectGroupComponent::PULSING_LIGHT);
    EXPECT_FALSE(inGroup(ObjectGroupComponent::NONE, c));
    EXPECT_TRUE(inGroup(ObjectGroupComponent::PULSING_LIGHT, c));
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::NONE), 1);
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::PULSING_LIGHT), 0);
}

TEST_F(ObjectGroupTest, DyingMemberLeavesItsGroupAtCremation) {
    Handle<ObjectGroupComponent> c = member("Lamp");
    Handle<ObjectGroupComponent> stays = member("Other");
    get(c)->setGroup(ObjectGroupComponent::PULSING_LIGHT);
    get(stays)->setGroup(ObjectGroupComponent::PULSING_LIGHT);

    get(get(c)->getParent())->murder();
    EXPECT_TRUE(inGroup(ObjectGroupComponent::PULSING_LIGHT, c));  // until the end of the frame
    // Removal from the set happens here, not at the murder.
    cremateDeadObjects();
    EXPECT_FALSE(inGroup(ObjectGroupComponent::PULSING_LIGHT, c));
    EXPECT_TRUE(inGroup(ObjectGroupComponent::PULSING_LIGHT, stays));
    // 1, not 2: the setGroup moves counted nothing, and the single cremation leave is counted for
    // the group the member was in.
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::PULSING_LIGHT), 1);
}

// changeGroups drops the member from WALL's set, where it never was, and adds it to FLOOR's;
// getGroup() still reports NONE and it stays in NONE's set, so it sits in two sets.
TEST_F(ObjectGroupTest, ChangeGroupsMovesSetsOnlyAndADeadMemberLeavesEverySet) {
    Handle<ObjectGroupComponent> c = member("Slab");
    groups().changeGroups(c, ObjectGroupComponent::WALL, ObjectGroupComponent::FLOOR);

    EXPECT_EQ(get(c)->getGroup(), ObjectGroupComponent::NONE);
    EXPECT_TRUE(inGroup(ObjectGroupComponent::NONE, c));
    EXPECT_TRUE(inGroup(ObjectGroupComponent::FLOOR, c));
    EXPECT_FALSE(inGroup(ObjectGroupComponent::WALL, c));
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::FLOOR), 0);

    // It sits in two sets now; its death must not leave it in either.
    get(c)->murder();
    cremateDeadObjects();
    EXPECT_FALSE(inGroup(ObjectGroupComponent::NONE, c));
    EXPECT_FALSE(inGroup(ObjectGroupComponent::FLOOR, c));
    // NONE goes from 1 to 2, join then leave, while FLOOR stays 0: the leave counts only for the
    // group the component reports, though it leaves both sets.
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::NONE), 2);
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::FLOOR), 0);
}

// removeComponentFromEntity takes the member out at once and counts one leave; cremation counts a
// second, so SLAMMING_DOOR_0 ends at 2 although setGroup into it counted nothing.
TEST_F(ObjectGroupTest, ExplicitRemovalCountsTwiceByTheEndOfTheFrame) {
    Handle<ObjectGroupComponent> c = member("Door");
    get(c)->setGroup(ObjectGroupComponent::SLAMMING_DOOR_0);
    groups().removeComponentFromEntity(unchecked_handle_cast<AbstractComponent>(c));
    EXPECT_FALSE(inGroup(ObjectGroupComponent::SLAMMING_DOOR_0, c));
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::SLAMMING_DOOR_0), 1);
    cremateDeadObjects();
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::SLAMMING_DOOR_0), 2);
}

// destroyComponent does not mark the member dying; afterwards NONE still holds one member with one
// join, so neither that call nor a PlainComponent under the same key added or counted anything.
TEST_F(ObjectGroupTest, DestroyLeavesTheMemberAliveAndOtherClassesAreIgnored) {
    Handle<ObjectGroupComponent> c = member("Wall");
    groups().destroyComponent(unchecked_handle_cast<AbstractComponent>(c));
    EXPECT_FALSE(get(c)->isDying());

    // A component of another class under this key is attached but never
    // becomes a member.
    Handle<AbstractComponent> plain = get(make("Odd"))->addComponent(str("objectGroup"), str("PlainComponent"));
    ASSERT_TRUE(plain.lookup());
    EXPECT_EQ(groups().getGroup(ObjectGroupComponent::NONE).size(), 1u);
    EXPECT_EQ(groups().getGeneration(ObjectGroupComponent::NONE), 1);
}

// A component outside any entity has no manager to tell. getGroupName gives the enumerator's name,
// and a value outside the enum gives "<invalid enum value>".
TEST_F(ObjectGroupTest, WithoutAManagerOnlyTheValueIsStored) {
    Handle<ObjectGroupComponent> loose = construct<ObjectGroupComponent>(defaultAllocationCategory);
    extraRoots.push_back(up(loose));
    get(loose)->setGroup(ObjectGroupComponent::PLAYER_FOLLOW);
    EXPECT_EQ(get(loose)->getGroup(), ObjectGroupComponent::PLAYER_FOLLOW);
    EXPECT_STREQ(ObjectGroupComponent::getGroupName(ObjectGroupComponent::PLAYER_FOLLOW), "PLAYER_FOLLOW");
    EXPECT_STREQ(ObjectGroupComponent::getGroupName(42), "<invalid enum value>");
}

TEST_F(ObjectGroupTest, MembersAreCountedUnderTheirOwnCategoryAndGroupsStayPut) {
    const uint32_t before = objectGroupAllocationCategory.objectCount;
    Handle<ObjectGroupComponent> c = member("Counted");
    EXPECT_EQ(objectGroupAllocationCategory.objectCount, before + 1);

    // Asking for further groups never moves a set a caller holds.
    ObjectGroupManager::ComponentGroup& none = groups().getGroup(ObjectGroupComponent::NONE);
    // Asks for every group from WALL through PLAYER_FOLLOW, making any set not yet made; the NONE
    // reference taken above must still point at the same set afterwards.
    for (int32_t g = ObjectGroupComponent::WALL; g <= ObjectGroupComponent::PLAYER_FOLLOW; ++g)
        groups().getGroup(static_cast<Group>(g));
    EXPECT_EQ(&none, &groups().getGroup(ObjectGroupComponent::NONE));
    EXPECT_EQ(none.count(c), 1u);

    get(c)->murder();
    cremateDeadObjects();
    EXPECT_EQ(objectGroupAllocationCategory.objectCount, before);
}

}  // namespace
