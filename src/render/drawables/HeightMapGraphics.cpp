/*
 * Draws a height field as a mesh rebuilt each frame. batchGetParams reads the sibling grid through
 * readGrid into the heights member, and buildSurface turns those heights into vertices and
 * triangle indices in the kept buffers. The dynamic mesh requested in onLoadComplete takes that
 * data before the shaders and matrices are returned.
 */
#include "render/drawables/HeightMapGraphics.h"

#include "core/base/Assertions.h"
#include "core/level/IHeightField.h"
#include "core/level/TransformComponent.h"
#include "render/device/D3DPerfScopedEvent.h"
#include "render/device/TextureAsset.h"
#include "render/model/DynamicMeshAsset.h"

#include <algorithm>
#include <cmath>
#include <limits>

HeightMapGraphics::HeightMapGraphics() = default;

HeightMapGraphics::~HeightMapGraphics() = default;

void HeightMapGraphics::onLoadComplete() {
    TexturedGraphicsComponent::onLoadComplete();
    requestDiffuseTexture();
    mesh = requestDynamicMesh();
    requestTextureMaps();
}

void HeightMapGraphics::buildSurface(int32_t rows, int32_t cols, float s, const std::vector<float>& heights,
                                     Mesh::VertexBufferType& vertices, Mesh::IndexBufferType& indices) {
    vertices.clear();
    indices.clear();
    // Too few heights, like no rows or columns, leave both buffers empty.
    if (rows <= 0 || cols <= 0 || heights.size() < size_t(rows) * size_t(cols))
        return;
    vertices.reserve(size_t(rows) * size_t(cols));
    indices.reserve(6 * size_t(rows) * size_t(cols));
    auto h = [&](int x, int z) { return heights[size_t(cols) * size_t(z) + size_t(x)]; };
    for (int z = 0; z < rows; ++z) {
        for (int x = 0; x < cols; ++x) {
            // Clamping makes the neighbour of an edge cell the cell itself, so the difference
            // there spans one cell instead of two.
            const int xl = std::clamp(x - 1, 0, cols - 1), xr = std::clamp(x + 1, 0, cols - 1);
            const int zl = std::clamp(z - 1, 0, rows - 1), zr = std::clamp(z + 1, 0, rows - 1);
            const float dX = h(xr, z) - h(xl, z);
            const float dZ = h(x, zr) - h(x, zl);
            // This is the cross product of the span (0, dZ, 2s) along z with (2s, dX, 0) along x,
            // pointing up. Flat ground gives (0, 4s², 0), normalized to (0, 1, 0). With s = 1 and
            // heights rising by 1 per cell along x, an inner cell has dX = 2 and n = (-4, 4, 0),
            // about (-0.71, 0.71, 0).
            float n[3] = {-2 * s * dX, 4 * s * s, -2 * s * dZ};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // With a cell size at or near zero the vector is left unnormalized instead of divided
            // by a near-zero length.
            if (len > 1e-6f)
                for (float& c : n)
                    c /= len;
            DefaultMeshVertex v{};
            // Integer halves centre the grid: 4 columns of size 2 give x at -4, -2, 0 and 2.
            v.position[0] = float(x - cols / 2) * s;
            v.position[1] = h(x, z);
            v.position[2] = float(z - rows / 2) * s;
            std::copy(n, n + 3, v.normal);
            v.tangent[0] = 1.0f;    // along +x
            v.bitangent[2] = 1.0f;  // along +z
            v.texCoord0[0] = float(x) / float(cols);
            v.texCoord0[1] = float(z) / float(rows);
            vertices.push_back(v);
            if (z < rows - 1 && x < cols - 1) {
                // a and c are cells (x, z) and (x+1, z), and b and d are the same on row z+1. With
                // 3 columns, cell (0, 0) gives the triangles 0, 3, 1 and 1, 3, 4.
                const uint32_t a = uint32_t(cols * z + x), b = uint32_t(cols * (z + 1) + x);
                const uint32_t c = a + 1, d = b + 1;
                indices.insert(indices.end(), {a, b, c, c, b, d});
            }
        }
    }
}

bool HeightMapGraphics::readGrid(int32_t& rows, int32_t& cols, float& cellSize, std::vector<float>& out) const {
    // Only the sibling named grid serves, and only if it implements IHeightField; anything else
    // counts as missing.
    const IHeightField* grid = dynamic_cast<const IHeightField*>(getSibling("grid"_s).lookup().get());
    if (!grid)
        return false;
    rows = grid->getGridRows();
    cols = grid->getGridCols();
    cellSize = grid->getCellSize();
    out.clear();
    // A grid of no cells still counts as found: the result is true with no heights, and
    // buildSurface turns that into an empty mesh.
    if (rows <= 0 || cols <= 0)
        return true;
    out.reserve(size_t(rows) * size_t(cols));
    for (int32_t z = 0; z < rows; ++z) {
        for (int32_t x = 0; x < cols; ++x)
            out.push_back(grid->getCellValue(x, z).x);
    }
    return true;
}

GraphicsSystem2::BatchRenderParams HeightMapGraphics::batchGetParams() {
    GraphicsSystem2::BatchRenderParams bp;
    D3DPerfScopedEvent marker("squaregrid"_s);
    TransformComponent* t = transform();
    int32_t rows = 0, cols = 0;
    float cellSize = 1.0f;
    if (!t || !readGrid(rows, cols, cellSize, heights)) {
        // The flag is only ever set, so each component reports once in its lifetime, even if the
        // siblings appear later.
        if (!reportedMissing)
            KV_ERROR("A height map needs a \"grid\" and a \"transform\" beside it; it is not drawn.");
        reportedMissing = true;
        return bp;
    }
    buildSurface(rows, cols, cellSize, heights, vertices, indices);
    if (DynamicMeshAsset* m = mesh.lookup().get()) {
        m->setMeshData(vertices, indices, MPT_TRIANGLES);
        KV_CRITICAL_ASSERT(m->getStatus().succeeded(), m->getStatus().getLongErrorString());
    }
    using TC = TransformComponent;
    // Placement drops the transform's scale, while the normal matrix, the inverse transpose, keeps
    // it.
    const Matrix4 world = t->getTransformationMatrix(TC::OMIT_SCALE | TC::INTO_WORLD_SPACE);
    const Matrix4 normals = t->getTransformationMatrix(TC::TRANSPOSE | TC::INVERT | TC::INTO_WORLD_SPACE);
    bp.mesh = unchecked_handle_cast<MeshAsset>(mesh);
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "NonInstancedObject"_s));
    bp.shaders.emplace("Shadow"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "NonInstancedObjectShadow"_s));
    bp.shaders.emplace("ZPrePass"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyZPrePass"_s));
    addTextureConstants(bp.shaderConstants);
    bp.shaderConstants.emplace("modelToWorld"_s, world.transpose());
    bp.shaderConstants.emplace("modelToWorldInverseTranspose"_s, normals.transpose());
    return bp;
}
