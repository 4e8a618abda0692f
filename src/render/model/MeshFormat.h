#pragma once

#include <cstdint>

// The vertex and primitive kinds of a mesh, and the records of the engine's
// model files (".KivraModel"): little-endian, every header field 32 bits.

// Values stored in model files.
enum MeshVertexType : int32_t {
    MVT_DEFAULT = 0,
    MVT_DEFAULT_INSTANCE = 1,
    MVT_NONE = 2,  // no data; as an instance type: the draw is not instanced
};

enum MeshPrimitiveType : int32_t {
    MPT_TRIANGLES = 0,
    MPT_LINES = 1,
    MPT_POLYGONS = 2,
    MPT_POINTS = 3,
};

// One vertex of every mesh: 56 bytes.
struct DefaultMeshVertex {
    float position[3];
    float normal[3];
    float tangent[3];
    float bitangent[3];
    float texCoord0[2];
    static constexpr MeshVertexType vertexType = MVT_DEFAULT;
};
static_assert(sizeof(DefaultMeshVertex) == 56, "model files store 56-byte vertices");

// One instance record: the rows 0 to 2 of the model matrix and of the normal
// matrix. 84 bytes.
struct DefaultInstanceVertex {
    float modelMatrix[3][4];
    float normalMatrix[3][3];
    static constexpr MeshVertexType vertexType = MVT_DEFAULT_INSTANCE;
};
static_assert(sizeof(DefaultInstanceVertex) == 84, "instance records are 84 bytes");

// The file header: the bytes "0MVk", then the number of mesh chunks.
struct ModelFileHeader {
    static constexpr uint32_t correctMagic = 0x6B564D30u;  // 'kVM0'
    uint32_t magic;
    uint32_t numChunks;
};
static_assert(sizeof(ModelFileHeader) == 8);

// The header of one mesh chunk, followed by its indices and its vertices.
struct MeshChunkHeader {
    static constexpr uint32_t correctMagic = 0x6D657368u;  // 'mesh'
    uint32_t magic;
    uint32_t primType;
    uint32_t vertexType;
    uint32_t vertCount;
    int32_t primCount;
    uint32_t indexCount;
    uint32_t totalIndexSize;
    uint32_t totalVertexSize;
};
static_assert(sizeof(MeshChunkHeader) == 32);
