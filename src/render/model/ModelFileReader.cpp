#include "render/model/ModelFileReader.h"

#include <cstring>

namespace {

ModelFileReader::Result fail(ModelFileReader::Result r, std::string* why, const char* text) {
    if (why)
        *why = text;
    return r;
}

}  // namespace

ModelFileReader::Result ModelFileReader::parse(const uint8_t* data, size_t size, std::vector<Mesh>& meshes,
                                               std::string* why) {
    ModelFileHeader header{};
    std::memcpy(&header, data, size < sizeof header ? size : sizeof header);
    if (size < 4 || header.magic != ModelFileHeader::correctMagic)
        return fail(BAD_MAGIC, why, "wrong magic");
    if (size < sizeof header)
        return fail(BAD_DATA, why, "shorter than the file header");

    size_t pos = sizeof header;
    for (uint32_t chunk = 0; chunk < header.numChunks; ++chunk) {
        if (size - pos < sizeof(MeshChunkHeader))
            return fail(BAD_DATA, why, "a chunk header is cut short");
        MeshChunkHeader h;
        std::memcpy(&h, data + pos, sizeof h);
        pos += sizeof h;
        if (h.magic != MeshChunkHeader::correctMagic)
            return fail(BAD_CHUNK_MAGIC, why, "wrong chunk magic");
        // Polygons are triangulated before they are stored; a kind the
        // drawing side does not know is as broken as a wrong total.
        if (h.primType != MPT_TRIANGLES && h.primType != MPT_LINES && h.primType != MPT_POINTS)
            return fail(BAD_DATA, why, "unknown primitive type");
        const uint64_t indexBytes = uint64_t(h.indexCount) * 4u;
        const uint64_t vertexBytes = uint64_t(h.vertCount) * sizeof(DefaultMeshVertex);
        if (h.totalIndexSize != indexBytes || h.totalVertexSize != vertexBytes)
            return fail(BAD_DATA, why, "byte totals disagree with the counts");
        if (indexBytes + vertexBytes > size - pos)
            return fail(BAD_DATA, why, "chunk data cut short");

        Mesh mesh;
        mesh.prepareForRead(h);
        if (indexBytes)
            std::memcpy(mesh.indexBuffer.data(), data + pos, indexBytes);
        pos += indexBytes;
        if (vertexBytes)
            std::memcpy(static_cast<void*>(mesh.vertexBuffer.data()), data + pos, vertexBytes);
        pos += vertexBytes;
        for (uint32_t index : mesh.indexBuffer)
            if (index >= h.vertCount)
                return fail(BAD_DATA, why, "an index beyond the vertices");
        meshes.push_back(std::move(mesh));
    }
    return OK;
}
