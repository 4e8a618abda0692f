/*
 * Merges the boxes of every member of one object group into a single world-space mesh. At load it
 * requests its mesh and textures. Each batchGetParams finds the level's object group manager and
 * walks the members of the chosen group. It appends through addBox the transformed faces of each
 * member's transform and uploads the result. The UVs are scaled by the box size over textureScale.
 * FLOOR and CEILING groups emit only the top or bottom face.
 */
#include "render/drawables/WorldBasedTCBoxGraphicsComponent.h"

#include "core/level/Coordinator.h"
#include "core/level/ObjectGroupManager.h"
#include "reflection/runtime/IReflectedThing.h"
#include "render/device/TextureAsset.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/model/MeshBuilder.h"

namespace {

// One side of the unit box: its outward normal, four corners c0..c3 in box space, and the axes
// whose scale sizes its UVs.
struct Face {
    float normal[3];
    float corners[4][3];
    int u, v;  // the axes (0 x, 1 y, 2 z) the texture coordinates run along
};

// The unit box: x and z from -0.5 to 0.5, y from 0 to 1.
const Face kFaces[6] = {
    {{1, 0, 0}, {{0.5f, 1, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {0.5f, 1, 0.5f}}, 2, 1},
    {{-1, 0, 0}, {{-0.5f, 1, 0.5f}, {-0.5f, 0, 0.5f}, {-0.5f, 0, -0.5f}, {-0.5f, 1, -0.5f}}, 2, 1},
    {{0, 1, 0}, {{-0.5f, 1, 0.5f}, {-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0.5f, 1, 0.5f}}, 0, 2},
    {{0, -1, 0}, {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}}, 0, 2},
    {{0, 0, 1}, {{0.5f, 1, 0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {-0.5f, 1, 0.5f}}, 0, 1},
    {{0, 0, -1}, {{-0.5f, 1, -0.5f}, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 1, -0.5f}}, 0, 1},
};
// Texture bases of the corners c0..c3, and the order the six vertices take.
const float kBases[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
// Two triangles per face, (c0, c3, c2) and (c2, c1, c0), with six vertices and no shared indices.
const int kOrder[6] = {0, 3, 2, 2, 1, 0};

// Any axis other than 0 or 1 reads z.
float component(const Vec4& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

}  // namespace

// No group and one texture repeat per world unit until the properties are set.
WorldBasedTCBoxGraphicsComponent::WorldBasedTCBoxGraphicsComponent()
    : group(ObjectGroupComponent::NONE), textureScale(1.0f) {}

WorldBasedTCBoxGraphicsComponent::~WorldBasedTCBoxGraphicsComponent() = default;

void WorldBasedTCBoxGraphicsComponent::onLoadComplete() {
    TexturedGraphicsComponent::onLoadComplete();
    mesh = requestDynamicMesh();
    requestDiffuseTexture();
    requestTextureMaps();
}

// Adds up to 36 vertices per call: six faces of six vertices, or one face for FLOOR and CEILING.
void WorldBasedTCBoxGraphicsComponent::addBox(MeshBuilder& builder, Handle<TransformComponent> transform) {
    const TransformComponent* t = transform.lookup().get();
    if (!t)
        return;
    using TC = TransformComponent;
    const Vec4 s = t->getScale();
    // Maps the unit-box corners into world space.
    const Matrix4 w = t->getTransformationMatrix(TC::USE_OFFSET);
    // The inverse-transpose keeps normals perpendicular to the faces under non-uniform scale. The
    // normal's w of 0 below drops translation.
    const Matrix4 n = t->getTransformationMatrix(TC::TRANSPOSE | TC::INVERT | TC::USE_OFFSET);
    for (int f = 0; f < 6; ++f) {
        // FLOOR keeps only face 2, the +y top. CEILING keeps only face 3, the -y bottom.
        if (group == ObjectGroupComponent::FLOOR && f != 2)
            continue;
        if (group == ObjectGroupComponent::CEILING && f != 3)
            continue;
        const Face& face = kFaces[f];
        // For example, on face 0 (u = z, v = y), a scale of (2, 3, 4) with textureScale 1 gives
        // uExtent 4 and vExtent 3. Corner c2, with base (1, 1), then gets UV (4, 3).
        const float uExtent = component(s, face.u) / textureScale;
        const float vExtent = component(s, face.v) / textureScale;
        const Vec4 normal = n * Vec4(face.normal[0], face.normal[1], face.normal[2], 0.0f);
        for (int i : kOrder) {
            const Vec4 p = w * Vec4(face.corners[i][0], face.corners[i][1], face.corners[i][2], 1.0f);
            builder.positions.push_back(MeshVector3(p.x, p.y, p.z));
            builder.normals.push_back(MeshVector3(normal.x, normal.y, normal.z));
            builder.uvs.push_back(MeshVector2(kBases[i][0] * uExtent, kBases[i][1] * vExtent));
        }
    }
}

GraphicsSystem2::BatchRenderParams WorldBasedTCBoxGraphicsComponent::batchGetParams() {
    if (DynamicMeshAsset* m = mesh.lookup().get()) {
        MeshBuilder builder(MPT_TRIANGLES);
        // Without a Coordinator ancestor or its "objectGroup" manager, the builder stays empty.
        Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
        ObjectGroupManager* groups =
            level ? checked_handle_cast<ObjectGroupManager>(level->getManager("objectGroup"_s)).lookup().get()
                  : nullptr;
        if (groups) {
            static const String transformKey = "transform"_s;
            // Members whose handle no longer resolves are skipped.
            for (const Handle<ObjectGroupComponent>& member : groups->getGroup(group))
                if (const ObjectGroupComponent* c = member.lookup().get())
                    addBox(builder, c->getSiblingAs<TransformComponent>(transformKey));
        }
        // Runs even with nothing added, so an empty or missing group uploads an empty mesh and
        // last frame's boxes disappear.
        m->setMeshData(builder);
    }
    // The params are filled whether or not the mesh resolved this frame.
    GraphicsSystem2::BatchRenderParams bp;
    bp.mesh = unchecked_handle_cast<MeshAsset>(mesh);
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyWorldSpaceTriangles"_s));
    bp.shaders.emplace("Shadow"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyWorldSpaceTrianglesShadow"_s));
    bp.shaders.emplace("ZPrePass"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyWorldSpaceTrianglesZPrePass"_s));
    addTextureConstants(bp.shaderConstants);
    return bp;
}
