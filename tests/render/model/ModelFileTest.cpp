/*
 * Tests the model file format end to end: ModelFile saves and loads meshes, ModelFileReader::parse
 * checks raw bytes from memory or from a stream, and MeshBuilder turns positions, normals, texture
 * coordinates and indices into meshes with tangent frames. The helpers assemble file bytes by hand
 * in the layout the reader takes: an 8-byte file header, then per mesh a 32-byte chunk header
 * followed by its index bytes and its vertex bytes. Overwriting single 4-byte words of such bytes
 * builds each broken file. Round trips go through files in the temporary folder named per process,
 * and the failure tests pin the result code and, where given, the exact reason or log line.
 */
#include "render/model/MeshBuilder.h"
#include "render/model/ModelFile.h"
#include "render/model/ModelFileReader.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#include <unistd.h>

namespace {

// Value initialisation zeroes the other fields; every vertex made here faces along (0, 0, -1).
DefaultMeshVertex vertexAt(float x, float y, float z, float u = 0, float v = 0) {
    DefaultMeshVertex vert{};
    vert.position[0] = x;
    vert.position[1] = y;
    vert.position[2] = z;
    vert.normal[2] = -1;
    vert.texCoord0[0] = u;
    vert.texCoord0[1] = v;
    return vert;
}

// Three vertices of 56 bytes and three indices, so its file chunk is 32 + 12 + 168 bytes.
Mesh triangleMesh() {
    Mesh mesh;
    mesh.setData({vertexAt(0, 0, 0), vertexAt(1, 0, 0, 1, 0), vertexAt(0, 1, 0, 0, 1)}, {0, 1, 2});
    return mesh;
}

// Writes the file header with the magic and the mesh count, then for each mesh its chunk header,
// totalIndexSize bytes of indices and totalVertexSize bytes of vertices, with nothing between.
// With no meshes the result is the 8-byte header alone.
std::vector<uint8_t> fileBytes(const std::vector<Mesh>& meshes) {
    std::vector<uint8_t> out(sizeof(ModelFileHeader));
    const ModelFileHeader header{ModelFileHeader::correctMagic, uint32_t(meshes.size())};
    std::memcpy(out.data(), &header, sizeof header);
    for (const Mesh& mesh : meshes) {
        const MeshChunkHeader h = mesh.getChunkHeader();
        const auto* hp = reinterpret_cast<const uint8_t*>(&h);
        out.insert(out.end(), hp, hp + sizeof h);
        const auto* ip = reinterpret_cast<const uint8_t*>(mesh.indexBuffer.data());
        out.insert(out.end(), ip, ip + h.totalIndexSize);
        const auto* vp = reinterpret_cast<const uint8_t*>(mesh.vertexBuffer.data());
        out.insert(out.end(), vp, vp + h.totalVertexSize);
    }
    return out;
}

// Writes in host byte order; offset + 4 must lie inside the vector.
void putWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Named per process: the test program may run in several processes at once
// (shards, or two builds' runs).
std::string tempPath(const char* name) {
    // Two tests in one process that pass the same name share the file, so each name here is used
    // by one test.
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

// What loads back is what was saved: kinds, indices and vertex bytes.
void expectSameMesh(const Mesh& back, const Mesh& saved) {
    EXPECT_EQ(back.primType, saved.primType);
    EXPECT_EQ(back.vertexType, saved.vertexType);
    EXPECT_EQ(back.indexBuffer, saved.indexBuffer);
    // ASSERT leaves the helper when sizes differ, so the memcmp below never reads past the shorter
    // buffer.
    ASSERT_EQ(back.vertexBuffer.size(), saved.vertexBuffer.size());
    // An empty buffer has no data pointer to compare.
    if (!saved.vertexBuffer.empty()) {
        EXPECT_EQ(std::memcmp(back.vertexBuffer.data(), saved.vertexBuffer.data(),
                              saved.vertexBuffer.size() * sizeof(DefaultMeshVertex)),
                  0);
    }
}

// Saves the mesh alone in a file and loads it back.
void expectLoadsBackAlone(const Mesh& mesh, const String& path) {
    // Going through a real file makes both save and load run, not the parser alone.
    ModelFile file;
    file.addMesh(mesh);
    ASSERT_TRUE(file.save(path));
    ModelFile loaded;
    std::string why;
    ASSERT_TRUE(loaded.load(path, &why)) << why;
    ASSERT_EQ(loaded.getMeshCount(), 1);
    expectSameMesh(loaded.getMesh(0), mesh);
}

}  // namespace

TEST(ModelFileTest, SaveThenLoadGivesTheSameBytes) {
    ModelFile file;
    file.addMesh(triangleMesh());
    // A second mesh of lines with no index buffer checks that an empty index list survives, and
    // that the second chunk is found after the first.
    Mesh lines;
    lines.setData({vertexAt(0, 0, 0), vertexAt(1, 1, 1)}, {}, MPT_LINES);
    file.addMesh(lines);
    const String path = String::copyFrom(tempPath("kivra_roundtrip.KivraModel"));
    ASSERT_TRUE(file.save(path));

    ModelFile loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.getMeshCount(), 2);
    EXPECT_EQ(loaded.getMesh(0).indexBuffer, file.getMesh(0).indexBuffer);
    // Three vertices of 56 bytes each, compared byte for byte.
    EXPECT_EQ(0, std::memcmp(loaded.getMesh(0).vertexBuffer.data(), file.getMesh(0).vertexBuffer.data(), 3 * 56));
    EXPECT_EQ(loaded.getMesh(1).primType, MPT_LINES);
    EXPECT_TRUE(loaded.getMesh(1).indexBuffer.empty());
    std::remove(path.toCString());
}

TEST(ModelFileTest, SaveToAnUnwritablePlaceFails) {
    ModelFile file;
    file.addMesh(triangleMesh());
    // Opening fails in a folder that does not exist, and save answers false.
    EXPECT_FALSE(file.save("/nonexistent-folder/x.KivraModel"_s));
}

