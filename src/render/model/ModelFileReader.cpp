#include "render/model/ModelFileReader.h"

#include <cmath>
#include <cstring>

namespace {

ModelFileReader::Result fail(ModelFileReader::Result r, std::string* why, const char* text) {
    if (why)
        *why = text;
    return r;
}

class MemorySource : public ModelFileReader::Source {
public:
    MemorySource(const uint8_t* data_, size_t size_) : data(data_), length(size_) {}
    size_t size() const override { return length; }
    bool read(size_t offset, void* out, size_t n) override {
        if (n)
            std::memcpy(out, data + offset, n);
        return true;
    }

private:
    const uint8_t* data;
    size_t length;
};

class FileSource : public ModelFileReader::Source {
public:
    FileSource(FILE* file_, size_t size_) : file(file_), length(size_) {}
    size_t size() const override { return length; }
    bool read(size_t offset, void* out, size_t n) override {
        if (offset != position && std::fseek(file, long(offset), SEEK_SET) != 0)
            return false;
        const size_t got = n ? std::fread(out, 1, n, file) : 0;
        position = offset + got;
        return got == n;
    }

private:
    FILE* file;
    size_t length;
    size_t position = 0;
};

}  // namespace

ModelFileReader::Result ModelFileReader::parse(Source& source, std::vector<Mesh>& meshes, std::string* why) {
    const size_t size = source.size();
    ModelFileHeader header{};
    if (size < 4 || !source.read(0, &header, size < sizeof header ? size : sizeof header) ||
        header.magic != ModelFileHeader::correctMagic)
        return fail(BAD_MAGIC, why, "wrong magic");
    if (size < sizeof header)
        return fail(BAD_DATA, why, "shorter than the file header");

    size_t pos = sizeof header;
    for (uint32_t chunk = 0; chunk < header.numChunks; ++chunk) {
        if (size - pos < sizeof(MeshChunkHeader))
            return fail(BAD_DATA, why, "a chunk header is cut short");
        MeshChunkHeader h;
        if (!source.read(pos, &h, sizeof h))
            return fail(BAD_DATA, why, "a chunk header cannot be read");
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

        // Sized only now that the bytes are known to be there; filled by the read.
        Mesh mesh;
        mesh.prepareForRead(h);
        if (!source.read(pos, mesh.indexBuffer.data(), indexBytes))
            return fail(BAD_DATA, why, "indices cannot be read");
        pos += indexBytes;
        if (!source.read(pos, static_cast<void*>(mesh.vertexBuffer.data()), vertexBytes))
            return fail(BAD_DATA, why, "vertices cannot be read");
        pos += vertexBytes;
        for (uint32_t index : mesh.indexBuffer)
            if (index >= h.vertCount)
                return fail(BAD_DATA, why, "an index beyond the vertices");
        // A NaN or infinite value would poison every bound, normal and
        // lighting sum it reaches.
        for (const DefaultMeshVertex& v : mesh.vertexBuffer)
            for (float x : {v.position[0], v.position[1], v.position[2], v.normal[0], v.normal[1], v.normal[2],
                            v.tangent[0], v.tangent[1], v.tangent[2], v.bitangent[0], v.bitangent[1], v.bitangent[2],
                            v.texCoord0[0], v.texCoord0[1]})
                if (!std::isfinite(x))
                    return fail(BAD_DATA, why, "a vertex value that is not a finite number");
        meshes.push_back(std::move(mesh));
    }
    return OK;
}

ModelFileReader::Result ModelFileReader::parse(const uint8_t* data, size_t size, std::vector<Mesh>& meshes,
                                               std::string* why) {
    MemorySource source(data, data ? size : 0);
    return parse(source, meshes, why);
}

ModelFileReader::Result ModelFileReader::parse(FILE* file, size_t size, std::vector<Mesh>& meshes, std::string* why) {
    FileSource source(file, size);
    return parse(source, meshes, why);
}
