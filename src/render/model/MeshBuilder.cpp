/*
 * Turns attribute lists into a drawable Mesh in stages that share the public lists:
 * consolidateIndices expands per-corner position, normal and uv indices into parallel lists,
 * triangulateMesh fans polygons into triangles, generateTangents averages per-triangle texture
 * directions, and prepareMesh runs whichever of these the current shape needs before packing
 * DefaultMeshVertex records. mergeIn and applyTransformation work on the lists in either shape.
 */
#include "render/model/MeshBuilder.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

// Incoming tangents start invalid, so addVertex drops tangent data until setTangentsValid(true).
MeshBuilder::MeshBuilder(MeshPrimitiveType primType_)
    : primType(primType_), mode(BM_NOT_INIT), incomingTangentsValid(false) {}

void MeshBuilder::addVertex(const DefaultMeshVertex& vert) {
    positions.emplace_back(vert.position);
    normals.emplace_back(vert.normal);
    uvs.emplace_back(vert.texCoord0);
    // With the flag off, the tangent lists fall behind positions and prepareMesh regenerates them.
    if (incomingTangentsValid) {
        tangents.emplace_back(vert.tangent);
        bitangents.emplace_back(vert.bitangent);
    }
}

void MeshBuilder::reserveVertices(size_t count) {
    positions.reserve(count);
    normals.reserve(count);
    uvs.reserve(count);
    tangents.reserve(count);
    bitangents.reserve(count);
}

void MeshBuilder::clear() {
    positions.clear();
    normals.clear();
    tangents.clear();
    bitangents.clear();
    uvs.clear();
    polygonSizes.clear();
    positionIndices.clear();
    normalIndices.clear();
    uvIndices.clear();
    consolidatedIndices.clear();
}

// Each of other's indices is shifted by this builder's list size before the append, e.g. with 10
// positions here, other's position index 2 becomes 12; consolidated indices address positions, so
// they take the position base.
void MeshBuilder::mergeIn(const MeshBuilder& other) {
    const uint32_t positionBase = static_cast<uint32_t>(positions.size());
    const uint32_t normalBase = static_cast<uint32_t>(normals.size());
    const uint32_t uvBase = static_cast<uint32_t>(uvs.size());
    polygonSizes.insert(polygonSizes.end(), other.polygonSizes.begin(), other.polygonSizes.end());
    for (uint32_t i : other.positionIndices)
        positionIndices.push_back(i + positionBase);
    for (uint32_t i : other.normalIndices)
        normalIndices.push_back(i + normalBase);
    for (uint32_t i : other.uvIndices)
        uvIndices.push_back(i + uvBase);
    for (uint32_t i : other.consolidatedIndices)
        consolidatedIndices.push_back(i + positionBase);
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    tangents.insert(tangents.end(), other.tangents.begin(), other.tangents.end());
    bitangents.insert(bitangents.end(), other.bitangents.begin(), other.bitangents.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
}

namespace {

// Uses the top three rows of m with w as the fourth input: 1 for points picks up the translation
// column, 0 for directions ignores it.
MeshVector3 apply(const Matrix4& m, const MeshVector3& v, float w) {
    const float in[4] = {v.v[0], v.v[1], v.v[2], w};
    float out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * in[3];
    return MeshVector3(out);
}

}  // namespace

void MeshBuilder::applyTransformation(const Matrix4& transform) {
    // Normals take the inverse transpose so they stay perpendicular to surfaces under non-uniform
    // scale; nothing is renormalised afterwards.
    const Matrix4 normalMatrix = transform.inverse().transpose();
    for (MeshVector3& p : positions)
        p = apply(transform, p, 1);
    for (MeshVector3& n : normals)
        n = apply(normalMatrix, n, 0);
    for (MeshVector3& t : tangents)
        t = apply(transform, t, 0);
    for (MeshVector3& b : bitangents)
        b = apply(transform, b, 0);
}

void MeshBuilder::prepareMesh(Mesh& mesh) {
    // A non-empty consolidatedIndices marks the consolidated shape, so consolidation runs at most
    // once.
    if (consolidatedIndices.empty() && !positionIndices.empty())
        consolidateIndices();
    // triangulateMesh sets primType to MPT_TRIANGLES, so former polygons get tangents generated
    // below.
    if (primType == MPT_POLYGONS)
        triangulateMesh();
    // Tangents are made again whenever they do not match the vertices, so a
    // builder that grew after an earlier finalisation never reads past them.
    if (tangents.size() != positions.size() || bitangents.size() != positions.size()) {
        if (primType == MPT_TRIANGLES) {
            generateTangents();
        } else {
            // Lines and points get zero frames sized to the positions, which the packing loop
            // reads without checks.
            tangents.resize(positions.size());
            bitangents.resize(positions.size());
        }
    }
    const size_t n = positions.size();
    mesh.vertexBuffer.clear();
    mesh.vertexBuffer.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        DefaultMeshVertex v{};
        for (int k = 0; k < 3; ++k) {
            v.position[k] = positions[i].v[k];
            // Normals and uvs may be shorter than positions; missing entries pack as zero.
            v.normal[k] = i < normals.size() ? normals[i].v[k] : 0.0f;
            v.tangent[k] = tangents[i].v[k];
            v.bitangent[k] = bitangents[i].v[k];
        }
        v.texCoord0[0] = i < uvs.size() ? uvs[i].v[0] : 0.0f;
        v.texCoord0[1] = i < uvs.size() ? uvs[i].v[1] : 0.0f;
        mesh.vertexBuffer.push_back(v);
    }
    mesh.indexBuffer.assign(consolidatedIndices.begin(), consolidatedIndices.end());
    mesh.primType = primType;
    mesh.vertexType = MVT_DEFAULT;
}