// A save that fails part way, as on a full disk (a file-size limit of 4 KB
// under a model of 8 KB), answers false and says why; the model saved there
// before stays whole and nothing is left beside it. Without the limit the
// same save replaces it.
TEST(ModelFileTest, ASaveThatFailsPartWayKeepsTheOldFile) {
    // The model sits alone in its own folder, so the entry count below can show that nothing was
    // left beside it.
    const std::filesystem::path folder = tempPath("kivra_failed_save");
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "model.KivraModel").string();
    // Reads the whole file as bytes, for comparing before and after the failed save.
    auto bytesOf = [&path] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ModelFile old;
    old.addMesh(triangleMesh());
    ASSERT_TRUE(old.save(String::copyFrom(path)));
    const std::string oldBytes = bytesOf();
    ModelFile large;
    Mesh points;
    // 150 points of 56 bytes are 8400 vertex bytes, past the 4096-byte limit, so the write fails
    // part way.
    points.setData(Mesh::VertexBufferType(150, vertexAt(0, 0, 0)), {}, MPT_POINTS);
    large.addMesh(points);

    // The lambda's result comes back: 0 when the save failed and logged exactly one error line
    // with the reason, 1 when it answered true, 2 when the log was wrong.
    const int refused = inChildWithFileSizeLimit(4096, [&] {
        LogCapture log;
        if (large.save(String::copyFrom(path)))
            return 1;
        // The message must carry the system's text for the size-limit error, so the failure came
        // from the write itself.
        const bool toldWhy = log.count("The model file " + path + " is not written: writing failed (File too large)",
                                       Logger_::I_ERROR) == 1;
        return toldWhy && log.lines.size() == 1 ? 0 : 2;
    });
    EXPECT_EQ(refused, 0) << "1: the save answered true; 2: it did not say why in one error line";
    const std::string after = bytesOf();
    // Same size and the same bytes: the failed attempt neither truncated nor overwrote the earlier
    // model.
    EXPECT_EQ(after.size(), oldBytes.size());
    EXPECT_TRUE(after == oldBytes);
    // Exactly one entry: the model, with no partial or temporary file next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // Without the limit the same ModelFile saves and replaces the old file.
    ASSERT_TRUE(large.save(String::copyFrom(path)));
    // 8 + 32 + 150 × 56 = 8440 bytes: a file header, a chunk header, no indices and the vertices.
    EXPECT_EQ(bytesOf().size(), sizeof(ModelFileHeader) + sizeof(MeshChunkHeader) + 150 * sizeof(DefaultMeshVertex));
    std::filesystem::remove_all(folder);
}

TEST(ModelFileTest, ZeroChunksLoadAsNoMeshes) {
    std::vector<Mesh> meshes;
    const std::vector<uint8_t> bytes = fileBytes({});
    // A header counting zero chunks, with nothing after it, parses as OK.
    EXPECT_EQ(ModelFileReader::parse(bytes.data(), bytes.size(), meshes), ModelFileReader::OK);
    EXPECT_TRUE(meshes.empty());
}

