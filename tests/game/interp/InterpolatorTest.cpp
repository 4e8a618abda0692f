// The property interpolator: the blend table, interpolations run on the
// level's "master" time, and finding or making the interpolator that serves
// an object.

#include "reflected/GameTestComponents.h"
#include "support/GameLevelTestSupport.h"

#include "game/interp/InterpolatorComponent.h"
#include "game/interp/LerpVisitor.h"
#include "reflection/runtime/Reflection.h"

#include <cmath>

namespace gametest {
namespace {

// Strips an ErrorReturn to its bare code so tests compare plain enum values.
ErrorCode::Code codeOf(const ErrorReturn<Variant>& r) {
    return r.code.getCode();
}

TEST(LerpVisitorTest, BlendsTheFiveLikePairs) {
    // Integer blends drop the fraction toward zero: 0.25 of 0 to 10 is 2.5 and gives 2, of 0 to
    // -10 gives -2, and 3 to 4 at 0.99 is 3.99 and gives 3.
    struct IntRow {
        int64_t a, b;
        double t;
        int64_t want;
    } ints[] = {{0, 10, 0.25, 2}, {0, -10, 0.25, -2}, {10, 0, 1.0, 0}, {-7, 7, 0.5, 0}, {3, 4, 0.99, 3}};
    for (const IntRow& row : ints) {
        // Each row's t is the share of the way from a to b.
        ErrorReturn<Variant> r = LerpVisitor(row.t).blend(Variant(row.a), Variant(row.b));
        ASSERT_TRUE(r.code.succeeded());
        ASSERT_EQ(r.value.getType(), Variant::VT_INT64);
        EXPECT_EQ(r.value.get<int64_t>().value, row.want) << row.a << " " << row.b << " " << row.t;
    }
    // A bool blend is true while any weight rests on a true end: true to false holds until t
    // reaches 1, and false to true turns at any t above 0.
    struct BoolRow {
        bool a, b;
        double t;
        bool want;
    } bools[] = {{true, false, 0.0, true},  {true, false, 0.999, true}, {true, false, 1.0, false},
                 {false, true, 0.0, false}, {false, true, 1e-9, true},  {false, false, 0.5, false}};
    for (const BoolRow& row : bools) {
        ErrorReturn<Variant> r = LerpVisitor(row.t).blend(Variant(row.a), Variant(row.b));
        ASSERT_EQ(r.value.getType(), Variant::VT_BOOL);
        EXPECT_EQ(r.value.get<bool>().value, row.want) << row.a << " " << row.b << " " << row.t;
    }
    EXPECT_DOUBLE_EQ(LerpVisitor(0.25).blend(Variant(2.0), Variant(4.0)).value.get<double>().value, 2.5);
    // Each component is blended on its own: x 0 to 4 at 0.25 is 1, y 4 to 0 is 3, z -4 to 4 is -2,
    // and w stays 1.
    Vec4 v = LerpVisitor(0.25)
                 .blend(Variant(Vec4(0.0f, 4.0f, -4.0f, 1.0f)), Variant(Vec4(4.0f, 0.0f, 4.0f, 1.0f)))
                 .value.get<Vec4>()
                 .value;
    EXPECT_EQ(v, Vec4(1.0f, 3.0f, -2.0f, 1.0f));
    // q and -q meet at zero, which normalises to the identity.
    Quaternion q(0.5f, 0.5f, 0.5f, 0.5f), minusQ(-0.5f, -0.5f, -0.5f, -0.5f);
    Quaternion mid = LerpVisitor(0.5).blend(Variant(q), Variant(minusQ)).value.get<Quaternion>().value;
    EXPECT_EQ(mid.r, 1.0f);
    EXPECT_EQ(mid.i, 0.0f);
    EXPECT_EQ(mid.j, 0.0f);
    EXPECT_EQ(mid.k, 0.0f);
    // A quarter of the way from the identity to a half turn about z, normalised.
    Quaternion half(0.0f, 0.0f, 0.0f, 1.0f);
    Quaternion quarter = LerpVisitor(0.25).blend(Variant(Quaternion()), Variant(half)).value.get<Quaternion>().value;
    // The raw blend is (0.75, 0, 0, 0.25), whose length is sqrt(0.5625 + 0.0625) = sqrt(0.625).
    EXPECT_NEAR(quarter.r, 0.75 / std::sqrt(0.625), 1e-6);
    EXPECT_NEAR(quarter.k, 0.25 / std::sqrt(0.625), 1e-6);
}

TEST(LerpVisitorTest, EveryOtherPairIsNotLerpable) {
    const Variant values[] = {Variant(),      Variant(int64_t(1)), Variant(true),        Variant(1.0),
                              Variant("a"_s), Variant(Vec4()),     Variant(Quaternion())};
    for (const Variant& a : values)
        for (const Variant& b : values) {
            ErrorReturn<Variant> r = LerpVisitor(0.5).blend(a, b);
            // Of the 49 pairs, only the five same-kind pairs of int, bool, double, Vec4 and
            // Quaternion count as like; every refusal also returns an invalid value.
            bool like =
                a.getType() == b.getType() && a.getType() != Variant::VT_INVALID && a.getType() != Variant::VT_STRING;
            EXPECT_EQ(codeOf(r) == ErrorCode::NOT_LERPABLE, !like) << a.getType() << " " << b.getType();
            if (!like) {
                EXPECT_FALSE(r.value.isValid());
            }
        }
    Handle<Object> none;
    // Two empty object handles are of the same kind and are still refused.
    EXPECT_EQ(codeOf(LerpVisitor(0.5).blend(Variant(none), Variant(none))), ErrorCode::NOT_LERPABLE);
}

class InterpolatorTest : public GameLevelTest {
protected:
    void SetUp() override {
        GameLevelTest::SetUp();
        owner = make("Owner");
        // The probe is the component whose properties the interpolations write.
        probe = add<LerpProbe>(owner, "scriptedEvent");
        ASSERT_TRUE(probe.lookup());
    }
    InterpolatorComponent* interpolatorOf(Handle<Entity> e) {
        // Looks up the component named interpolator on the entity; the tests check the result for
        // null before using it.
        return get(get(e)->getComponentAs<InterpolatorComponent>(str("interpolator")));
    }
    ErrorCode::Code lerp(const char* prop, Variant a, Variant b, double seconds) {
        return interpolateProperty(up(probe), str(prop), a, b, seconds).getCode();
    }
    Handle<Entity> owner;
    Handle<LerpProbe> probe;
};

// Master time here means the level's frames: each frame call advances every interpolant by its
// seconds, and the fraction of the span is the elapsed share, held at 1 once the span is over.
TEST_F(InterpolatorTest, RunsOnMasterTimeAndKeepsWritingTheEnd) {
    ASSERT_EQ(lerp("amount", Variant(0.0), Variant(1.0), 2.0), ErrorCode::SUCCESS);
    InterpolatorComponent* interpolator = interpolatorOf(owner);
    ASSERT_NE(interpolator, nullptr);
    // Added, not yet written: the first write already carries a frame.
    EXPECT_EQ(get(probe)->writes, 0);
    // 0.5 s of a 2 s span from 0 to 1 writes 0.25.
    frame(0.5);
    EXPECT_DOUBLE_EQ(get(probe)->amount, 0.25);
    frame(0.5);
    EXPECT_DOUBLE_EQ(get(probe)->amount, 0.5);
    // Three more frames reach 2.5 s, past the span, and the value holds at the end, 1.0.
    frames(3, 0.5);
    EXPECT_DOUBLE_EQ(get(probe)->amount, 1.0);
    // Finished, it stays and overrules a direct write at the next frame.
    get(probe)->setAmount(0.3);
    frame(0.5);
    EXPECT_DOUBLE_EQ(get(probe)->amount, 1.0);
    EXPECT_EQ(interpolator->getInterpolants().size(), 1u);
    // A second one on the same property writes last in each frame.
    ASSERT_EQ(lerp("amount", Variant(10.0), Variant(20.0), 1.0), ErrorCode::SUCCESS);
    frame(0.5);
    // The first interpolant writes 1.0 and then the second writes 10 + 0.5 * 10 = 15 over it.
    EXPECT_DOUBLE_EQ(get(probe)->amount, 15.0);
    // A stopped level does not advance them.
    get(level)->setLoopState(Coordinator::LOOP_STOP);
    frame(0.25);
    EXPECT_DOUBLE_EQ(get(probe)->amount, 15.0);
}

TEST_F(InterpolatorTest, EveryKindReachesItsSetter) {
    ASSERT_EQ(lerp("count", Variant(int64_t(0)), Variant(int64_t(-10)), 1.0), ErrorCode::SUCCESS);
    ASSERT_EQ(lerp("flag", Variant(false), Variant(true), 1.0), ErrorCode::SUCCESS);
    ASSERT_EQ(lerp("vec", Variant(Vec4(0, 0, 0, 1)), Variant(Vec4(4, 8, 0, 1)), 1.0), ErrorCode::SUCCESS);
    ASSERT_EQ(lerp("turn", Variant(Quaternion()), Variant(Quaternion(0, 0, 0, 1)), 1.0), ErrorCode::SUCCESS);
    // At 0.25 s: count 0 to -10 is -2.5, cut to -2; the flag turns at once; the vector is (1, 2,
    // 0, 1); and the turn matches the quarter blend above.
    frame(0.25);
    EXPECT_EQ(get(probe)->count, -2);
    EXPECT_TRUE(get(probe)->flag);
    EXPECT_EQ(get(probe)->vec, Vec4(1, 2, 0, 1));
    EXPECT_NEAR(get(probe)->turn.k, 0.25 / std::sqrt(0.625), 1e-6);
    // A negative or empty span: the end at once.
    ASSERT_EQ(lerp("count", Variant(int64_t(0)), Variant(int64_t(5)), -1.0), ErrorCode::SUCCESS);
    ASSERT_EQ(lerp("amount", Variant(0.0), Variant(3.0), 0.0), ErrorCode::SUCCESS);
    frame(0.0);
    // Count reads 5, not the first interpolant's -10, because the one added later writes last.
    EXPECT_EQ(get(probe)->count, 5);
    EXPECT_DOUBLE_EQ(get(probe)->amount, 3.0);
}

TEST_F(InterpolatorTest, RefusalsAddNothing) {
    ASSERT_EQ(lerp("amount", Variant(0.0), Variant(1.0), 1.0), ErrorCode::SUCCESS);
    InterpolatorComponent* interpolator = interpolatorOf(owner);
    struct Row {
        const char* prop;
        Variant a, b;
        ErrorCode::Code want;
    } rows[] = {
        {"nothing", Variant(0.0), Variant(1.0), ErrorCode::NO_SUCH_PROPERTY},
        {"count", Variant(int64_t(0)), Variant(1.0), ErrorCode::NOT_LERPABLE},
        {"label", Variant("a"_s), Variant("b"_s), ErrorCode::NOT_LERPABLE},
        {"target", Variant(up(owner)), Variant(up(owner)), ErrorCode::NOT_LERPABLE},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(lerp(row.prop, row.a, row.b, 1.0), row.want) << row.prop;
        // Each refusal leaves the single earlier interpolant as the only entry.
        EXPECT_EQ(interpolator->getInterpolants().size(), 1u) << row.prop;
    }
    // From the current value: not supported, but the interpolator is made.
    Handle<Entity> other = make("Other");
    Handle<LerpProbe> otherProbe = add<LerpProbe>(other, "scriptedEvent");
    // The call without a start value gets NOT_IMPLEMENTED only after the interpolator has been
    // made for the entity.
    EXPECT_EQ(interpolateProperty(up(otherProbe), str("amount"), Variant(1.0), 1.0).getCode(),
              ErrorCode::NOT_IMPLEMENTED);
    ASSERT_NE(interpolatorOf(other), nullptr);
    EXPECT_TRUE(interpolatorOf(other)->getInterpolants().empty());
    // An entity is neither a component nor a manager.
    EXPECT_EQ(interpolateProperty(up(other), str("name"), Variant(0.0), Variant(1.0), 1.0).getCode(),
              ErrorCode::BAD_HANDLE);
    // Asking for the entity's interpolator directly fails in the same way.
    EXPECT_EQ(getInterpolatorForObject(up(other)).code.getCode(), ErrorCode::BAD_HANDLE);
}

// A manager is not on an entity, so its interpolator goes on a child of the level named
// managerInterpolator.
TEST_F(InterpolatorTest, ManagersShareTheLevelsManagerInterpolator) {
    get(level)->addManagerClass(str("lerpProbe"), Reflection().getType(str("LerpProbeManager")),
                                Coordinator::ManagerDesc::UpdaterList());
    Handle<LerpProbeManager> mgr = checked_handle_cast<LerpProbeManager>(get(level)->getManager(str("lerpProbe")));
    ASSERT_TRUE(mgr.lookup());
    // No such child exists until a manager property is first interpolated.
    EXPECT_FALSE(get(level)->getChild(str("managerInterpolator")).isValid());
    ASSERT_EQ(interpolateProperty(up(mgr), str("level"), Variant(0.0), Variant(8.0), 1.0).getCode(),
              ErrorCode::SUCCESS);
    Handle<Entity> shared = checked_handle_cast<Entity>(get(level)->getChild(str("managerInterpolator")));
    ASSERT_TRUE(shared.lookup());
    ErrorReturn<Handle<InterpolatorComponent>> again = getInterpolatorForObject(up(mgr));
    // A later lookup for the manager returns the same component rather than making another.
    EXPECT_EQ(again.value, get(shared)->getComponentAs<InterpolatorComponent>(str("interpolator")));
    frame(0.5);
    // 0.5 s of 0 to 8 over 1 s gives 4.
    EXPECT_DOUBLE_EQ(get(mgr)->level, 4.0);
}

TEST_F(InterpolatorTest, FailedWritesAreReported) {
    LogCapture log;
    // No setter: accepted, and every frame says why nothing is written.
    ASSERT_EQ(lerp("fixed", Variant(0.0), Variant(1.0), 1.0), ErrorCode::SUCCESS);
    frames(2, 0.1);
    // There is one warning per frame, so the entry stays in the list after a failed write.
    EXPECT_EQ(log.count("Error while interpolating property `fixed' of object `", Logger_::I_WARNING), 2u);
    EXPECT_EQ(log.count("PROPERTY_NOT_WRITABLE"), 2u);
    // An object that died is reported once and then let go.
    Handle<Entity> doomed = make("Doomed");
    Handle<LerpProbe> doomedProbe = add<LerpProbe>(doomed, "scriptedEvent");
    ASSERT_EQ(interpolateProperty(up(doomedProbe), str("amount"), Variant(0.0), Variant(1.0), 1.0).getCode(),
              ErrorCode::SUCCESS);
    // Its interpolator lives on another entity.
    Handle<Entity> keeper = make("Keeper");
    Handle<InterpolatorComponent> shared = add<InterpolatorComponent>(keeper, "interpolator");
    // Entered directly, so this entry sits in the keeper's list and outlives the doomed entity.
    ASSERT_EQ(get(shared)->addInterpolator(up(doomedProbe), str("amount"), Variant(0.0), Variant(1.0), 1.0).getCode(),
              ErrorCode::SUCCESS);
    get(doomed)->murder();
    cremateDeadObjects();
    frames(3, 0.1);
    // Over three frames the keeper's entry fails once, is logged once and is then dropped from its
    // list.
    EXPECT_TRUE(get(shared)->getInterpolants().empty());
    EXPECT_EQ(log.count("Error while interpolating property `amount'"), 1u);
}

}  // namespace
}  // namespace gametest
