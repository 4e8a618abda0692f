#pragma once

#include "core/math/Matrix4.h"
#include "core/math/Vector.h"
#include "render/model/Mesh.h"

#include <cstdint>
#include <vector>

// Plain records of 2, 3 and 4 floats, as the builder's lists hold them.
struct MeshVector2 {
    float v[2] = {0, 0};
    MeshVector2() = default;
    MeshVector2(float x, float y) : v{x, y} {}
    explicit MeshVector2(const float* f) : v{f[0], f[1]} {}
    MeshVector2(const Vec4& a) : v{a.x, a.y} {}
    Vec4 toVec4() const { return Vec4(v[0], v[1], 0, 0); }
};
struct MeshVector3 {
    float v[3] = {0, 0, 0};
    MeshVector3() = default;
    MeshVector3(float x, float y, float z) : v{x, y, z} {}
    explicit MeshVector3(const float* f) : v{f[0], f[1], f[2]} {}
    MeshVector3(const Vec4& a) : v{a.x, a.y, a.z} {}
    Vec4 toVec4() const { return Vec4(v[0], v[1], v[2], 0); }
};
struct MeshVector4 {
    float v[4] = {0, 0, 0, 0};
    MeshVector4() = default;
    MeshVector4(float x, float y, float z, float w) : v{x, y, z, w} {}
    explicit MeshVector4(const float* f) : v{f[0], f[1], f[2], f[3]} {}
    MeshVector4(const Vec4& a) : v{a.x, a.y, a.z, a.w} {}
    Vec4 toVec4() const { return Vec4(v[0], v[1], v[2], v[3]); }
};

// An editable mesh that code builds and then finalises into a Mesh: it
// consolidates per-corner attribute indices, triangulates polygons (fans),
// generates tangents, transforms and merges.
//
// Two shapes: indexed attributes (positionIndices, normalIndices and
// uvIndices per polygon corner, consolidatedIndices empty) or consolidated
// (the lists run in parallel and consolidatedIndices, possibly empty, indexes
// them all).
class MeshBuilder {
public:
    typedef std::vector<MeshVector2> Vec2Vec;
    typedef std::vector<MeshVector3> Vec3Vec;
    typedef std::vector<MeshVector4> Vec4Vec;
    typedef std::vector<uint32_t> IndexVec;
    enum BuilderMode : int32_t { BM_NOT_INIT, BM_FBX };

    explicit MeshBuilder(MeshPrimitiveType primType = MPT_TRIANGLES);

    // Appends position, normal and uv (and tangent and bitangent when the
    // incoming tangents are valid); adds no index.
    void addVertex(const DefaultMeshVertex& vert);
    void reserveVertices(size_t count);
    // Empties every list; the primitive type and the flags stay.
    void clear();
    bool empty() const { return positions.empty(); }
    void mergeIn(const MeshBuilder& other);
    void applyTransformation(const Matrix4& transform);
    // Finalises into `mesh` (consolidated, triangulated, with tangents); the
    // builder keeps those results.
    void prepareMesh(Mesh& mesh);

    void triangulateMesh();
    void generateTangents();
    void consolidateIndices();
    void makeWindingsClockwise();

    void setVertexPositions(const Vec3Vec& vertexPositions) { positions = vertexPositions; }
    void setNormals(const Vec3Vec& normals_) { normals = normals_; }
    void setUVs(const Vec2Vec& uvs_) { uvs = uvs_; }
    void addPolygons(const IndexVec& polygonSizes_, const IndexVec& polyVertexIDs);
    void setNormalIndices(int* pData, int normalCount);
    void setUVIndices(int* pData, int uvCount);
    void setUVIndicesFromPositionIndices() { uvIndices = positionIndices; }
    void setNormalIndicesFromPositionIndices() { normalIndices = positionIndices; }
    void setNormalIndicesFromVertexIDs();
    void setUVIndicesFromVertexIDs();
    void setConsolidatedIndices(const IndexVec& indices) { consolidatedIndices = indices; }
    bool getTangentsValid() const { return incomingTangentsValid; }
    void setTangentsValid(bool val) { incomingTangentsValid = val; }
    void dumpSizesToCout() const;

    Vec3Vec positions;
    Vec3Vec normals;
    Vec3Vec tangents;
    Vec3Vec bitangents;
    Vec2Vec uvs;
    IndexVec polygonSizes;
    IndexVec positionIndices;
    IndexVec normalIndices;
    IndexVec uvIndices;
    IndexVec consolidatedIndices;
    MeshPrimitiveType primType;
    BuilderMode mode;
    bool incomingTangentsValid;
};