// Every broken file is refused with the format's message, and nothing is read
// past the end of the bytes or trusted beyond them.
TEST(ModelFileTest, BrokenFilesAreRefused) {
    // Two triangle meshes make a valid file of 8 + 2 × (32 + 12 + 168) = 432 bytes; each case
    // changes its own copy.
    const std::vector<uint8_t> good = fileBytes({triangleMesh(), triangleMesh()});
    // Offsets below count from here: primitive type at +4, vertex type at +8, vertex count at +12,
    // index total at +24, vertex total at +28, indices from +32.
    const size_t chunk = 8;  // first chunk header
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ModelFileReader::Result expected;
        const char* why = nullptr;  // the reason given, when the case pins it
    };
    std::vector<Case> cases;
    // Copies the good bytes, applies the change and records the expected result.
    auto with = [&](const char* what, auto change, ModelFileReader::Result r, const char* why = nullptr) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, b, r, why});
    };
    // A file of one mesh of these vertices and indices, its header written
    // as the engine writes it.
    auto single = [&](const char* what, size_t vertices, Mesh::IndexBufferType indices, MeshPrimitiveType type,
                      const char* why) {
        Mesh mesh;
        mesh.setData(Mesh::VertexBufferType(vertices, vertexAt(0, 0, 0)), indices, type);
        // The bytes come from a whole mesh written by fileBytes, so the header's totals agree and
        // only the index check can refuse them.
        cases.push_back({what, fileBytes({mesh}), ModelFileReader::BAD_DATA, why});
    };
    with(
        "wrong magic", [](auto& b) { b[0] = 'X'; }, ModelFileReader::BAD_MAGIC);
    // With no bytes at all the magic is what fails first.
    with(
        "empty", [](auto& b) { b.clear(); }, ModelFileReader::BAD_MAGIC);
    // Six bytes hold the magic but not the whole 8-byte header: bad data, not a bad magic.
    with(
        "header cut", [](auto& b) { b.resize(6); }, ModelFileReader::BAD_DATA);
    with(
        "wrong chunk magic", [&](auto& b) { b[chunk] = 'X'; }, ModelFileReader::BAD_CHUNK_MAGIC);
    // The count word at offset 4 says three meshes where two are stored, so the reader runs out of
    // bytes.
    with(
        "more chunks than stored", [](auto& b) { putWord(b, 4, 3); }, ModelFileReader::BAD_DATA);
    // Dropping the last 10 bytes cuts into the second mesh's last vertex.
    with(
        "second chunk's vertices cut", [](auto& b) { b.resize(b.size() - 10); }, ModelFileReader::BAD_DATA);
    // The index total says 8 bytes where three indices take 12.
    with(
        "index total disagrees", [&](auto& b) { putWord(b, chunk + 24, 8); }, ModelFileReader::BAD_DATA);
    // The vertex total says two vertices' worth, 112 bytes, where the chunk holds three.
    with(
        "vertex total disagrees", [&](auto& b) { putWord(b, chunk + 28, 56 * 2); }, ModelFileReader::BAD_DATA);
    with(
        "huge counts",
        [&](auto& b) {
            // 2^30 vertices × 56 bytes is 7 × 2^33, which is 0 modulo 2^32, so with the total set
            // to 0 the two agree in 32 bits and the size must be caught some other way.
            putWord(b, chunk + 12, 0x40000000u);
            putWord(b, chunk + 28, 0);  // the 32-bit total wraps
        },
        ModelFileReader::BAD_DATA);
    // The second index becomes 3 while only vertices 0 to 2 exist.
    with(
        "index beyond the vertices", [&](auto& b) { putWord(b, chunk + 32 + 4, 3); }, ModelFileReader::BAD_DATA);
    // A file may not store polygons.
    with(
        "polygon primitives", [&](auto& b) { putWord(b, chunk + 4, MPT_POLYGONS); }, ModelFileReader::BAD_DATA);
    // 77 is no primitive type at all.
    with(
        "unknown primitives", [&](auto& b) { putWord(b, chunk + 4, 77); }, ModelFileReader::BAD_DATA);
    // After the chunk header and the three 4-byte indices lies the first vertex.
    const size_t firstVertex = chunk + 32 + 3 * 4;
    with(
        "NaN position", [&](auto& b) { putWord(b, firstVertex + 4, 0x7FC00000u); }, ModelFileReader::BAD_DATA);
    with(
        "infinite texture coordinate", [&](auto& b) { putWord(b, firstVertex + 56 + 52, 0x7F800000u); },
        ModelFileReader::BAD_DATA);

    // What the renderer cannot draw as it stands.
    with(
        "instance vertices", [&](auto& b) { putWord(b, chunk + 8, MVT_DEFAULT_INSTANCE); }, ModelFileReader::BAD_DATA,
        "unknown vertex type");
    // Type 9 gets the same reason as the instance vertex type.
    with(
        "unknown vertices", [&](auto& b) { putWord(b, chunk + 8, 9); }, ModelFileReader::BAD_DATA,
        "unknown vertex type");
    // One trailing byte after the counted chunks is refused, not ignored.
    with(
        "a byte after the last chunk", [](auto& b) { b.push_back(0); }, ModelFileReader::BAD_DATA,
        "bytes after the last chunk");
    with(
        "a third chunk after the counted two",
        [](auto& b) {
            // A whole extra chunk without its file header, so the count still says two.
            const std::vector<uint8_t> more = fileBytes({triangleMesh()});
            b.insert(b.end(), more.begin() + sizeof(ModelFileHeader), more.end());
        },
        ModelFileReader::BAD_DATA, "bytes after the last chunk");
    // An index past the vertices is refused wherever it stands: with no
    // vertices at all, and in a part of a primitive that the draw leaves out.
    single("an index but no vertices", 0, {0}, MPT_POINTS, "an index beyond the vertices");
    // Seven triangle indices: the draw takes six, but the 3 in the seventh is still refused with
    // three vertices.
    single("an index beyond, in the part left out", 3, {0, 1, 2, 0, 1, 2, 3}, MPT_TRIANGLES,
           "an index beyond the vertices");

    // Every case needs its result code and a reason; the text is compared only where the case
    // gives one.
    for (const Case& c : cases) {
        std::vector<Mesh> meshes;
        std::string why;
        EXPECT_EQ(ModelFileReader::parse(c.bytes.data(), c.bytes.size(), meshes, &why), c.expected) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        if (c.why) {
            EXPECT_EQ(why, c.why) << c.what;
        }
    }
}

