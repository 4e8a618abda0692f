/*
 * Converts a mesh's arrays to and from a model file's chunk header: getChunkHeader describes them
 * for writing, prepareForRead sizes them before a reader fills them, and setData replaces them.
 */
#include "render/model/Mesh.h"

// Null rather than data() for an empty array, so callers can test for absence.
const DefaultMeshVertex* Mesh::getVertexBufferData() const {
    return vertexBuffer.empty() ? nullptr : vertexBuffer.data();
}

const uint32_t* Mesh::getIndexBufferData() const {
    return indexBuffer.empty() ? nullptr : indexBuffer.data();
}

MeshChunkHeader Mesh::getChunkHeader() const {
    MeshChunkHeader h{};
    h.magic = MeshChunkHeader::correctMagic;
    h.primType = static_cast<uint32_t>(primType);
    h.vertexType = static_cast<uint32_t>(vertexType);
    h.vertCount = static_cast<uint32_t>(vertexBuffer.size());
    h.primCount = calculatePrimCount();
    h.indexCount = static_cast<uint32_t>(indexBuffer.size());
    // Byte sizes: 4 per index, so 36 indices give 144; each vertex takes
    // sizeof(DefaultMeshVertex).
    h.totalIndexSize = h.indexCount * 4u;
    h.totalVertexSize = h.vertCount * static_cast<uint32_t>(sizeof(DefaultMeshVertex));
    return h;
}

void Mesh::prepareForRead(const MeshChunkHeader& h) {
    primType = static_cast<MeshPrimitiveType>(h.primType);
    vertexType = static_cast<MeshVertexType>(h.vertexType);
    vertexBuffer.resize(h.vertCount);
    indexBuffer.resize(h.indexCount);
}

void Mesh::setData(const VertexBufferType& newVertices, const IndexBufferType& newIndices,
                   MeshPrimitiveType newPrimType) {
    vertexBuffer = newVertices;
    indexBuffer = newIndices;
    primType = newPrimType;
    vertexType = MVT_DEFAULT;
}

int Mesh::calculatePrimCount() const {
    return calculatePrimCount(primType, static_cast<uint32_t>(vertexBuffer.size()),
                              static_cast<uint32_t>(indexBuffer.size()));
}

int Mesh::calculatePrimCount(MeshPrimitiveType type, uint32_t vertexCount, uint32_t indexCount) {
    // Indices, when present, decide what is drawn: 36 indices as triangles give 12, and 8
    // unindexed vertices as lines give 4.
    const int n = static_cast<int>(indexCount ? indexCount : vertexCount);
    switch (type) {
        case MPT_TRIANGLES:
            return n / 3;
        case MPT_LINES:
            return n / 2;
        case MPT_POINTS:
            return n;
        default:
            return -1;
    }
}
