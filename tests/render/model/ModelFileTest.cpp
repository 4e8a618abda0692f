#include "render/model/MeshBuilder.h"
#include "render/model/ModelFile.h"
#include "render/model/ModelFileReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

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

Mesh triangleMesh() {
    Mesh mesh;
    mesh.setData({vertexAt(0, 0, 0), vertexAt(1, 0, 0, 1, 0), vertexAt(0, 1, 0, 0, 1)}, {0, 1, 2});
    return mesh;
}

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

void putWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace

TEST(ModelFileTest, SaveThenLoadGivesTheSameBytes) {
    ModelFile file;
    file.addMesh(triangleMesh());
    Mesh lines;
    lines.setData({vertexAt(0, 0, 0), vertexAt(1, 1, 1)}, {}, MPT_LINES);
    file.addMesh(lines);
    const String path = String::copyFrom(tempPath("kivra_roundtrip.KivraModel"));
    ASSERT_TRUE(file.save(path));

    ModelFile loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.getMeshCount(), 2);
    EXPECT_EQ(loaded.getMesh(0).indexBuffer, file.getMesh(0).indexBuffer);
    EXPECT_EQ(0, std::memcmp(loaded.getMesh(0).vertexBuffer.data(), file.getMesh(0).vertexBuffer.data(), 3 * 56));
    EXPECT_EQ(loaded.getMesh(1).primType, MPT_LINES);
    EXPECT_TRUE(loaded.getMesh(1).indexBuffer.empty());
    std::remove(path.toCString());
}

TEST(ModelFileTest, SaveToAnUnwritablePlaceFails) {
    ModelFile file;
    file.addMesh(triangleMesh());
    EXPECT_FALSE(file.save("/nonexistent-folder/x.KivraModel"_s));
}

TEST(ModelFileTest, ZeroChunksLoadAsNoMeshes) {
    std::vector<Mesh> meshes;
    const std::vector<uint8_t> bytes = fileBytes({});
    EXPECT_EQ(ModelFileReader::parse(bytes.data(), bytes.size(), meshes), ModelFileReader::OK);
    EXPECT_TRUE(meshes.empty());
}

// Every broken file is refused with the format's message, and nothing is read
// past the end of the bytes or trusted beyond them.
TEST(ModelFileTest, BrokenFilesAreRefused) {
    const std::vector<uint8_t> good = fileBytes({triangleMesh(), triangleMesh()});
    const size_t chunk = 8;  // first chunk header
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ModelFileReader::Result expected;
        const char* why = nullptr;  // the reason given, when the case pins it
    };
    std::vector<Case> cases;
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
        cases.push_back({what, fileBytes({mesh}), ModelFileReader::BAD_DATA, why});
    };
    with(
        "wrong magic", [](auto& b) { b[0] = 'X'; }, ModelFileReader::BAD_MAGIC);
    with(
        "empty", [](auto& b) { b.clear(); }, ModelFileReader::BAD_MAGIC);
    with(
        "header cut", [](auto& b) { b.resize(6); }, ModelFileReader::BAD_DATA);
    with(
        "wrong chunk magic", [&](auto& b) { b[chunk] = 'X'; }, ModelFileReader::BAD_CHUNK_MAGIC);
    with(
        "more chunks than stored", [](auto& b) { putWord(b, 4, 3); }, ModelFileReader::BAD_DATA);
    with(
        "second chunk's vertices cut", [](auto& b) { b.resize(b.size() - 10); }, ModelFileReader::BAD_DATA);
    with(
        "index total disagrees", [&](auto& b) { putWord(b, chunk + 24, 8); }, ModelFileReader::BAD_DATA);
    with(
        "vertex total disagrees", [&](auto& b) { putWord(b, chunk + 28, 56 * 2); }, ModelFileReader::BAD_DATA);
    with(
        "huge counts",
        [&](auto& b) {
            putWord(b, chunk + 12, 0x40000000u);
            putWord(b, chunk + 28, 0);  // the 32-bit total wraps
        },
        ModelFileReader::BAD_DATA);
    with(
        "index beyond the vertices", [&](auto& b) { putWord(b, chunk + 32 + 4, 3); }, ModelFileReader::BAD_DATA);
    with(
        "polygon primitives", [&](auto& b) { putWord(b, chunk + 4, MPT_POLYGONS); }, ModelFileReader::BAD_DATA);
    with(
        "unknown primitives", [&](auto& b) { putWord(b, chunk + 4, 77); }, ModelFileReader::BAD_DATA);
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
    with(
        "unknown vertices", [&](auto& b) { putWord(b, chunk + 8, 9); }, ModelFileReader::BAD_DATA,
        "unknown vertex type");
    with(
        "primitive count above the indices", [&](auto& b) { putWord(b, chunk + 16, 2); }, ModelFileReader::BAD_DATA,
        "a primitive count that disagrees with the indices");
    with(
        "no primitive counted", [&](auto& b) { putWord(b, chunk + 16, 0); }, ModelFileReader::BAD_DATA,
        "a primitive count that disagrees with the indices");
    with(
        "a byte after the last chunk", [](auto& b) { b.push_back(0); }, ModelFileReader::BAD_DATA,
        "bytes after the last chunk");
    with(
        "a third chunk after the counted two",
        [](auto& b) {
            const std::vector<uint8_t> more = fileBytes({triangleMesh()});
            b.insert(b.end(), more.begin() + sizeof(ModelFileHeader), more.end());
        },
        ModelFileReader::BAD_DATA, "bytes after the last chunk");
    single("two vertices as triangles", 2, {}, MPT_TRIANGLES, "indices or vertices that do not make whole primitives");
    single("four indices as triangles", 3, {0, 1, 2, 0}, MPT_TRIANGLES,
           "indices or vertices that do not make whole primitives");
    single("three vertices as lines", 3, {}, MPT_LINES, "indices or vertices that do not make whole primitives");
    single("no vertices", 0, {}, MPT_TRIANGLES, "a mesh without vertices");
    single("no vertices, as points", 0, {}, MPT_POINTS, "a mesh without vertices");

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

