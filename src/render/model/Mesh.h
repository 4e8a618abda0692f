#pragma once

#include "render/model/MeshFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

// An allocator whose resize() leaves new elements of trivial types
// uninitialised, so a file read can fill fresh arrays directly.
template <typename T>
struct NoInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        typedef NoInitAllocator<U> other;
    };
    NoInitAllocator() = default;
    template <typename U>
    NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// One mesh in memory: the vertices and 32-bit indices of one model-file chunk
// (an empty index list: the mesh is drawn without indices).
class Mesh {
public:
    typedef std::vector<DefaultMeshVertex, NoInitAllocator<DefaultMeshVertex>> VertexBufferType;
    typedef std::vector<uint32_t, NoInitAllocator<uint32_t>> IndexBufferType;

    VertexBufferType vertexBuffer;
    IndexBufferType indexBuffer;
    MeshPrimitiveType primType = MPT_TRIANGLES;
    MeshVertexType vertexType = MVT_DEFAULT;

    // The first vertex / index, or null when there is none.
    const DefaultMeshVertex* getVertexBufferData() const;
    const uint32_t* getIndexBufferData() const;

    // The chunk header that describes this mesh in a file.
    MeshChunkHeader getChunkHeader() const;
    // Takes the kinds from the header and sizes both arrays to its counts
    // (new elements are left for the reader to fill).
    void prepareForRead(const MeshChunkHeader& h);
    void setData(const VertexBufferType& newVertices, const IndexBufferType& newIndices = IndexBufferType(),
                 MeshPrimitiveType newPrimType = MPT_TRIANGLES);
    // n = index count, or vertex count without indices: triangles n / 3,
    // lines n / 2, points n, polygons -1.
    int calculatePrimCount() const;
    static int calculatePrimCount(MeshPrimitiveType type, uint32_t vertexCount, uint32_t indexCount);
};
