/*
 * Fills a MeshAsset's meshData from its model file or from code and hands it to the graphics
 * system for upload; every setMeshData overload replaces all of meshData and uploads again, and
 * the destructor drops the device copy.
 */
#include "render/model/MeshAsset.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/system/SystemSystem.h"
#include "render/device/GraphicsSystem2.h"
#include "render/model/ModelFile.h"

#include <utility>

MeshAsset::MeshAsset() = default;

MeshAsset::~MeshAsset() {
    // The device copy goes with the asset.
    if (GraphicsSystem2* graphics = GraphicsSystem2::current())
        graphics->forgetMesh(getTypedHandle());
}

void MeshAsset::startLoad() {
    ModelFile file;
    std::string why;
    const bool read = file.load(fileName, &why);
    // A readable file with no mesh also fails; the log then says so instead of giving the reader's
    // reason.
    if (!read || file.getMeshCount() == 0) {
        KV_LOG(Logger_::I_ERROR, formatText("The model file %s could not be read: %s.", fileName,
                                            (read ? std::string("it holds no mesh") : why)));
        setStatus(ErrorCode(ErrorCode::NOT_IMPLEMENTED));
        return;
    }
    // Only mesh 0 is kept; later meshes in the file are not used.
    setMeshData(file.getMesh(0));
}

ErrorCode MeshAsset::setMeshData(const Mesh& mesh) {
    meshData.vertexBuffer = mesh.vertexBuffer;
    meshData.indexBuffer = mesh.indexBuffer;
    meshData.primType = mesh.primType;
    meshData.vertexType = mesh.vertexType;
    upload();
    return ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode MeshAsset::setMeshData(Mesh&& mesh) {
    // The caller's arrays are left moved-from; the primitive and vertex kinds are copied.
    meshData.vertexBuffer = std::move(mesh.vertexBuffer);
    meshData.indexBuffer = std::move(mesh.indexBuffer);
    meshData.primType = mesh.primType;
    meshData.vertexType = mesh.vertexType;
    upload();
    return ErrorCode(ErrorCode::SUCCESS);
}

ErrorCode MeshAsset::setMeshData(MeshBuilder& builder) {
    Mesh mesh;
    builder.prepareMesh(mesh);
    return setMeshData(std::move(mesh));
}

ErrorCode MeshAsset::setMeshData(const Mesh::VertexBufferType& newVertices, const Mesh::IndexBufferType& newIndices,
                                 MeshPrimitiveType newPrimType) {
    meshData.setData(newVertices, newIndices, newPrimType);
    upload();
    return ErrorCode(ErrorCode::SUCCESS);
}

void MeshAsset::upload() {
    // Without a graphics system meshData is kept but not uploaded.
    if (GraphicsSystem2* graphics = getSystemDeref<GraphicsSystem2>())
        graphics->uploadMesh(getTypedHandle());
}