// Makes every corner its own vertex: consolidatedIndices becomes 0, 1, 2, ... and positions,
// normals and uvs are rebuilt in corner order, so shared vertices are duplicated, not merged. at()
// throws std::out_of_range for an index past its list; shorter normal or uv index lists leave
// trailing corners without those attributes. Tangents are left as they were.
void MeshBuilder::consolidateIndices() {
    Vec3Vec newPositions, newNormals;
    Vec2Vec newUvs;
    consolidatedIndices.clear();
    for (size_t i = 0; i < positionIndices.size(); ++i) {
        consolidatedIndices.push_back(static_cast<uint32_t>(i));
        newPositions.push_back(positions.at(positionIndices[i]));
        if (i < normalIndices.size())
            newNormals.push_back(normals.at(normalIndices[i]));
        if (i < uvIndices.size())
            newUvs.push_back(uvs.at(uvIndices[i]));
    }
    positions = std::move(newPositions);
    normals = std::move(newNormals);
    uvs = std::move(newUvs);
    positionIndices.clear();
    normalIndices.clear();
    uvIndices.clear();
}

// Fans each polygon from its first corner over consolidatedIndices: n corners give n - 2
// triangles, e.g. a quad 0,1,2,3 gives 0,1,2 and 0,2,3. A polygon under 3 corners adds nothing but
// still advances the offset; one running past the indices stops the walk, dropping it and all
// later ones, so an unconsolidated builder yields no triangles.
void MeshBuilder::triangulateMesh() {
    IndexVec out;
    size_t b = 0;
    for (uint32_t n : polygonSizes) {
        if (b + n > consolidatedIndices.size())
            break;
        for (uint32_t j = 1; n >= 3 && j + 1 < n; ++j) {
            out.push_back(consolidatedIndices[b]);
            out.push_back(consolidatedIndices[b + j]);
            out.push_back(consolidatedIndices[b + j + 1]);
        }
        b += n;
    }
    consolidatedIndices = std::move(out);
    polygonSizes.clear();
    primType = MPT_TRIANGLES;
}

