#include "support/PhysicsTestSupport.h"

#include "physics/shapes/VolumePlacement.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Variant.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace physicstest;

namespace {

class VolumePlacementTest : public PhysicsTest {
protected:
    // The placement against what the volume's transform and body hold now;
    // empty when they agree.
    static std::string staleness(const Thing& th) {
        const VolumePlacement& p = th.v()->placement();
        std::string out;
        if (!(p.position == th.t()->getPosition()))
            out += " position";
        if (!(p.orientation == th.t()->getOrientation()))
            out += " orientation";
        if (p.restitution != th.b()->getRestitution())
            out += " restitution";
        return out;
    }
};

// A value that no setter of the two classes holds at the start, of each
// type a setter may take; a setter is called with the first one it accepts.
std::vector<Variant> candidateValues() {
    return {Variant(Vec4(0.25f, -0.5f, 0.75f, 1.0f)), Variant(Quaternion(0.5f, 0.5f, -0.5f, 0.5f)), Variant(0.375f),
            Variant(int32_t(1)), Variant(true)};
}

// The placement copies values from the transform and the body without
// being told: every reflected setter of either class must leave it equal to
// what they hold, whatever the setter writes. A value the placement copies
// that a setter changes without moving the StateRevision fails here.
TEST_F(VolumePlacementTest, EveryReflectedSetterOfWhatItCopiesKeepsItCurrent) {
    Thing th = thing("placed", Vec4(1, 2, 3), BV_BOX);
    std::vector<std::string> called;
    for (const Handle<Object>& owner :
         {unchecked_handle_cast<Object>(th.transform), unchecked_handle_cast<Object>(th.body)}) {
        const ReflectorPtr type = owner.lookup()->getType();
        for (const ReflectorPtr& member : type->getMemberList()) {
            const std::string name(member->getName().view());
            if (member->getKind() != IReflectedThing::FUNCTION || name.rfind("set", 0) != 0 ||
                member->getArgCount() != 2)
                continue;
            for (const Variant& value : candidateValues()) {
                ASSERT_EQ(staleness(th), "") << "before " << name;  // filled at the values it copies
                if (member->call(owner, value).code.getCode() != ErrorCode::SUCCESS)
                    continue;
                EXPECT_EQ(staleness(th), "") << type->getName().view() << "::" << name << " left the placement stale";
                called.push_back(name);
                break;
            }
        }
    }
    // The walk reached the setters of every value the placement copies.
    for (const char* setter : {"setPosition", "setOrientation", "setRestitution"})
        EXPECT_NE(std::find(called.begin(), called.end(), setter), called.end()) << setter;
}

// The other way a copied value changes: a transform or body that appears
// or dies. The object table moves the revision.
TEST_F(VolumePlacementTest, FollowsTheTransformAndBodyAppearingAndDying) {
    Thing th = thing<void>("bare", Vec4(1, 2, 3), BV_BOX);
    EXPECT_TRUE(th.v()->placement().placed);
    EXPECT_FALSE(th.v()->placement().solid);
    Entity* e = get(th.entity);
    th.body = unchecked_handle_cast<PhysicsComponent>(e->addComponent<RigidBody>(str("physics")));
    th.b()->setRestitution(0.25f);
    EXPECT_TRUE(th.v()->placement().solid);
    EXPECT_EQ(th.v()->placement().restitution, 0.25f);
    th.t()->murder();
    cremateDeadObjects();
    EXPECT_FALSE(th.v()->placement().placed);
}

}  // namespace
