#pragma once

#include "core/math/Vector.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/model/Mesh.h"
#include "render/scene/GraphicsComponent2.h"

class DynamicMeshAsset;

#include <vector>

// Holds the coloured line segments that the debug-draw collector hands it for
// the current frame, exactly as given (its scene layer decides whether they
// are seen as world or screen coordinates), and draws them as one line list.
// The collector empties it at the start of each collection.
class DebugLineGraphicsComponent : public GraphicsComponent2 {
    ENABLE_REFLECTOR_AND_DC(DebugLineGraphicsComponent)
public:
    // One segment end: the point's x, y, z and the segment's colour r, g, b
    // (the drawing reads the colour from the vertex normal). The colour's
    // alpha and the point's w are dropped.
    struct LineVertex {
        float x, y, z;
        float r, g, b;
    };

    // Appends the segment start -> end in `color`: two vertices.
    void addLine(Vec4 start, Vec4 end, Vec4 color);
    // Forgets every segment (the storage keeps its capacity); the mesh
    // shows the old segments until the next batchGetParams.
    void clear();

    // Registers with the scene and requests a mesh of its own.
    void onLoadComplete() override;
    // Uploads the segments collected since the last clear into the mesh
    // and draws it as one line list ("ff.fx" "CrappyLines").
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    void objectDraw(BatchProxy&) override {}
    Handle<DynamicMeshAsset> getMesh() const { return mesh; }

    const std::vector<LineVertex>& getVertices() const { return vertices; }

protected:
    DebugLineGraphicsComponent();
    ~DebugLineGraphicsComponent() override;

private:
    std::vector<LineVertex> vertices;
    Handle<DynamicMeshAsset> mesh;
    Mesh::VertexBufferType upload;  // reused by every batchGetParams
};