// Every mesh that save writes loads back as it was, whatever its counts: with
// no vertices or no indices, and with a part of a primitive at the end, which
// the draw leaves out (it counts whole primitives). The primitive count
// stored in the file is not what the mesh is drawn with.
TEST(ModelFileTest, EveryMeshThatSaveWritesLoadsBackWithItsWholePrimitives) {
    struct Case {
        MeshPrimitiveType type;
        size_t vertices;
        Mesh::IndexBufferType indices;
        int primitives;  // what the draw takes
    };
    // The count is whole primitives of the indices when there are any, else of the vertices: 7
    // triangle indices give 2, 7 triangle vertices give 2, 5 line indices give 2, 3 line vertices
    // give 1.
    const Case cases[] = {
        // whole primitives of every kind, with and without indices
        {MPT_TRIANGLES, 4, {0, 1, 2, 0, 2, 3}, 2},
        {MPT_TRIANGLES, 6, {}, 2},
        {MPT_TRIANGLES, 2, {0, 1, 1, 1, 0, 0}, 2},
        {MPT_LINES, 4, {}, 2},
        {MPT_LINES, 3, {0, 1, 1, 2}, 2},
        {MPT_POINTS, 5, {}, 5},
        {MPT_POINTS, 1, {0, 0, 0}, 3},
        // no vertices, no indices
        {MPT_TRIANGLES, 0, {}, 0},
        {MPT_LINES, 0, {}, 0},
        {MPT_POINTS, 0, {}, 0},
        // a part of a primitive at the end, left out
        {MPT_TRIANGLES, 9, {0, 1, 2, 3, 4, 5, 6}, 2},
        {MPT_TRIANGLES, 3, {0, 1, 2, 0}, 1},
        {MPT_TRIANGLES, 3, {0, 1}, 0},
        {MPT_TRIANGLES, 2, {}, 0},
        {MPT_TRIANGLES, 7, {}, 2},
        {MPT_LINES, 3, {}, 1},
        {MPT_LINES, 1, {}, 0},
        {MPT_LINES, 2, {0, 1, 1, 0, 1}, 2},
        {MPT_LINES, 2, {1}, 0},
    };
    // Every case reuses this path; each save replaces the file before its load.
    const String path = String::copyFrom(tempPath("kivra_every_shape.KivraModel"));
    ModelFile all;
    // Each case alone (a failed one does not hide the next).
    auto loadsBack = [&](const Case& c) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.vertices << " vertices, " << c.indices.size()
                                        << " indices");
        Mesh mesh;
        Mesh::VertexBufferType vertices;
        for (size_t i = 0; i < c.vertices; ++i)
            vertices.push_back(vertexAt(float(i), 0.5f, -float(i), 0.25f, float(i)));
        mesh.setData(vertices, c.indices, c.type);
        // The mesh also joins one combined file, saved after the loop.
        all.addMesh(mesh);
        expectLoadsBackAlone(mesh, path);
        // The mesh's own count and the one its chunk header carries must both match the table.
        EXPECT_EQ(mesh.calculatePrimCount(), c.primitives);
        EXPECT_EQ(mesh.getChunkHeader().primCount, c.primitives);

        // Whatever count the file stores, the mesh read is the same.
        std::string why;
        std::vector<uint8_t> bytes = fileBytes({mesh});
        // Whatever is stored, from 0 and one too many to the largest signed and unsigned values,
        // the reader gives the mesh the recomputed count.
        for (uint32_t stored : {0u, 1u, uint32_t(c.primitives + 1), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            // Offset 8 + 16 is the primitive-count word of the only chunk.
            putWord(bytes, 8 + 16, stored);
            std::vector<Mesh> meshes;
            EXPECT_EQ(ModelFileReader::parse(bytes.data(), bytes.size(), meshes, &why), ModelFileReader::OK)
                << stored << ": " << why;
            // Looked at only when one mesh came back, so a failed parse does not index an empty
            // list.
            if (meshes.size() == 1) {
                EXPECT_EQ(meshes[0].indexBuffer, c.indices);
                EXPECT_EQ(meshes[0].getChunkHeader().primCount, c.primitives) << stored;
            }
        }
    };
    for (const Case& c : cases)
        loadsBack(c);
    // All of them one after another in one file: each chunk starts where the
    // one before ends, whatever its counts.
    ASSERT_TRUE(all.save(path));
    ModelFile loaded;
    std::string why;
    ASSERT_TRUE(loaded.load(path, &why)) << why;
    // One chunk begun at the wrong place would shift every later mesh's counts and indices.
    ASSERT_EQ(loaded.getMeshCount(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(loaded.getMesh(int(i)).vertexBuffer.size(), cases[i].vertices) << i;
        EXPECT_EQ(loaded.getMesh(int(i)).indexBuffer, cases[i].indices) << i;
        EXPECT_EQ(loaded.getMesh(int(i)).calculatePrimCount(), cases[i].primitives) << i;
    }
    std::remove(path.toCString());
}

