#include "reflected/HeightGridTestComponent.h"
#include "support/SceneTestSupport.h"

#include "core/level/ObjectGroupComponent.h"
#include "render/drawables/HeightMapGraphics.h"
#include "render/drawables/WorldBasedTCBoxGraphicsComponent.h"
#include "render/model/MeshBuilder.h"

#include <cmath>

using namespace scenetest;

class DrawablesTest : public SceneTest {
protected:
    Placed member(const char* name, ObjectGroupComponent::Group group, Vec4 position, Vec4 scale) {
        Placed p = placed(name, position, scale);
        get(add<ObjectGroupComponent>(p.entity, "objectGroup"))->setGroup(group);
        return p;
    }
    Handle<WorldBasedTCBoxGraphicsComponent> boxes(ObjectGroupComponent::Group group, const char* textureName,
                                                   float textureScale = 1.0f) {
        Handle<Entity> e = entity("Boxes");
        Handle<WorldBasedTCBoxGraphicsComponent> b = add<WorldBasedTCBoxGraphicsComponent>(e, "graphics2");
        get(b)->setGroup(group);
        get(b)->setTextureName(str(textureName));
        get(b)->setTextureScale(textureScale);
        get(b)->setLayer(SceneGraph::WORLD_UNCONDITIONAL);
        get(b)->onLoadComplete();
        return b;
    }
    // The largest u and v among the six vertices of face f.
    static std::pair<float, float> extent(const MeshBuilder& b, size_t f) {
        float u = 0, v = 0;
        for (size_t i = 6 * f; i < 6 * f + 6; ++i) {
            u = std::max(u, b.uvs[i].v[0]);
            v = std::max(v, b.uvs[i].v[1]);
        }
        return {u, v};
    }
};