// Every kind of primitive the renderer draws, with and without indices, in
// whole primitives, loads.
TEST(ModelFileTest, WholePrimitivesOfEveryKindLoad) {
    struct Case {
        MeshPrimitiveType type;
        size_t vertices;
        Mesh::IndexBufferType indices;
    };
    for (const Case& c :
         {Case{MPT_TRIANGLES, 6, {}}, Case{MPT_TRIANGLES, 2, {0, 1, 1, 1, 0, 0}}, Case{MPT_LINES, 4, {}},
          Case{MPT_LINES, 3, {0, 1, 1, 2}}, Case{MPT_POINTS, 5, {}}, Case{MPT_POINTS, 1, {0, 0, 0}}}) {
        Mesh mesh;
        mesh.setData(Mesh::VertexBufferType(c.vertices, vertexAt(0, 0, 0)), c.indices, c.type);
        const std::vector<uint8_t> bytes = fileBytes({mesh});
        std::vector<Mesh> meshes;
        std::string why;
        EXPECT_EQ(ModelFileReader::parse(bytes.data(), bytes.size(), meshes, &why), ModelFileReader::OK)
            << c.type << " " << c.vertices << " " << c.indices.size() << ": " << why;
    }
}

TEST(ModelFileTest, ALargeModelIsCheckedToItsLastValue) {
    // More vertices and indices than one read takes at a time (112 KB), with
    // counts that leave partial slices and partial blocks at the end.
    Mesh mesh;
    for (uint32_t i = 0; i < 4637; ++i)
        mesh.vertexBuffer.push_back(vertexAt(float(i), 1, 2, 0.5f, 0.25f));
    for (uint32_t i = 0; i < 3 * 21173; ++i)
        mesh.indexBuffer.push_back((i * 7) % 4637);
    const std::vector<uint8_t> good = fileBytes({mesh});
    const size_t indices = 8 + 32, vertices = indices + mesh.indexBuffer.size() * 4;
    const size_t lastIndex = vertices - 4, lastFloat = good.size() - 4;

    const std::string path = tempPath("kivra_large.KivraModel");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    }
    ModelFile file;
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
    std::vector<Case> cases = {Case{"index beyond, first slice", indices + 4 * 5, 4637},
                               Case{"index beyond, second slice", indices + 4 * 30001, 0xFFFFFFFFu},
                               Case{"last index beyond", lastIndex, 4637},
                               Case{"NaN in a middle vertex", vertices + 56 * 2600 + 8, 0x7FC00001u},
                               Case{"negative infinity in the last float", lastFloat, 0xFF800000u}};
    // Each of sixteen neighbouring places: the checks take many values a step.
    for (size_t k = 0; k < 16; ++k) {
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
    const std::vector<uint8_t> bytes = fileBytes({mesh, triangleMesh()});
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        close(ends[1]);
    });
    FILE* in = fdopen(ends[0], "rb");
    std::vector<Mesh> fromPipe;
    const ModelFileReader::Result r = ModelFileReader::parse(in, bytes.size(), fromPipe);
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
        out << "nope-not-a-model";
    }
    testing::internal::CaptureStderr();
    ModelFile file;
    EXPECT_FALSE(file.load(String::copyFrom(path)));
    EXPECT_FALSE(file.load("/nonexistent/x.KivraModel"_s));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid magic in file " + path + "!\n"), std::string::npos) << err;
    EXPECT_NE(err.find("error opening file /nonexistent/x.KivraModel!\n"), std::string::npos) << err;
    std::remove(path.c_str());
}

TEST(ModelFileTest, PrimitiveCounts) {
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
    b.addPolygons({4}, {0, 1, 2, 3});
    b.normalIndices = {0, 0, 0, 0};
    b.uvIndices = {0, 0, 0, 0};
    Mesh mesh;
    b.prepareMesh(mesh);
    EXPECT_EQ(mesh.primType, MPT_TRIANGLES);
    EXPECT_EQ(mesh.indexBuffer, (Mesh::IndexBufferType{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.vertexBuffer.size(), 4u);
}

TEST(MeshBuilderTest, TangentsAreTheMeanOfTheTrianglesAndZeroWithoutUvChange) {
    MeshBuilder b;
    // Two triangles sharing vertex 0: one with u along x, one with u along y.
    b.setVertexPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {5, 5, 5}, {6, 5, 5}, {5, 6, 5}});
    b.setNormals(MeshBuilder::Vec3Vec(7, MeshVector3(0, 0, -1)));
    b.setUVs({{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}});
    b.setConsolidatedIndices({0, 1, 2, 0, 3, 1, 4, 5, 6});
    Mesh mesh;
    b.prepareMesh(mesh);
    // Vertex 0: triangle 1 gives s = (1,0,0), triangle 2 (uv (0,0),(1,0),(1,0) is degenerate: d = 0) gives 0.
    EXPECT_FLOAT_EQ(mesh.vertexBuffer[0].tangent[0], 0.5f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(mesh.vertexBuffer[4].tangent[k], 0.0f);
        EXPECT_EQ(mesh.vertexBuffer[4].bitangent[k], 0.0f);
    }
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
    EXPECT_FLOAT_EQ(b.positions[0].v[0], 7);
    EXPECT_FLOAT_EQ(b.normals[0].v[1], 0.25f);  // inverse transpose, not renormalised
}