namespace {

// One triangle of the builder with these texture coordinates (and
// positions), all under one normal.
MeshBuilder uvTriangle(const MeshBuilder::Vec2Vec& uvs, MeshVector3 normal = MeshVector3(0, 0, -1),
                       const MeshBuilder::Vec3Vec& positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) {
    // No index list is set; positions, normals and uvs stand in the same order.
    MeshBuilder b;
    b.setVertexPositions(positions);
    b.setNormals(MeshBuilder::Vec3Vec(positions.size(), normal));
    b.setUVs(uvs);
    return b;
}

// Texture coordinates that span no area a float can invert, or too much.
struct DegenerateUvs {
    const char* what;
    MeshBuilder::Vec2Vec uvs;
};
// 1e-22 apart gives an area of 1e-44, below the smallest normal float; 3 + 1e-22 rounds to 3 in
// float, so the second set's corners are equal; 3e38 × 3e38 overflows, and 3e38 - (-3e38) = 6e38
// exceeds the largest float.
const DegenerateUvs kDegenerateUvs[] = {
    {"1e-22 apart", {{0, 0}, {1e-22f, 0}, {0, 1e-22f}}},
    {"1e-22 apart away from the origin", {{3, 3}, {3 + 1e-22f, 3}, {3, 3 + 1e-22f}}},
    {"apart by the smallest floats", {{0, 0}, {1e-45f, 0}, {0, 1e-45f}}},
    {"all equal", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
    {"all zero", {{0, 0}, {0, 0}, {0, 0}}},
    {"two equal", {{0, 0}, {1, 1}, {1, 1}}},
    {"in a line", {{0, 0}, {1, 1}, {2, 2}}},
    {"in a line but for rounding", {{0, 0}, {0.1f, 0.3f}, {0.3f, 0.9f}}},
    {"so large their products overflow", {{0, 0}, {3e38f, 0}, {0, 3e38f}}},
    {"so far apart their differences overflow", {{-3e38f, -3e38f}, {3e38f, -3e38f}, {-3e38f, 3e38f}}},
};

}  // namespace

// Every mesh the builder makes loads back as it was saved: each way of
// filling it (vertices one by one, lists with indices, polygons by corner
// indices, lines, points, merged and moved builders, none at all) and
// triangles whose texture coordinates give no tangent direction.
TEST(ModelFileTest, EveryMeshTheBuilderMakesLoadsBack) {
    struct Case {
        std::string what;
        std::function<MeshBuilder()> build;
    };
    std::vector<Case> cases = {
        {"glyphs: six vertices each, no indices",
         [] {
             MeshBuilder b;
             // Two glyphs of two triangles each, six vertices apiece, added one by one; the second
             // is moved one along x and 0.25 along u.
             const int corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
             for (int glyph = 0; glyph < 2; ++glyph)
                 for (const auto& c : corners)
                     b.addVertex(
                         vertexAt(float(glyph + c[0]), float(c[1]), 0, 0.25f * float(glyph + c[0]), float(c[1])));
             return b;
         }},
        {"a quad from lists and indices",
         [] {
             MeshBuilder b;
             b.setVertexPositions({{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}});
             b.setNormals(MeshBuilder::Vec3Vec(4, MeshVector3(0, 0, -1)));
             b.setUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
             // Two triangles over four shared vertices.
             b.setConsolidatedIndices({0, 1, 2, 0, 2, 3});
             return b;
         }},
        {"boxes pushed into the lists, one squashed flat",
         [] {
             // Faces of unit boxes the way the world boxes add them; the
             // second box has no depth, so its face's u extent is zero.
             MeshBuilder b;
             for (float uExtent : {2.0f, 0.0f}) {
                 // Each box's indices start at the positions already in the lists.
                 const uint32_t base = uint32_t(b.positions.size());
                 const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                 for (const auto& c : corners) {
                     // Filled through the public lists directly instead of through the setters.
                     b.positions.push_back(MeshVector3(c[0] * uExtent, c[1], 0));
                     b.normals.push_back(MeshVector3(0, 0, -1));
                     b.uvs.push_back(MeshVector2(c[0] * uExtent, c[1]));
                 }
                 for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                     b.consolidatedIndices.push_back(base + i);
             }
             return b;
         }},
        {"vertices with their own tangents",
         [] {
             MeshBuilder b;
             // Marked valid before adding vertices that carry tangent (0, 1, 0) and bitangent (0,
             // 0, -1).
             b.setTangentsValid(true);
             for (int i = 0; i < 3; ++i) {
                 DefaultMeshVertex v = vertexAt(float(i), float(i % 2), 0, float(i), 0);
                 v.tangent[1] = 1;
                 v.bitangent[2] = -1;
                 b.addVertex(v);
             }
             return b;
         }},
        {"polygons by corner indices",
         [] {
             MeshBuilder b(MPT_POLYGONS);
             b.setVertexPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}});
             b.setNormals({{0, 0, -1}, {0, 0, 1}});
             b.setUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
             // A quad, a triangle and a two-corner polygon that makes nothing.
             b.addPolygons({4, 3, 2}, {0, 1, 2, 3, 1, 4, 2, 0, 4});
             // Normal and uv indices run per corner, nine each, one for each position index above.
             int normalIds[] = {0, 0, 0, 0, 1, 1, 1, 0, 0};
             int uvIds[] = {0, 1, 2, 3, 1, 2, 3, 0, 0};
             b.setNormalIndices(normalIds, 9);
             b.setUVIndices(uvIds, 9);
             return b;
         }},
        {"triangles by corner indices",
         [] {
             MeshBuilder b;
             b.setVertexPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
             b.setNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
             b.setUVs({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
             b.addPolygons({3, 3}, {0, 1, 2, 2, 1, 3});
             // Normal and uv indices copy the position indices.
             b.setNormalIndicesFromPositionIndices();
             b.setUVIndicesFromPositionIndices();
             return b;
         }},
        {"triangles by corner numbers",
         [] {
             MeshBuilder b;
             b.setVertexPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
             b.setNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
             b.setUVs({{0, 0}, {1, 0}, {0, 1}});
             b.addPolygons({3, 3}, {0, 1, 2, 2, 1, 0});
             b.setNormalIndicesFromVertexIDs();
             b.setUVIndicesFromVertexIDs();
             // The two triangles have six corners numbered 0 to 5, so both lists are grown to six
             // entries.
             b.normals.resize(6, MeshVector3(0, 0, -1));
             b.uvs.resize(6, MeshVector2(1, 1));
             return b;
         }},
        {"debug lines",
         [] {
             // Four vertices without indices: two line segments.
             MeshBuilder b(MPT_LINES);
             for (int i = 0; i < 4; ++i)
                 b.addVertex(vertexAt(float(i), float(i * i), 1));
             return b;
         }},
        {"indexed lines",
         [] {
             MeshBuilder b(MPT_LINES);
             for (int i = 0; i < 3; ++i)
                 b.addVertex(vertexAt(float(i), 0, 0));
             // Two segments sharing vertex 1.
             b.setConsolidatedIndices({0, 1, 1, 2});
             return b;
         }},
        {"points",
         [] {
             MeshBuilder b(MPT_POINTS);
             for (int i = 0; i < 5; ++i)
                 b.addVertex(vertexAt(0, float(i), 0, 0.5f, 0.5f));
             return b;
         }},
        {"merged and moved",
         [] {
             MeshBuilder a = uvTriangle({{0, 0}, {1, 0}, {0, 1}});
             // Equal uvs give this triangle no uv direction; its indices run the other way round.
             MeshBuilder other = uvTriangle({{0, 0}, {0, 0}, {0, 0}});
             other.setConsolidatedIndices({0, 2, 1});
             a.setConsolidatedIndices({0, 1, 2});
             // other's indices move up by a's three positions.
             a.mergeIn(other);
             Matrix4 m;
             m.scale(3, -2, 0.5f);
             // Row 1, column 3 moves y by 4, as row 0 moves x in the transform test; the scale
             // flips y.
             m[1][3] = 4;
             a.applyTransformation(m);
             return a;
         }},
        {"a vertex no triangle uses, and a part of a triangle at the end",
         [] {
             MeshBuilder b;
             // Seven vertices and no indices: two whole triangles and a vertex the draw leaves
             // out.
             for (int i = 0; i < 7; ++i)
                 b.addVertex(vertexAt(float(i), float(i % 3), 0, float(i % 2), float(i % 3)));
             return b;
         }},
        {"positions too far apart for their edges to be floats",
         [] {
             // Positions 6e38 apart overflow their edge vectors.
             return uvTriangle({{0, 0}, {1, 0}, {0, 1}}, {0, 0, -1}, {{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}});
         }},
        {"normals missing", [] {
             MeshBuilder b = uvTriangle({{0, 0}, {0, 0}, {0, 0}});
             // With the normal list emptied the tangent frame must be made without normals.
             b.normals.clear();
             return b;
         }}};
    // An empty builder of each primitive type, polygons included.
    for (MeshPrimitiveType type : {MPT_TRIANGLES, MPT_LINES, MPT_POINTS, MPT_POLYGONS})
        cases.push_back({"empty, primitive type " + std::to_string(type), [type] { return MeshBuilder(type); }});
    // d refers into the namespace-scope array, which outlives every lambda.
    for (const DegenerateUvs& d : kDegenerateUvs)
        cases.push_back({std::string("texture coordinates ") + d.what, [&d] { return uvTriangle(d.uvs); }});

    const String path = String::copyFrom(tempPath("kivra_built.KivraModel"));
    ModelFile all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshBuilder builder = c.build();
        Mesh mesh;
        // Each built mesh is saved and loaded alone before joining the combined file.
        builder.prepareMesh(mesh);
        expectLoadsBackAlone(mesh, path);
        all.addMesh(mesh);
    }
    // All of them in one file.
    ASSERT_TRUE(all.save(path));
    ModelFile loaded;
    std::string why;
    ASSERT_TRUE(loaded.load(path, &why)) << why;
    ASSERT_EQ(loaded.getMeshCount(), all.getMeshCount());
    for (int i = 0; i < all.getMeshCount(); ++i) {
        // cases and the combined file hold the same meshes in the same order, so i names both.
        SCOPED_TRACE(cases[size_t(i)].what);
        expectSameMesh(loaded.getMesh(i), all.getMesh(i));
    }
    std::remove(path.toCString());
}

