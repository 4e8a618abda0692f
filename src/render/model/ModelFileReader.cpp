#include "render/model/ModelFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// The reasons of a refusal that a writer can cause, shared with refusal().
const char* const kUnknownPrimitive = "unknown primitive type";
const char* const kUnknownVertex = "unknown vertex type";
const char* const kIndexBeyond = "an index beyond the vertices";
const char* const kNotFinite = "a vertex value that is not a finite number";

// Why a mesh of these kinds is refused, or null. Polygons are triangulated
// before they are stored; a primitive the drawing side does not know is as
// broken as a wrong total. Every vertex is read as the 56-byte default
// vertex: another kind would be drawn as garbage.
template <class Primitive, class Vertex>
const char* kindRefusal(Primitive primType, Vertex vertexType) {
    if (primType != MPT_TRIANGLES && primType != MPT_LINES && primType != MPT_POINTS)
        return kUnknownPrimitive;
    if (vertexType != MVT_DEFAULT)
        return kUnknownVertex;
    return nullptr;
}

ModelFileReader::Result fail(ModelFileReader::Result r, std::string* why, const char* text) {
    if (why)
        *why = text;
    return r;
}

// The arrays are read in slices small enough to stay in the processor's
// cache, and each slice is checked right after its read: the checks then cost
// next to nothing beside the copy, where a pass of their own over a large
// model would fetch every byte from memory once more. 112 KB: whole 56-byte
// vertices, whole indices and whole 4 KB pages (so that a file is read a
// whole number of pages at a time), and few enough reads that their calls
// cost little beside the copying.
constexpr size_t kSliceBytes = 4 * 7 * 4096;
static_assert(kSliceBytes % sizeof(DefaultMeshVertex) == 0 && kSliceBytes % sizeof(uint32_t) == 0,
              "slices hold whole elements");
// Four lanes of 32 bits; the checks take 16 values a step in four such
// accumulators, so that they run as vector code at any optimisation level
// and no step waits on the one before. The attribute makes the type (the
// lane-wise operators below need it), so it is not a hint that the compiler
// may ignore and stays here rather than in core/base/Hints.h.
typedef uint32_t Lanes __attribute__((vector_size(16)));
constexpr size_t kLaneValues = 4;
constexpr size_t kStep = 4 * kLaneValues;

