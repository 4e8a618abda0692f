#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/drawables/TexturedGraphicsComponent.h"
#include "render/model/Mesh.h"

#include <cstdint>
#include <vector>

class DynamicMeshAsset;

// The height field of a square grid (the sibling "grid": rows, columns,
// cell size and one value per cell whose x is the height) drawn as a lit,
// textured surface, placed by the sibling "transform" (rotation and
// translation; its scale enters only the normals). The surface is rebuilt
// from the grid's values whenever the batch is drawn, so heights that change
// from frame to frame show at once. Cell (x, z) becomes the vertex at
// ((x - C/2) s, h, (z - R/2) s) with integer halves; normals come from the
// central differences of the neighbours (one-sided at the edges).
//
// The grid is read through IHeightField, so any grid class of the game that
// implements it serves.
class HeightMapGraphics : public TexturedGraphicsComponent {
    ENABLE_REFLECTOR_AND_DC(HeightMapGraphics)
public:
    // Enters the scene graph, then requests the textures and its own mesh.
    void onLoadComplete() override;
    // Rebuilds the surface; "NonInstancedObject" of ff.fx. Without a grid or
    // a transform nothing is drawn (reported once).
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    void objectDraw(BatchProxy&) override {}

    // The surface of a height field of rows x cols cells of size s; the
    // heights are row after row (cell (x, z) at cols * z + x). Rows or
    // columns of 0 or fewer give an empty surface.
    static void buildSurface(int32_t rows, int32_t cols, float s, const std::vector<float>& heights,
                             Mesh::VertexBufferType& vertices, Mesh::IndexBufferType& indices);

protected:
    HeightMapGraphics();
    ~HeightMapGraphics() override;

private:
    // The grid's size and heights through its reflected members; false when
    // the sibling or a member is missing.
    bool readGrid(int32_t& rows, int32_t& cols, float& cellSize, std::vector<float>& heights) const;

    Handle<DynamicMeshAsset> mesh;
    String meshName;
    bool reportedMissing = false;
    // Kept to reuse their room from frame to frame.
    Mesh::VertexBufferType vertices;
    Mesh::IndexBufferType indices;
    std::vector<float> heights;
};