// A mesh that load would refuse is not written: the log says which mesh and
// why, and a file already there keeps what it held.
TEST(ModelFileTest, SaveRefusesWhatLoadWouldRefuseAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<Mesh()> make;
        const char* why;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"a builder's position that is not a number",
         [nan] {
             // The NaN enters through the builder and reaches the mesh by way of prepareMesh.
             MeshBuilder b = uvTriangle({{0, 0}, {1, 0}, {0, 1}}, {0, 0, -1}, {{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}});
             Mesh mesh;
             b.prepareMesh(mesh);
             return mesh;
         },
         "a vertex value that is not a finite number"},
        {"an infinite texture coordinate",
         [inf] {
             Mesh mesh = triangleMesh();
             // Negative infinity in the third vertex's second texture coordinate.
             mesh.vertexBuffer[2].texCoord0[1] = -inf;
             return mesh;
         },
         "a vertex value that is not a finite number"},
        {"an index beyond the vertices",
         [] {
             Mesh mesh = triangleMesh();
             // Index 3 with only three vertices.
             mesh.indexBuffer[1] = 3;
             return mesh;
         },
         "an index beyond the vertices"},
        {"polygons",
         [] {
             Mesh mesh = triangleMesh();
             // The refusal names polygons an unknown primitive type.
             mesh.primType = MPT_POLYGONS;
             return mesh;
         },
         "unknown primitive type"},
    };
    const std::string path = tempPath("kivra_refused.KivraModel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Writes "kept" first, so the check below can show the refused save left the old
            // contents alone.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << "kept";
        }
        ModelFile file;
        file.addMesh(triangleMesh());
        // The good triangle is mesh 0, so the message must name mesh 1.
        file.addMesh(c.make());
        LogCapture log;
        EXPECT_FALSE(file.save(String::copyFrom(path)));
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
        // One line only: the refusal is logged once, at error level.
        EXPECT_EQ(log.lines.size(), 1u);
        if (!log.lines.empty()) {
            EXPECT_EQ(log.lines[0].level, Logger_::I_ERROR);
            EXPECT_EQ(log.lines[0].message,
                      "The model file " + path + " is not written: its mesh 1 would not load back (" + c.why + ").");
        }
    }
    std::remove(path.c_str());
}

TEST(ModelFileTest, ALargeModelIsCheckedToItsLastValue) {
    // More vertices and indices than one read takes at a time (112 KB), with
    // counts that leave partial slices and partial blocks at the end.
    Mesh mesh;
    // 4637 × 56 = 259672 vertex bytes and 63519 × 4 = 254076 index bytes, each spanning three 112
    // KB reads with a partial third.
    for (uint32_t i = 0; i < 4637; ++i)
        mesh.vertexBuffer.push_back(vertexAt(float(i), 1, 2, 0.5f, 0.25f));
    for (uint32_t i = 0; i < 3 * 21173; ++i)
        mesh.indexBuffer.push_back((i * 7) % 4637);
    const std::vector<uint8_t> good = fileBytes({mesh});
    // Index bytes follow the 8-byte file header and the 32-byte chunk header; vertex bytes follow
    // the indices.
    const size_t indices = 8 + 32, vertices = indices + mesh.indexBuffer.size() * 4;
    const size_t lastIndex = vertices - 4, lastFloat = good.size() - 4;

    const std::string path = tempPath("kivra_large.KivraModel");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    }
    ModelFile file;
    // The intact file loads, so each case below fails only through its one changed word.
    ASSERT_TRUE(file.load(String::copyFrom(path)));
    std::remove(path.c_str());
    ASSERT_EQ(file.meshes.size(), 1u);
    EXPECT_EQ(file.meshes[0].indexBuffer, mesh.indexBuffer);
    EXPECT_EQ(std::memcmp(file.meshes[0].vertexBuffer.data(), mesh.vertexBuffer.data(), 4637 * 56), 0);

    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Index 5 lies in the first read; index 30001, at byte 120004 of the index data, lies past
    // 114688, in the second; float 2 of vertex 2600 and the file's last float also get values that
    // are not finite.
    std::vector<Case> cases = {Case{"index beyond, first slice", indices + 4 * 5, 4637},
                               Case{"index beyond, second slice", indices + 4 * 30001, 0xFFFFFFFFu},
                               Case{"last index beyond", lastIndex, 4637},
                               Case{"NaN in a middle vertex", vertices + 56 * 2600 + 8, 0x7FC00001u},
                               Case{"negative infinity in the last float", lastFloat, 0xFF800000u}};
    // Each of sixteen neighbouring places: the checks take many values a step.
    for (size_t k = 0; k < 16; ++k) {
        // Indices 30000 to 30015, and floats 36400 to 36415: the 14 floats of vertex 2600 and the
        // first two of vertex 2601.
        cases.push_back(Case{"index beyond, one of sixteen places", indices + 4 * (30000 + k), 4637});
        cases.push_back(Case{"infinity, one of sixteen places", vertices + 4 * (14 * 2600 + k), 0x7F800000u});
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        putWord(bytes, c.offset, c.value);
        std::vector<Mesh> meshes;
        std::string why;
        EXPECT_EQ(ModelFileReader::parse(bytes.data(), bytes.size(), meshes, &why), ModelFileReader::BAD_DATA)
            << c.what;
        // A refused parse leaves no mesh in the output.
        EXPECT_TRUE(meshes.empty()) << c.what;
    }
}

