// The transform component: matrices under every flag, positions with the
// model offset, facing direction and roll, the native space and the map it
// belongs to, space changes through the map's transform, and its debug axes.

#include "support/LevelTestSupport.h"
#include "support/NearMatchers.h"

#include "core/debug/IDebugDrawCollector.h"
#include "core/level/TransformComponent.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/system/GlobalConfigSystem.h"
#include "reflection/runtime/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace leveltest;

namespace {

using TC = TransformComponent;

// Compares all sixteen elements; a failure names the element by its flat index r*4+c.
void expectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[r][c], b[r][c], tolerance) << "element " << r * 4 + c;
}

// Quaternions q and -q are the same rotation.
void expectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance) {
    // A negative dot product means b is the negated form of a's rotation, so b is flipped before
    // comparing and either sign passes.
    const float sign = (a.r * b.r + a.i * b.i + a.j * b.j + a.k * b.k) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.r, sign * b.r, tolerance);
    EXPECT_NEAR(a.i, sign * b.i, tolerance);
    EXPECT_NEAR(a.j, sign * b.j, tolerance);
    EXPECT_NEAR(a.k, sign * b.k, tolerance);
}

// Direction vectors, hence w = 0.
const Vec4 yAxis(0, 1, 0, 0);
const Vec4 xAxis(1, 0, 0, 0);

// Receives the lines a transform draws.
class LineRecorder : public Object, public IDebugDrawCollector {
public:
    // The arguments of one addVector3D call, kept for the test to read back.
    struct Line {
        LineShape shape;
        Vec4 tail, vector, color;
        Handle<TransformComponent> relativeTo;
        uint32_t flags;
    };
    // 2D lines are only counted; a transform is expected to draw none.
    void addVector2D(LineShape, Vec4, Vec4, Vec4, Handle<TransformComponent>, uint32_t) override { ++lines2D; }
    void addVector3D(LineShape shape, Vec4 tail, Vec4 vector, Vec4 color, Handle<TransformComponent> relativeTo,
                     uint32_t flags) override {
        lines.push_back(Line{shape, tail, vector, color, relativeTo, flags});
    }
    std::vector<Line> lines;
    int lines2D = 0;
};

// Each test gets loose, a transform made outside any entity and level, with t pointing at it;
// tests needing a map or entity build their own through transformOn.
class TransformTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        loose = construct<TC>(defaultAllocationCategory);
        extraRoots.push_back(up(loose));
        t = get(loose);
    }
    Handle<TC> transformOn(Handle<Entity> e) { return add<TC>(e, "transform"); }

    Handle<TC> loose;
    TC* t = nullptr;
};

// Fresh: position the origin point, scale 1 with w = 0, no rotation, world space, not ready until
// onLoadComplete; every INVERT and TRANSPOSE combination of the identity is the identity.
TEST_F(TransformTest, FreshTransformIsTheIdentity) {
    EXPECT_TRUE(Vec4Near(t->getPosition(), Vec4(0, 0, 0, 1), 1e-5f));
    EXPECT_TRUE(Vec4Near(t->getScale(), Vec4(1, 1, 1, 0), 1e-5f));
    EXPECT_TRUE(Vec4Near(t->getModelOriginOffset(), Vec4(0, 0, 0, 0), 1e-5f));
    EXPECT_EQ(t->getOrientation(), Quaternion(1, 0, 0, 0));
    EXPECT_EQ(t->getNativeSpace(), TC::WORLD_SPACE);
    EXPECT_FALSE(t->isReady());
    for (unsigned flags : {0u, unsigned(TC::INVERT), unsigned(TC::TRANSPOSE), unsigned(TC::INVERT | TC::TRANSPOSE)})
        expectMatrixNear(t->getTransformationMatrix(flags), Matrix4());
}