namespace {

struct Sum3 {
    double v[3] = {0, 0, 0};
    void add(const Vec4& a) {
        v[0] += a.x;
        v[1] += a.y;
        v[2] += a.z;
    }
};

bool finiteDirection(const Vec4& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// The mean of a vertex's sums as floats; false when it is no direction (zero,
// or too large for a float).
bool meanDirection(const Sum3& sum, int uses, MeshVector3& out) {
    bool nonZero = false;
    for (int k = 0; k < 3; ++k) {
        // uses is above zero here because generateTangents skips unused vertices; dividing in
        // double before narrowing lets a sum of 1e39 over 10 uses give 1e38, which fits a float.
        out.v[k] = static_cast<float>(sum.v[k] / uses);
        if (!std::isfinite(out.v[k]))
            return false;
        nonZero |= out.v[k] != 0.0f;
    }
    return nonZero;
}

// A unit tangent and bitangent across `normal`, for a vertex whose texture
// coordinates give no direction: the tangent is the axis least along the
// normal with its normal part taken off, the bitangent the normal crossed
// with it (the hand the engine's texture coordinates give: u along x and v
// along -y under the normal -z). A vertex without a usable normal takes +z.
void frameAcross(const MeshVector3* normal, MeshVector3& tangent, MeshVector3& bitangent) {
    double n[3] = {0, 0, 1};
    if (normal) {
        const double m[3] = {normal->v[0], normal->v[1], normal->v[2]};
        const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        if (std::isfinite(length) && length > 0)
            for (int k = 0; k < 3; ++k)
                n[k] = m[k] / length;
    }
    // The smallest normal component has magnitude at most 1/sqrt(3), so t = axis - n_axis * n has
    // length at least about 0.82 and is never divided by zero; normal (0,0,1) picks x, giving
    // tangent (1,0,0) and bitangent (0,1,0).
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(n[k]) < std::fabs(n[axis]))
            axis = k;
    double t[3] = {-n[axis] * n[0], -n[axis] * n[1], -n[axis] * n[2]};
    t[axis] += 1.0;
    const double length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    for (double& c : t)
        c /= length;
    const double b[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
    for (int k = 0; k < 3; ++k) {
        tangent.v[k] = static_cast<float>(t[k]);
        bitangent.v[k] = static_cast<float>(b[k]);
    }
}

}  // namespace

// Triangles come from consolidatedIndices, or from consecutive vertex triples when there are none,
// and a triangle with a corner past the positions is skipped. Each triangle's u and v directions
// are added to its corners' sums; each vertex takes the mean of its sums, or a frame across its
// normal when that mean is zero or unusable. Means are not normalised.
void MeshBuilder::generateTangents() {
    const size_t count = positions.size();
    // Summed in double: a vertex's mean stays a float even where the sum of
    // its triangles' directions would not.
    std::vector<Sum3> s(count), t(count);
    std::vector<int> uses(count, 0);
    const bool indexed = !consolidatedIndices.empty();
    // Leftover indices or vertices short of a triangle are ignored: 8 unindexed vertices give 2
    // triangles.
    const size_t triangles = (indexed ? consolidatedIndices.size() : count) / 3;
    auto uv = [&](uint32_t i) { return i < uvs.size() ? uvs[i] : MeshVector2(); };
    for (size_t k = 0; k < triangles; ++k) {
        uint32_t i[3];
        for (int c = 0; c < 3; ++c)
            i[c] = indexed ? consolidatedIndices[3 * k + c] : static_cast<uint32_t>(3 * k + c);
        if (i[0] >= count || i[1] >= count || i[2] >= count)
            continue;
        const Vec4 e1 = positions[i[1]].toVec4() - positions[i[0]].toVec4();
        const Vec4 e2 = positions[i[2]].toVec4() - positions[i[0]].toVec4();
        const float s1 = uv(i[1]).v[0] - uv(i[0]).v[0], t1 = uv(i[1]).v[1] - uv(i[0]).v[1];
        const float s2 = uv(i[2]).v[0] - uv(i[0]).v[0], t2 = uv(i[2]).v[1] - uv(i[0]).v[1];
        // d is twice the signed uv area: uv (0,0), (1,0), (0,1) give d = 1, so sdir = e1 and tdir
        // = e2.
        const float d = s1 * t2 - s2 * t1;
        // Texture coordinates without a usable area give no direction: equal
        // or in a line (d is zero, or only rounding is left of it), so close
        // together that d falls below the normal floats (its inverse would be
        // infinite), or so large that the products overflow. Such a triangle,
        // and one whose directions overflow, adds nothing; a corner that gets
        // no direction from any triangle takes a frame across its normal.
        Vec4 sdir(0, 0, 0, 0), tdir(0, 0, 0, 0);
        const float rounding = 4 * FLT_EPSILON * (std::fabs(s1 * t2) + std::fabs(s2 * t1));
        if (std::isnormal(d) && std::fabs(d) > rounding) {
            const float r = 1.0f / d;
            sdir = (e1 * t2 - e2 * t1) * r;
            tdir = (e2 * s1 - e1 * s2) * r;
            if (!finiteDirection(sdir) || !finiteDirection(tdir))
                sdir = tdir = Vec4(0, 0, 0, 0);
        }
        // A triangle with no direction still counts a use, pulling its corners' means toward zero.
        for (int c = 0; c < 3; ++c) {
            s[i[c]].add(sdir);
            t[i[c]].add(tdir);
            uses[i[c]] += 1;
        }
    }
    // Both lists now match positions in size, which prepareMesh's size check relies on.
    tangents.assign(count, MeshVector3());
    bitangents.assign(count, MeshVector3());
    for (size_t v = 0; v < count; ++v) {
        // A vertex no triangle uses keeps zero directions.
        if (uses[v] == 0)
            continue;
        // Either mean failing replaces both, so tangent and bitangent always come from the same
        // computation.
        if (!meanDirection(s[v], uses[v], tangents[v]) || !meanDirection(t[v], uses[v], bitangents[v]))
            frameAcross(v < normals.size() ? &normals[v] : nullptr, tangents[v], bitangents[v]);
    }
}

// Swaps the last two corners of each index triple whose face normal e1 × e2 points away from its
// first corner's normal; a triple with a corner outside positions, or a first corner without a
// normal, is left alone, as are a zero dot and trailing indices short of a triple.
void MeshBuilder::makeWindingsClockwise() {
    for (size_t k = 0; k + 2 < consolidatedIndices.size(); k += 3) {
        const uint32_t a = consolidatedIndices[k], b = consolidatedIndices[k + 1], c = consolidatedIndices[k + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size() || a >= normals.size())
            continue;
        const Vec4 p0 = positions[a].toVec4();
        const Vec4 e1 = positions[b].toVec4() - p0;
        const Vec4 e2 = positions[c].toVec4() - p0;
        if (e1.cross(e2).dot(normals[a].toVec4()) < 0)
            std::swap(consolidatedIndices[k + 1], consolidatedIndices[k + 2]);
    }
}

// Appends to both lists, so calls accumulate; triangulation walks polygonSizes over the corners
// these indices become.
void MeshBuilder::addPolygons(const IndexVec& polygonSizes_, const IndexVec& polyVertexIDs) {
    polygonSizes.insert(polygonSizes.end(), polygonSizes_.begin(), polygonSizes_.end());
    positionIndices.insert(positionIndices.end(), polyVertexIDs.begin(), polyVertexIDs.end());
}

// A count of zero or below empties the list; each int becomes a uint32_t, so a negative entry
// turns into a large index that at() in consolidateIndices throws on.
void MeshBuilder::setNormalIndices(int* pData, int normalCount) {
    normalIndices.assign(pData, pData + (normalCount > 0 ? normalCount : 0));
}

void MeshBuilder::setUVIndices(int* pData, int uvCount) {
    uvIndices.assign(pData, pData + (uvCount > 0 ? uvCount : 0));
}

// Corner i uses normal i, for normals stored per corner, unlike
// setNormalIndicesFromPositionIndices, which shares them by vertex.
void MeshBuilder::setNormalIndicesFromVertexIDs() {
    normalIndices.resize(positionIndices.size());
    for (size_t i = 0; i < normalIndices.size(); ++i)
        normalIndices[i] = static_cast<uint32_t>(i);
}

void MeshBuilder::setUVIndicesFromVertexIDs() {
    uvIndices.resize(positionIndices.size());
    for (size_t i = 0; i < uvIndices.size(); ++i)
        uvIndices[i] = static_cast<uint32_t>(i);
}

// Prints to standard output with printf; each count is cast to int to match %6d.
void MeshBuilder::dumpSizesToCout() const {
    std::printf(
        "%6d polygons\n%6d polygon indices\n%6d positions\n%6d normals\n%6d normal indices\n%6d UVs\n%6d UV "
        "indices\n%6d tangents\n%6d bitangents\n%6d consolidated indices\n",
        int(polygonSizes.size()), int(positionIndices.size()), int(positions.size()), int(normals.size()),
        int(normalIndices.size()), int(uvs.size()), int(uvIndices.size()), int(tangents.size()), int(bitangents.size()),
        int(consolidatedIndices.size()));
}
