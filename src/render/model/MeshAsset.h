#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/io/Asset.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/model/Mesh.h"
#include "render/model/MeshBuilder.h"

// A mesh read from a model file ("../assets/models/<name>.KivraModel"): its
// first mesh is kept in meshData and uploaded to the graphics device, which
// writes the outcome into the status. A file that cannot be read, or holds no
// mesh, leaves NOT_IMPLEMENTED and an error in the log naming the file.
class MeshAsset : public Asset {
    ENABLE_REFLECTOR_AND_DC(MeshAsset)
public:
    virtual void startLoad();

    // Each replaces the whole mesh and uploads it again; the outcome is the
    // status. They answer SUCCESS.
    ErrorCode setMeshData(const Mesh& mesh);
    // The same, taking the arrays over instead of copying them.
    ErrorCode setMeshData(Mesh&& mesh);
    // Finalises the builder in place first.
    ErrorCode setMeshData(MeshBuilder& builder);
    ErrorCode setMeshData(const Mesh::VertexBufferType& newVertices,
                          const Mesh::IndexBufferType& newIndices = Mesh::IndexBufferType(),
                          MeshPrimitiveType newPrimType = MPT_TRIANGLES);

    String getFileName() const { return fileName; }
    void setFileName(const String& val) { fileName = val; }
    const Mesh& getMeshData() const { return meshData; }

protected:
    MeshAsset();
    ~MeshAsset() override;

    String fileName;
    Mesh meshData;

private:
    void upload();
};