// Translation sits in column 3, rows 0 to 2; with only a translation, INVERT just negates it and
// TRANSPOSE moves it to row 3. OMIT_TRANSLATE leaves the identity.
TEST_F(TransformTest, TranslationLandsWhereTheFlagsPutIt) {
    t->setPosition(Vec4(1, 2, 3, 1));
    const Matrix4 plain = t->getTransformationMatrix();
    EXPECT_EQ(plain[0][3], 1.0f);
    EXPECT_EQ(plain[1][3], 2.0f);
    EXPECT_EQ(plain[2][3], 3.0f);
    const Matrix4 inverted = t->getTransformationMatrix(TC::INVERT);
    EXPECT_EQ(inverted[0][3], -1.0f);
    EXPECT_EQ(inverted[1][3], -2.0f);
    EXPECT_EQ(inverted[2][3], -3.0f);
    const Matrix4 transposed = t->getTransformationMatrix(TC::TRANSPOSE);
    EXPECT_EQ(transposed[3][0], 1.0f);  // elements 12, 13, 14
    EXPECT_EQ(transposed[3][1], 2.0f);
    EXPECT_EQ(transposed[3][2], 3.0f);
    EXPECT_EQ(transposed[0][3], 0.0f);
    expectMatrixNear(t->getTransformationMatrix(TC::OMIT_TRANSLATE), Matrix4());
    // The space bits change nothing.
    expectMatrixNear(t->getTransformationMatrix(TC::INTO_MAP_SPACE), plain);
    expectMatrixNear(t->getTransformationMatrix(TC::INTO_WORLD_SPACE | TC::INVERT), inverted);
}