// A stream that cannot be read at an offset (a pipe) is read in order through
// the stream, and gives what the same bytes give from memory.
TEST(ModelFileTest, AModelReadFromAPipeMatchesTheSameBytesInMemory) {
    Mesh mesh;
    for (uint32_t i = 0; i < 700; ++i)
        mesh.vertexBuffer.push_back(vertexAt(float(i), 1, 2));
    for (uint32_t i = 0; i < 3 * 3000; ++i)
        mesh.indexBuffer.push_back((i * 7) % 700);
    // About 75 KB: 700 × 56 vertex bytes, 9000 × 4 index bytes and the triangle's chunk.
    const std::vector<uint8_t> bytes = fileBytes({mesh, triangleMesh()});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // A pipe holds a bounded amount, so writing everything before reading could block; the writer
    // runs on its own thread.
    std::thread writer([&] {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
            // Stops on an error or a zero write instead of looping.
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Closing the write end gives the reader end of file after the last byte.
        close(ends[1]);
    });
    FILE* in = fdopen(ends[0], "rb");
    std::vector<Mesh> fromPipe;
    const ModelFileReader::Result r = ModelFileReader::parse(in, bytes.size(), fromPipe);
    // fclose also closes ends[0]; the join comes before bytes goes out of scope.
    std::fclose(in);
    writer.join();
    ASSERT_EQ(r, ModelFileReader::OK);
    ASSERT_EQ(fromPipe.size(), 2u);
    EXPECT_EQ(fromPipe[0].indexBuffer, mesh.indexBuffer);
    EXPECT_EQ(std::memcmp(fromPipe[0].vertexBuffer.data(), mesh.vertexBuffer.data(), 700 * 56), 0);
    EXPECT_EQ(fromPipe[1].indexBuffer, triangleMesh().indexBuffer);
}

TEST(ModelFileTest, LoadReportsTheFormatsMessages) {
    const std::string path = tempPath("kivra_bad.KivraModel");
    {
        std::ofstream out(path, std::ios::binary);
        // Sixteen bytes, more than the 8-byte header, with the wrong magic.
        out << "nope-not-a-model";
    }
    // Both failures print to stderr, captured here and searched for each message.
    testing::internal::CaptureStderr();
    ModelFile file;
    EXPECT_FALSE(file.load(String::copyFrom(path)));
    // A path that cannot be opened gives the open error, not a format one.
    EXPECT_FALSE(file.load("/nonexistent/x.KivraModel"_s));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid magic in file " + path + "!\n"), std::string::npos) << err;
    EXPECT_NE(err.find("error opening file /nonexistent/x.KivraModel!\n"), std::string::npos) << err;
    std::remove(path.c_str());
}

TEST(ModelFileTest, PrimitiveCounts) {
    // Arguments are type, vertex count and index count; indices count when present, so 9 vertices
    // and 7 triangle indices give 7 / 3 = 2, and polygons give -1.
    EXPECT_EQ(Mesh::calculatePrimCount(MPT_LINES, 0, 6), 3);
    EXPECT_EQ(Mesh::calculatePrimCount(MPT_POINTS, 4, 0), 4);
    EXPECT_EQ(Mesh::calculatePrimCount(MPT_POLYGONS, 4, 0), -1);
    EXPECT_EQ(Mesh::calculatePrimCount(MPT_TRIANGLES, 9, 7), 2);
}

TEST(MeshBuilderTest, QuadPolygonBecomesAFan) {
    MeshBuilder b(MPT_POLYGONS);
    b.setVertexPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    b.setNormals({{0, 0, -1}});
    b.setUVs({{0, 0}});
    // One normal and one uv for every corner: the quad becomes the fan (0, 1, 2), (0, 2, 3) over
    // only four vertices.
    b.addPolygons({4}, {0, 1, 2, 3});
    b.normalIndices = {0, 0, 0, 0};
    b.uvIndices = {0, 0, 0, 0};
    Mesh mesh;
    b.prepareMesh(mesh);
    EXPECT_EQ(mesh.primType, MPT_TRIANGLES);
    EXPECT_EQ(mesh.indexBuffer, (Mesh::IndexBufferType{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.vertexBuffer.size(), 4u);
}

TEST(MeshBuilderTest, TangentsAreTheMeanOfTheTrianglesAndAFrameWithoutUvChange) {
    MeshBuilder b;
    // Two triangles sharing vertex 0: one with u along x, one with u along y.
    b.setVertexPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}});
    b.setNormals(MeshBuilder::Vec3Vec(7, MeshVector3(0, 0, -1)));
    // Vertices 4 to 6 share one uv, so their triangle has no uv change.
    b.setUVs({{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}});
    b.setConsolidatedIndices({0, 1, 2, 0, 3, 1, 4, 5, 6});
    Mesh mesh;
    b.prepareMesh(mesh);
    // Vertex 0: triangle 1 gives s = (1,0,0), triangle 2 (uv (0,0),(1,0),(1,0) is degenerate: d = 0) gives 0.
    EXPECT_FLOAT_EQ(mesh.vertexBuffer[0].tangent[0], 0.5f);
    // Vertex 4 has only a triangle without uv change: the frame a quad
    // under this normal gets from its texture coordinates (u along x, v
    // along -y).
    const float tangent[3] = {1, 0, 0}, bitangent[3] = {0, -1, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(mesh.vertexBuffer[4].tangent[k], tangent[k]) << k;
        EXPECT_EQ(mesh.vertexBuffer[4].bitangent[k], bitangent[k]) << k;
    }
}