TEST_F(DrawablesTest, BoxTextureCoordinatesGrowWithTheBoxAndGroupsChooseTheirFaces) {
    Placed wall = member("Wall", ObjectGroupComponent::WALL, Vec4(0, 0, 0, 1), Vec4(1, 3, 4, 0));
    Handle<WorldBasedTCBoxGraphicsComponent> b = boxes(ObjectGroupComponent::WALL, "red.dds");
    MeshBuilder builder;
    get(b)->addBox(builder, wall.transform);
    ASSERT_EQ(builder.positions.size(), 36u);
    const std::pair<float, float> expected[6] = {{4, 3}, {4, 3}, {1, 4}, {1, 4}, {1, 3}, {1, 3}};
    for (size_t f = 0; f < 6; ++f)
        EXPECT_EQ(extent(builder, f), expected[f]) << f;
    // v = 0 lies at the top of a side face; the position is the bottom face's middle.
    EXPECT_EQ(builder.uvs[0].v[1], 0.0f);
    EXPECT_FLOAT_EQ(builder.positions[0].v[1], 3.0f);
    EXPECT_FLOAT_EQ(builder.positions[0].v[0], 0.5f);
    EXPECT_FLOAT_EQ(builder.positions[0].v[2], -2.0f);
    // Every triangle faces along its face's normal.
    for (size_t t = 0; t < 36; t += 3) {
        const float* a = builder.positions[t].v;
        const float* p = builder.positions[t + 1].v;
        const float* c = builder.positions[t + 2].v;
        const float e1[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        const float* fn = builder.normals[t].v;
        EXPECT_GT(n[0] * fn[0] + n[1] * fn[1] + n[2] * fn[2], 0.0f) << t;
    }

    get(b)->setTextureScale(2.0f);
    MeshBuilder half;
    get(b)->addBox(half, wall.transform);
    EXPECT_EQ(extent(half, 0), (std::pair<float, float>(2, 1.5f)));

    Handle<WorldBasedTCBoxGraphicsComponent> floor = boxes(ObjectGroupComponent::FLOOR, "red.dds");
    Handle<WorldBasedTCBoxGraphicsComponent> ceiling = boxes(ObjectGroupComponent::CEILING, "red.dds");
    MeshBuilder top, bottom;
    get(floor)->addBox(top, wall.transform);
    get(ceiling)->addBox(bottom, wall.transform);
    ASSERT_EQ(top.positions.size(), 6u);
    ASSERT_EQ(bottom.positions.size(), 6u);
    EXPECT_FLOAT_EQ(top.normals[0].v[1], 1.0f / 3.0f);  // through the inverse transpose, not renormalised
    EXPECT_FLOAT_EQ(bottom.normals[0].v[1], -1.0f / 3.0f);
}

TEST_F(DrawablesTest, BoxesAndAHeightMapShowWhereTheyStand) {
    gm()->pushCamera(camera(Vec4(0, 1, -6, 1)));
    gm()->setSceneAmbient(10.0f);
    // A wall box straight ahead, left of the middle.
    Placed wall = member("Wall", ObjectGroupComponent::WALL, Vec4(-1.5f, 0, 0, 1), Vec4(2, 2, 1, 0));
    boxes(ObjectGroupComponent::WALL, "green.dds");
    // A flat height field of 3 x 3 unit cells on the ground right of the middle.
    Placed field = placed("Field", Vec4(2, 0, 0, 1), Vec4(1, 1, 1, 0));
    HeightGridTestComponent* grid = get(add<HeightGridTestComponent>(field.entity, "grid"));
    grid->rows = grid->cols = 3;
    grid->heights.assign(9, 0.0f);
    Handle<HeightMapGraphics> hm = add<HeightMapGraphics>(field.entity, "graphics2");
    get(hm)->setTextureName(str("blue.dds"));
    get(hm)->setLayer(SceneGraph::WORLD_UNCONDITIONAL);
    get(hm)->onLoadComplete();
    frame();
    // The wall spans x -2.5..-0.5, y 0..2 at z -0.5: left of the middle, around the horizon.
    EXPECT_TRUE(near(screen(Width / 2 - 20, Height / 2 + 5), {0, 255, 0}, 4));
    EXPECT_TRUE(near(screen(Width / 2 - 2, Height / 2 + 5), {0, 0, 0}));
    // The field spans x 1..3, z -1..1 on the ground: the ray through (128, 84) meets it at (2, 0, 0).
    EXPECT_TRUE(near(screen(128, 84), {0, 0, 204}, 4));  // blue x ambient 0.08 x 10
    EXPECT_TRUE(near(screen(128, 50), {0, 0, 0}));
    EXPECT_TRUE(near(screen(100, 84), {0, 0, 0}));

    // Moving the member moves its box in the next frame.
    wall.t()->setPosition(Vec4(1.5f, -3, 0, 1));
    frame();
    EXPECT_TRUE(near(screen(Width / 2 - 20, Height / 2 + 5), {0, 0, 0}));
}

TEST_F(DrawablesTest, HeightMapSurfaces) {
    Mesh::VertexBufferType v;
    Mesh::IndexBufferType i;
    struct Shape {
        int rows, cols;
        size_t vertices, indices;
    } shapes[] = {{3, 3, 9, 24}, {1, 4, 4, 0}, {4, 1, 4, 0}, {0, 3, 0, 0}, {-2, 3, 0, 0}, {3, -5, 0, 0}};
    for (const Shape& s : shapes) {
        HeightMapGraphics::buildSurface(s.rows, s.cols, 1.0f,
                                        std::vector<float>(size_t(std::max(0, s.rows * s.cols)), 2.0f), v, i);
        EXPECT_EQ(v.size(), s.vertices) << s.rows << "x" << s.cols;
        EXPECT_EQ(i.size(), s.indices) << s.rows << "x" << s.cols;
        for (const DefaultMeshVertex& x : v)
            EXPECT_EQ(x.normal[1], 1.0f);  // equal heights: straight up
    }
    // Columns at (x - C/2) s: C = 5 centred, C = 4 not.
    HeightMapGraphics::buildSurface(1, 5, 1.0f, std::vector<float>(5, 0.0f), v, i);
    EXPECT_EQ(v.front().position[0], -2.0f);
    EXPECT_EQ(v.back().position[0], 2.0f);
    HeightMapGraphics::buildSurface(1, 4, 1.0f, std::vector<float>(4, 0.0f), v, i);
    EXPECT_EQ(v.front().position[0], -2.0f);
    EXPECT_EQ(v.back().position[0], 1.0f);
    // A slope along x, h = x, s = 0.5: inside (-1, s, 0)/sqrt(1 + s^2), at the edges (-1, 2s, 0)/sqrt(1 + 4s^2).
    const float s = 0.5f;
    std::vector<float> slope;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 4; ++x)
            slope.push_back(float(x));
    HeightMapGraphics::buildSurface(3, 4, s, slope, v, i);
    EXPECT_NEAR(v[5].normal[0], -1.0f / std::sqrt(1 + s * s), 1e-5f);
    EXPECT_NEAR(v[5].normal[1], s / std::sqrt(1 + s * s), 1e-5f);
    EXPECT_NEAR(v[4].normal[0], -1.0f / std::sqrt(1 + 4 * s * s), 1e-5f);
    EXPECT_NEAR(v[7].normal[1], 2 * s / std::sqrt(1 + 4 * s * s), 1e-5f);
    EXPECT_EQ(v[6].texCoord0[0], 0.5f);
    EXPECT_EQ(v[4].texCoord0[1], 1.0f / 3.0f);
    // Triangles (a, b, c) and (c, b, d) of the first cell.
    EXPECT_EQ((Mesh::IndexBufferType(i.begin(), i.begin() + 6)), (Mesh::IndexBufferType{0, 4, 1, 1, 4, 5}));
}