// Inverting scale (2, 2, 2) puts 0.5 on the diagonal while [3][3] stays 1; with OMIT_SCALE nothing
// is left to invert.
TEST_F(TransformTest, InvertedScaleIsTheReciprocal) {
    t->setScale(Vec4(2, 2, 2, 0));
    const Matrix4 m = t->getTransformationMatrix(TC::INVERT);
    EXPECT_FLOAT_EQ(m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(m[1][1], 0.5f);
    EXPECT_FLOAT_EQ(m[2][2], 0.5f);
    EXPECT_FLOAT_EQ(m[3][3], 1.0f);
    expectMatrixNear(t->getTransformationMatrix(TC::OMIT_SCALE | TC::INVERT), Matrix4());
}

TEST_F(TransformTest, FullTransformComposesAndInvertsAndTransposes) {
    t->setPosition(Vec4(4, -2, 7, 1));
    t->setScale(Vec4(2, 3, 0.5f, 0));
    Quaternion q = Quaternion::fromAxisAngle(Vec4(1, 2, 3, 0), 0.7f);
    q.normalize();
    t->setOrientation(q);

    Matrix4 expected;
    expected.translate(t->getPosition());
    Matrix4 s;
    s.scale(2, 3, 0.5f);
    // The order the matrix must match, T * R * S on column vectors: scale first, then rotation,
    // then translation.
    expected = expected * q.generateRotation() * s;

    const Matrix4 m = t->getTransformationMatrix();
    expectMatrixNear(m, expected);
    // A transform times its INVERT form gives the identity; the looser 1e-4 allows for rounding
    // through the rotation.
    expectMatrixNear(m * t->getTransformationMatrix(TC::INVERT), Matrix4(), 1e-4f);
    expectMatrixNear(t->getTransformationMatrix(TC::TRANSPOSE), m.transpose());
    expectMatrixNear(t->getTransformationMatrix(TC::TRANSPOSE | TC::INVERT),
                     t->getTransformationMatrix(TC::INVERT).transpose());
    // The camera's view matrix ignores scale.
    Matrix4 unscaled = t->getTransformationMatrix(TC::OMIT_SCALE);
    // getCameraMatrix is the inverse of the unscaled transform, so their product is the identity
    // whatever the scale.
    expectMatrixNear(unscaled * t->getCameraMatrix(), Matrix4(), 1e-4f);
}

TEST_F(TransformTest, PositionWithFlagsAppliesTheOffsetAndInverts) {
    t->setPosition(Vec4(5, 5, 5, 1));
    t->setModelOriginOffset(Vec4(0, 1, 0, 0));
    // USE_OFFSET subtracts the model origin offset: (5, 5, 5) - (0, 1, 0) = (5, 4, 5).
    EXPECT_TRUE(Vec4Near(t->getPositionWithFlags(TC::USE_OFFSET), Vec4(5, 4, 5, 1), 1e-5f));
    EXPECT_TRUE(Vec4Near(t->getPositionWithFlags(0), Vec4(5, 5, 5, 1), 1e-5f));

    // The offset is scaled and turned with the transform.
    t->setScale(Vec4(2, 2, 2, 0));
    t->setOrientation(Quaternion::fromAxisAngle(Vec4(0, 0, 1, 0), PI / 2));
    // Scaled by 2 the offset is (0, 2, 0); a quarter turn about z takes it to (-2, 0, 0);
    // subtracting gives (7, 5, 5).
    EXPECT_TRUE(Vec4Near(t->getPositionWithFlags(TC::USE_OFFSET), Vec4(7, 5, 5, 1), 1e-5f));
    // The matrix form puts the same offset-shifted point in column 3, even with rotation and scale
    // left out of the matrix itself.
    EXPECT_TRUE(Vec4Near(t->getTransformationMatrix(TC::USE_OFFSET | TC::OMIT_ROTATE | TC::OMIT_SCALE).getColumn(3),
                         Vec4(7, 5, 5, 1), 1e-5f));

    TC* fresh = get(transformOn(make("Fresh")));
    // INVERT negates all four components, w included, so the origin point (0, 0, 0, 1) becomes (0,
    // 0, 0, -1).
    EXPECT_TRUE(Vec4Near(fresh->getPositionWithFlags(TC::INVERT), Vec4(0, 0, 0, -1), 1e-5f));
}

TEST_F(TransformTest, DirectionAndRollOfSingleAxisRotations) {
    t->onLoadComplete();
    // For a pure turn about y or a pure tilt about x, the direction rotation reproduces q up to
    // sign and the roll reads 0 modulo 2π.
    for (float a : {0.3f, 1.2f, -0.8f}) {
        SCOPED_TRACE(a);
        for (const Vec4& axis : {yAxis, xAxis}) {
            Quaternion q = Quaternion::fromAxisAngle(axis, a);
            t->setOrientation(q);
            expectSameRotation(t->getDirectionQuaternion(), q, 1e-4f);
            EXPECT_NEAR(std::fmod(t->getAngle(), 2 * PI), 0.0f, 2e-3f);
        }
    }
    // A turn about y composed with a tilt about x (q_y * q_x, no roll): the
    // direction rotation matches it to a few thousandths.
    Quaternion yx = Quaternion::fromAxisAngle(yAxis, 0.9f) * Quaternion::fromAxisAngle(xAxis, 0.4f);
    t->setOrientation(yx);
    expectSameRotation(t->getDirectionQuaternion(), yx, 5e-3f);
    // The direction is a vector, so its w is 0.
    EXPECT_EQ(t->getDirection().w, 0.0f);
}

// setAngle does nothing before onLoadComplete; afterwards each roll reads back within 2e-3 without
// moving the direction, and resetting to 0 after each pass starts every value from the same
// orientation.
TEST_F(TransformTest, SetAngleRollsAboutTheDirectionOnceLoaded) {
    const Quaternion q = Quaternion::fromAxisAngle(yAxis, 0.6f);
    t->setOrientation(q);
    t->setAngle(1.0f);
    EXPECT_EQ(t->getOrientation(), q);  // not ready yet

    t->onLoadComplete();
    EXPECT_TRUE(t->isReady());
    const Vec4 direction = t->getDirection();
    for (float a : {0.5f, 1.5f, 3.0f, 5.0f}) {
        SCOPED_TRACE(a);
        t->setAngle(a);
        EXPECT_NEAR(t->getAngle(), a, 2e-3f);
        EXPECT_TRUE(Vec4Near(t->getDirection(), direction, 1e-4f));
        t->setAngle(0.0f);
    }
}

// Native space is MAP_SPACE when the entity sits under a MapRootEntity and WORLD_SPACE otherwise,
// and findMap gives that map.
TEST_F(TransformTest, NativeSpaceFollowsTheNearestMapRoot) {
    Handle<MapRootEntity> map = make<MapRootEntity>("Map");
    Handle<Entity> inMap = make("InMap", up(map));
    Handle<TC> a = transformOn(inMap);
    Handle<TC> b = transformOn(make("InWorld"));
    EXPECT_EQ(get(a)->getNativeSpace(), TC::MAP_SPACE);
    EXPECT_EQ(get(b)->getNativeSpace(), TC::WORLD_SPACE);
    EXPECT_EQ(get(a)->findMap(), map);

    // Moving the entity out of the map changes the space of its transform.
    get(inMap)->setParent(up(level));
    EXPECT_EQ(get(a)->getNativeSpace(), TC::WORLD_SPACE);
}

// Walker is a world-space transform outside the map's subtree, yet findMap returns the map whose
// own transform, at x = 100 with scale 10, lies around Walker's position (101, 0, 2).
TEST_F(TransformTest, WorldSpaceTransformFindsTheLevelsMapAroundIt) {
    Handle<MapRootEntity> map = make<MapRootEntity>("Map");
    Handle<TC> mapTransform = transformOn(unchecked_handle_cast<Entity>(map));
    get(mapTransform)->setPosition(Vec4(100, 0, 0, 1));
    get(mapTransform)->setScale(Vec4(10, 10, 10, 0));
    Handle<TC> walker = transformOn(make("Walker"));
    get(walker)->setPosition(Vec4(101, 0, 2, 1));
    EXPECT_EQ(get(walker)->findMap(), map);

    // Outside every level there is no map to find: reported, invalid.
    LogCapture logged;
    // loose belongs to no level, so findMap logs and returns an invalid handle.
    EXPECT_FALSE(t->findMap().isValid());
    EXPECT_FALSE(logged.lines.empty());
}

TEST_F(TransformTest, SpaceChangesGoThroughTheMapsOwnTransform) {
    Handle<MapRootEntity> map = make<MapRootEntity>("Map");
    Handle<TC> mapTransform = transformOn(unchecked_handle_cast<Entity>(map));
    get(mapTransform)->setPosition(Vec4(10, 0, -4, 1));
    get(mapTransform)->setOrientation(Quaternion::fromAxisAngle(yAxis, 0.5f));
    get(mapTransform)->setScale(Vec4(3, 3, 3, 0));
    Handle<TC> inMap = transformOn(make("Chair", up(map)));
    TC* chair = get(inMap);

    // Map space to map space is the identity.
    expectMatrixNear(chair->getSpaceChangeTransform(TC::MAP_SPACE), Matrix4());
    const Matrix4 toWorld = chair->getSpaceChangeTransform(TC::WORLD_SPACE);
    // Into world space the chair uses the map transform's matrix with scale left out, so the map's
    // scale 3 never enters.
    expectMatrixNear(toWorld, get(mapTransform)->getTransformationMatrix(TC::OMIT_SCALE));
    // Only TRANSPOSE takes effect here: OMIT_ROTATE still leaves the map's rotation in the result.
    expectMatrixNear(chair->getSpaceChangeTransform(TC::WORLD_SPACE, TC::TRANSPOSE | TC::OMIT_ROTATE),
                     toWorld.transpose());

    // The other way round, from a world-space transform standing in the map.
    Handle<TC> outside = transformOn(make("Visitor"));
    get(outside)->setPosition(Vec4(10, 0, -4, 1));
    const Matrix4 toMap = get(outside)->getSpaceChangeTransform(TC::MAP_SPACE);
    // A world-space transform at the map's origin gets the inverse of the chair's map-to-world
    // change, so the two multiply to the identity.
    expectMatrixNear(toWorld * toMap, Matrix4(), 1e-4f);

    // Unsupported pairs and a map without a transform are reported and give
    // the identity.
    LogCapture logged;
    // MAP_SPACE to SCREEN_SPACE is not supported: logged with both space names, identity returned.
    expectMatrixNear(chair->getSpaceChangeTransform(TC::SCREEN_SPACE), Matrix4());
    EXPECT_TRUE(logged.contains("Unsupported space change: MAP_SPACE -> SCREEN_SPACE"));
    Handle<MapRootEntity> bare = make<MapRootEntity>("Bare");
    Handle<TC> inBare = transformOn(make("Stool", up(bare)));
    expectMatrixNear(get(inBare)->getSpaceChangeTransform(TC::WORLD_SPACE), Matrix4());
}

TEST_F(TransformTest, DrawsItsAxesOnlyWhenAskedTo) {
    // A LineRecorder registered as an object and handed to the transform as its debug collector
    // through an unchecked handle cast.
    Handle<Object> recorderHandle = createRegisteredObject<LineRecorder>(DefaultAllocator(), defaultAllocationCategory);
    extraRoots.push_back(recorderHandle);
    LineRecorder* recorder = static_cast<LineRecorder*>(recorderHandle.lookup().get());
    const Handle<DebugCollectorComponent> dcc = unchecked_handle_cast<DebugCollectorComponent>(recorderHandle);
    GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
    ASSERT_NE(config, nullptr);

    t->applyDebugDraw(dcc);
    // With axis drawing not enabled, nothing is drawn.
    EXPECT_TRUE(recorder->lines.empty());

    config->setDebugDrawTransformAxesEnabled(true);
    t->applyDebugDraw(dcc);
    t->applyDebugDraw(Handle<DebugCollectorComponent>());  // no collector: nothing happens
    // Switched back off at once, as the config is a global system that later tests also read.
    config->setDebugDrawTransformAxesEnabled(false);

    // Three lines, all from the one call that had a collector: one per axis.
    ASSERT_EQ(recorder->lines.size(), 3u);
    const Vec4 axes[] = {Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0)};
    const Vec4 colors[] = {Vec4(1, 0, 0, 1), Vec4(0, 1, 0, 1), Vec4(0, 0, 1, 1)};
    // Each axis is a unit vector from the origin, coloured red, green and blue for x, y and z,
    // drawn relative to loose with OMIT_SCALE.
    for (size_t i = 0; i < 3; ++i) {
        const LineRecorder::Line& line = recorder->lines[i];
        EXPECT_EQ(line.shape, LS_VECTOR);
        EXPECT_EQ(line.tail, Vec4(0, 0, 0, 1));
        EXPECT_EQ(line.vector, axes[i]);
        EXPECT_EQ(line.color, colors[i]);
        EXPECT_EQ(line.relativeTo, loose);
        EXPECT_EQ(line.flags, uint32_t(TC::OMIT_SCALE));
    }
    EXPECT_EQ(recorder->lines2D, 0);
}

