// The two followers: the offset turned with the parent or added along the
// world axes, the parent's own follower placed first, and followers that go
// on in a stopped level.

#include "support/FrameTestSupport.h"
#include "support/NearMatchers.h"

#include "core/level/ParentFollowerComponent.h"
#include "core/level/TransformComponent.h"
#include "core/level/TransformOffsetComponent.h"

#include <cmath>

using namespace frametest;

namespace {

class ParentFollowerTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        level = newLevel();
    }
    Handle<Entity> make(const char* name, Handle<Object> parent = Handle<Object>()) {
        return newEntity(parent.isValid() ? parent : up(level), name);
    }
    template <class T>
    Handle<T> add(Handle<Entity> e, const char* key) {
        return get(e)->addComponent<T>(str(key));
    }
    AbstractManager* manager(const char* key) { return get(get(level)->getManager(str(key))); }
    TransformComponent* transformOf(Handle<Entity> e, Vec4 position = Vec4(0, 0, 0, 1)) {
        TransformComponent* t = get(add<TransformComponent>(e, "transform"));
        t->setPosition(position);
        return t;
    }
    Handle<Coordinator> level;
};

// A quarter turn about +y: +z turns into +x.
const Quaternion quarterTurn(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0);

TEST_F(ParentFollowerTest, TheOffsetIsTurnedOnlyByTheTransformOffsetFollower) {
    Handle<Entity> parent = make("Parent");
    TransformComponent* p = transformOf(parent, Vec4(10, 0, 0, 1));
    p->setOrientation(quarterTurn);

    Handle<Entity> turned = make("Turned", up(parent));
    TransformComponent* tTurned = transformOf(turned);
    get(add<TransformOffsetComponent>(turned, "parentFollower"))->setPositionOffset(Vec4(0, 0, 1, 0));
    Handle<Entity> plain = make("Plain", up(parent));
    TransformComponent* tPlain = transformOf(plain);
    tPlain->setScale(Vec4(3, 3, 3, 0));
    ParentFollowerComponent* f = get(add<ParentFollowerComponent>(plain, "parentFollower"));
    f->setPositionOffset(Vec4(0, 0, 1, 0));
    // Not normalised: a doubled offset doubles the orientation.
    f->setOrientationOffset(Quaternion(2, 0, 0, 0));

    manager("parentFollower")->doFrame();
    EXPECT_TRUE(Vec4Near(tTurned->getPosition(), Vec4(11, 0, 0, 1), 1e-5));
    EXPECT_TRUE(Vec4Near(tPlain->getPosition(), Vec4(10, 0, 1, 1), 1e-5));
    EXPECT_NEAR(tPlain->getOrientation().r, 2 * quarterTurn.r, 1e-5);
    EXPECT_NEAR(tPlain->getOrientation().j, 2 * quarterTurn.j, 1e-5);
    EXPECT_EQ(tPlain->getScale().x, 3);  // scale is left alone
}

TEST_F(ParentFollowerTest, AFollowerPlacesItsParentFollowerFirst) {
    // The grandchild's follower is made before the child's: its manager
    // visits it first, yet it lands where the freshly placed child is.
    Handle<Entity> root = make("Root");
    TransformComponent* r = transformOf(root, Vec4(0, 0, 0, 1));
    Handle<Entity> child = make("Child", up(root));
    Handle<Entity> grandchild = make("Grandchild", up(child));
    TransformComponent* g = transformOf(grandchild);
    ParentFollowerComponent* last = get(add<ParentFollowerComponent>(grandchild, "parentFollower"));
    last->setPositionOffset(Vec4(0, 1, 0, 0));
    transformOf(child);
    get(add<TransformOffsetComponent>(child, "parentFollower"))->setPositionOffset(Vec4(5, 0, 0, 0));

    r->setPosition(Vec4(100, 0, 0, 1));
    manager("parentFollower")->doFrame();
    EXPECT_TRUE(Vec4Near(g->getPosition(), Vec4(105, 1, 0, 1), 1e-5));

    // And in a stopped level the followers still keep up.
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    r->setPosition(Vec4(-7, 0, 0, 1));
    frame(level);
    EXPECT_TRUE(Vec4Near(g->getPosition(), Vec4(-2, 1, 0, 1), 1e-5));
}

}  // namespace