TEST_F(DrawablesTest, ASmallLevelOfFloorWallsAndTwoModelsIsFourDraws) {
    Handle<MapRootEntity> m = map();
    const Handle<Object> inMap = unchecked_handle_cast<Object>(m);
    gm()->pushCamera(camera(Vec4(0, 1, -6, 1)));
    gm()->setSceneAmbient(10.0f);
    member("Floor", ObjectGroupComponent::FLOOR, Vec4(0, -0.5f, 0, 1), Vec4(20, 0.5f, 20, 0));
    member("North", ObjectGroupComponent::WALL, Vec4(0, 0, 4, 1), Vec4(20, 4, 0.5f, 0));
    member("East", ObjectGroupComponent::WALL, Vec4(6, 0, 0, 1), Vec4(0.5f, 4, 20, 0));
    boxes(ObjectGroupComponent::FLOOR, "red.dds");
    boxes(ObjectGroupComponent::WALL, "blue.dds");
    for (float x : {-1.5f, 1.5f}) {
        Placed p = placed("Model", Vec4(x, 0.5f, 0, 1), Vec4(1, 1, 1, 0), inMap);
        model(p, "green.dds", SceneGraph::WORLD);
        volume(p);
    }
    const uint64_t before = device->drawCallCount();
    frame();
    EXPECT_EQ(device->drawCallCount() - before, 4u);                        // floor, walls, both models, the combine
    EXPECT_TRUE(near(screen(Width / 2, Height - 5), {255, 128, 51}, 4));    // the floor: red x ambient
    EXPECT_TRUE(near(screen(Width / 2, Height / 2 - 20), {0, 0, 204}, 4));  // the north wall
    EXPECT_TRUE(near(screen(Width / 2 - 30, Height / 2 + 8), {0, 255, 0}, 4));
    EXPECT_TRUE(near(screen(Width / 2 + 30, Height / 2 + 8), {0, 255, 0}, 4));
    EXPECT_TRUE(near(screen(Width / 2, 2), {0, 0, 0}));  // above the walls: nothing
}