// Properties and methods reached by name, as a script would: set and read back, default scale (1,
// 1, 1, 0), and getPositionWithFlags bound by name and called with INVERT, giving the negated
// position with w = -1.
TEST_F(TransformTest, ScriptsReadAndWriteItsProperties) {
    ASSERT_TRUE(t->setPropertyValue(str("position"), Variant(Vec4(1, 2, 3, 1))).succeeded());
    ASSERT_TRUE(t->setPropertyValue(str("orientation"), Variant(Quaternion(0, 1, 0, 0))).succeeded());
    EXPECT_EQ(t->getPosition(), Vec4(1, 2, 3, 1));
    EXPECT_EQ(t->getOrientation(), Quaternion(0, 1, 0, 0));
    ErrorReturn<Variant> scale = t->getPropertyValue(str("scale"));
    ASSERT_TRUE(scale.code.succeeded());
    EXPECT_EQ(scale.value.get<Vec4>().value, Vec4(1, 1, 1, 0));
    ErrorReturn<Variant> flagged = t->bind(str("getPositionWithFlags"))->call(unsigned(TC::INVERT));
    ASSERT_TRUE(flagged.code.succeeded());
    EXPECT_EQ(flagged.value.get<Vec4>().value, Vec4(-1, -2, -3, -1));
}

}  // namespace