Lanes loadLanes(const unsigned char* at) {
    Lanes v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool anyLane(Lanes v) {
    return (v[0] | v[1] | v[2] | v[3]) != 0;
}

// Any index at or beyond `limit`.
bool anyIndexFrom(const uint32_t* indices, size_t count, uint32_t limit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(indices);
    const Lanes bound = {limit, limit, limit, limit};
    Lanes a = {}, b = {}, c = {}, d = {};
    size_t i = 0;
    for (; i + kStep <= count; i += kStep) {
        const unsigned char* at = bytes + i * sizeof(uint32_t);
        a |= Lanes(loadLanes(at) >= bound);
        b |= Lanes(loadLanes(at + 16) >= bound);
        c |= Lanes(loadLanes(at + 32) >= bound);
        d |= Lanes(loadLanes(at + 48) >= bound);
    }
    bool beyond = anyLane(a | b | c | d);
    for (; i < count; ++i)
        beyond |= indices[i] >= limit;
    return beyond;
}

// Every float of the vertices finite: a float whose exponent bits are all
// set is an infinity or a NaN.
bool allFinite(const DefaultMeshVertex* vertices, size_t count) {
    static_assert(sizeof(DefaultMeshVertex) % sizeof(uint32_t) == 0, "vertices are whole floats");
    const size_t words = count * (sizeof(DefaultMeshVertex) / sizeof(uint32_t));
    const auto* bytes = reinterpret_cast<const unsigned char*>(vertices);
    const Lanes exponent = {0x7f800000u, 0x7f800000u, 0x7f800000u, 0x7f800000u};
    Lanes a = {}, b = {}, c = {}, d = {};
    size_t i = 0;
    for (; i + kStep <= words; i += kStep) {
        const unsigned char* at = bytes + i * sizeof(uint32_t);
        a |= Lanes((loadLanes(at) & exponent) == exponent);
        b |= Lanes((loadLanes(at + 16) & exponent) == exponent);
        c |= Lanes((loadLanes(at + 32) & exponent) == exponent);
        d |= Lanes((loadLanes(at + 48) & exponent) == exponent);
    }
    bool nonFinite = anyLane(a | b | c | d);
    for (; i < words; ++i) {
        uint32_t bits;
        std::memcpy(&bits, bytes + i * sizeof bits, sizeof bits);
        nonFinite |= (bits & 0x7f800000u) == 0x7f800000u;
    }
    return !nonFinite;
}

// Reads `count` elements at `offset` slice by slice, handing each slice to
// `check`; false when a read fails or a check refuses.
template <class T, class Check>
bool readChecked(ModelFileReader::Source& source, size_t offset, T* out, size_t count, Check&& check, bool& refused) {
    const size_t slice = std::max<size_t>(1, kSliceBytes / sizeof(T));
    for (size_t first = 0; first < count; first += slice) {
        const size_t n = std::min(slice, count - first);
        if (!source.read(offset + first * sizeof(T), static_cast<void*>(out + first), n * sizeof(T)))
            return false;
        if (!check(out + first, n)) {
            refused = true;
            return false;
        }
    }
    return true;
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
    FileSource(FILE* file_, size_t size_) : file(file_), fd(fileno(file_)), length(size_) {}
    size_t size() const override { return length; }
    bool read(size_t offset, void* out, size_t n) override {
        if (fd < 0)
            return readThroughStream(offset, out, n);
        // Read at the offset into a small buffer that stays resident, then
        // copied into the caller's array. A large read straight into freshly
        // allocated pages makes the kernel fault every page in on its side,
        // and under a virtual machine's shadow page tables the first touch
        // from the program then costs a second fault per page; bounced, each
        // fresh page is faulted once, by the copy, and the caller's check
        // finds the slice in the cache. A stream that cannot be read at an
        // offset (a pipe) is read through the stream instead.
        auto* to = static_cast<unsigned char*>(out);
        unsigned char* room = bounceRoom();
        while (n > 0) {
            const ssize_t got = ::pread(fd, room, std::min(n, kBounceBytes), static_cast<off_t>(offset));
            if (got > 0) {
                std::memcpy(to, room, size_t(got));
                to += got;
                offset += size_t(got);
                n -= size_t(got);
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else if (got < 0 && errno == ESPIPE && to == out) {
                fd = -1;
                return readThroughStream(offset, out, n);
            } else {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr size_t kBounceBytes = kSliceBytes;
    // One per loading thread, made on its first model.
    static unsigned char* bounceRoom() {
        thread_local std::unique_ptr<unsigned char[]> room(new unsigned char[kBounceBytes]);
        return room.get();
    }
    bool readThroughStream(size_t offset, void* out, size_t n) {
        if (offset != position && std::fseek(file, long(offset), SEEK_SET) != 0)
            return false;
        const size_t got = std::fread(out, 1, n, file);
        position = offset + got;
        return got == n;
    }

    FILE* file;
    int fd;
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
        if (const char* kind = kindRefusal(h.primType, h.vertexType))
            return fail(BAD_DATA, why, kind);
        const uint64_t indexBytes = uint64_t(h.indexCount) * 4u;
        const uint64_t vertexBytes = uint64_t(h.vertCount) * sizeof(DefaultMeshVertex);
        if (h.totalIndexSize != indexBytes || h.totalVertexSize != vertexBytes)
            return fail(BAD_DATA, why, "byte totals disagree with the counts");
        // The stored primitive count is left alone: the draw counts whole
        // primitives from the indices (or vertices) it really has, so a
        // mesh without vertices or with a part of a primitive at its end is
        // drawn as far as it goes, and a wrong stored count cannot make it
        // read past them.
        if (indexBytes + vertexBytes > size - pos)
            return fail(BAD_DATA, why, "chunk data cut short");

        // Sized only now that the bytes are known to be there; filled by the read.
        Mesh mesh;
        mesh.prepareForRead(h);
        bool refused = false;
        const uint32_t vertexCount = h.vertCount;
        if (!readChecked(
                source, pos, mesh.indexBuffer.data(), mesh.indexBuffer.size(),
                [vertexCount](const uint32_t* p, size_t n) { return !anyIndexFrom(p, n, vertexCount); }, refused))
            return fail(BAD_DATA, why, refused ? kIndexBeyond : "indices cannot be read");
        pos += indexBytes;
        // A NaN or infinite value would poison every bound, normal and
        // lighting sum it reaches.
        if (!readChecked(source, pos, mesh.vertexBuffer.data(), mesh.vertexBuffer.size(), allFinite, refused))
            return fail(BAD_DATA, why, refused ? kNotFinite : "vertices cannot be read");
        pos += vertexBytes;
        meshes.push_back(std::move(mesh));
    }
    // Bytes beyond the chunks the header counts are a file cut together
    // wrongly or a count that is too small.
    if (pos != size)
        return fail(BAD_DATA, why, "bytes after the last chunk");
    return OK;
}

const char* ModelFileReader::refusal(const Mesh& mesh) {
    if (const char* kind = kindRefusal(mesh.primType, mesh.vertexType))
        return kind;
    if (anyIndexFrom(mesh.indexBuffer.data(), mesh.indexBuffer.size(), uint32_t(mesh.vertexBuffer.size())))
        return kIndexBeyond;
    if (!allFinite(mesh.vertexBuffer.data(), mesh.vertexBuffer.size()))
        return kNotFinite;
    return nullptr;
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