// Texture coordinates that give no direction (no area, an area below what a
// float inverts, or values that overflow) give each corner a finite frame
// of unit tangent and bitangent across its normal, whatever the normal.
TEST(MeshBuilderTest, DegenerateTextureCoordinatesGiveAUnitFrameAcrossTheNormal) {
    // Unit normals, tilted unit ones, one of length 7, a tiny one and one whose squared length
    // overflows a float.
    const MeshVector3 normals[] = {{0, 0, -1}, {1, 0, 0},      {0, -1, 0},       {0.6f, 0, 0.8f}, {0.48f, -0.6f, 0.64f},
                                   {0, 0, 7},  {1e-30f, 0, 0}, {3e38f, 3e38f, 0}};
    // Sums in double, so the check does not overflow on the 3e38 normal.
    auto dot = [](const float* a, const float* b) {
        return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
    };
    auto near = [](double value, double expected) { return std::fabs(value - expected) <= 1e-6; };
    // Every case whose corners miss the frame, so that one run shows them all.
    std::vector<std::string> missed;
    for (const DegenerateUvs& d : kDegenerateUvs) {
        for (const MeshVector3& n : normals) {
            MeshBuilder b = uvTriangle(d.uvs, n);
            Mesh mesh;
            b.prepareMesh(mesh);
            ASSERT_EQ(mesh.vertexBuffer.size(), 3u);
            // Perpendicularity is judged against the normal scaled to unit length, as several
            // normals are not unit.
            const double nLength = std::sqrt(dot(n.v, n.v));
            bool frame = true;
            for (const DefaultMeshVertex& v : mesh.vertexBuffer) {
                for (int k = 0; k < 3; ++k)
                    frame &= std::isfinite(v.tangent[k]) && std::isfinite(v.bitangent[k]);
                // Unit tangent and bitangent, perpendicular to each other and to the normal,
                // within 1e-6.
                frame &= near(dot(v.tangent, v.tangent), 1) && near(dot(v.bitangent, v.bitangent), 1) &&
                         near(dot(v.tangent, v.bitangent), 0) && near(dot(v.tangent, v.normal) / nLength, 0) &&
                         near(dot(v.bitangent, v.normal) / nLength, 0);
            }
            if (!frame) {
                const DefaultMeshVertex& v = mesh.vertexBuffer[0];
                missed.push_back(std::string(d.what) + ", normal (" + std::to_string(n.v[0]) + ", " +
                                 std::to_string(n.v[1]) + ", " + std::to_string(n.v[2]) + "): tangent (" +
                                 std::to_string(v.tangent[0]) + ", " + std::to_string(v.tangent[1]) + ", " +
                                 std::to_string(v.tangent[2]) + ")");
            }
        }
    }
    // 80 cases in all: 10 uv sets times 8 normals.
    EXPECT_TRUE(missed.empty()) << missed.size() << " of " << std::size(kDegenerateUvs) * std::size(normals)
                                << " cases, the first: " << (missed.empty() ? "" : missed.front());
    // Without normals the frame stands across +z.
    MeshBuilder b = uvTriangle(kDegenerateUvs[0].uvs);
    b.normals.clear();
    Mesh mesh;
    b.prepareMesh(mesh);
    EXPECT_EQ(mesh.vertexBuffer[0].tangent[0], 1.0f);
    EXPECT_EQ(mesh.vertexBuffer[0].bitangent[1], 1.0f);
}

TEST(MeshBuilderTest, GrowingAfterFinalisingRegeneratesTangents) {
    MeshBuilder b;
    b.setVertexPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    b.setNormals(MeshBuilder::Vec3Vec(3, MeshVector3(0, 0, -1)));
    b.setUVs({{0, 0}, {1, 0}, {0, 1}});
    Mesh mesh;
    b.prepareMesh(mesh);
    for (int i = 0; i < 3; ++i)
        b.addVertex(vertexAt(float(i), 0, 1));
    // The second preparation must rebuild tangents for all six vertices, not keep the three from
    // the first.
    b.prepareMesh(mesh);
    EXPECT_EQ(mesh.vertexBuffer.size(), 6u);
    EXPECT_EQ(b.tangents.size(), 6u);
}

TEST(MeshBuilderTest, MergeOffsetsIndicesByThePositionsBefore) {
    MeshBuilder a, other;
    for (int i = 0; i < 10; ++i)
        a.addVertex(vertexAt(float(i), 0, 0));
    for (int i = 0; i < 4; ++i)
        other.addVertex(vertexAt(0, float(i), 0));
    other.setConsolidatedIndices({0, 1, 2, 3});
    // other's four indices move up by a's ten positions.
    a.mergeIn(other);
    EXPECT_EQ(a.consolidatedIndices, (std::vector<uint32_t>{10, 11, 12, 13}));
    EXPECT_EQ(a.positions.size(), 14u);
}

TEST(MeshBuilderTest, TransformMovesPositionsAndKeepsNormalsPerpendicular) {
    MeshBuilder b;
    b.setVertexPositions({{1, 0, 0}});
    b.setNormals({{0, 1, 0}});
    Matrix4 m;
    m.scale(2, 4, 1);
    m[0][3] = 5;
    b.applyTransformation(m);
    // x: 1 × 2 + 5 = 7; the normal's y is divided by the y scale of 4.
    EXPECT_FLOAT_EQ(b.positions[0].v[0], 7);
    EXPECT_FLOAT_EQ(b.normals[0].v[1], 0.25f);  // inverse transpose, not renormalised
}
