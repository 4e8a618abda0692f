#pragma once

#include "render/model/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads a model file. Nothing in the file is trusted: every count and byte
// total is checked against the bytes that are really there before anything
// is allocated or copied, and every index against its mesh's vertex count, so
// a broken file is refused, never read past its end. A kind of vertex or
// primitive that the renderer cannot draw is refused too. A mesh without
// vertices or whose indices (or vertices) end in a part of a primitive loads:
// it is drawn as the whole primitives it holds (Mesh::calculatePrimCount), and
// the primitive count stored in the file is not used.
class ModelFileReader {
public:
    enum Result : int32_t {
        OK,
        BAD_MAGIC,        // the file does not start with the model magic
        BAD_CHUNK_MAGIC,  // a chunk does not start with the chunk magic
        BAD_DATA,         // cut short or too long, totals that disagree, bad kinds, indices or values
    };

    // Where the bytes come from: a length and reads at increasing offsets.
    class Source {
    public:
        virtual ~Source() = default;
        virtual size_t size() const = 0;
        // Copies n bytes at offset (inside size()) to out; false on failure.
        virtual bool read(size_t offset, void* out, size_t n) = 0;
    };

    // Appends the meshes to `meshes` (the meshes before a failure stay).
    // `why` gets a short reason on failure.
    static Result parse(Source& source, std::vector<Mesh>& meshes, std::string* why = nullptr);
    // From bytes in memory.
    static Result parse(const uint8_t* data, size_t size, std::vector<Mesh>& meshes, std::string* why = nullptr);
    // From an open file of `size` bytes, read straight into the mesh arrays.
    static Result parse(FILE* file, size_t size, std::vector<Mesh>& meshes, std::string* why = nullptr);

    // Why a file holding this mesh would be refused, in the reasons parse
    // gives (a kind it does not draw, an index beyond the vertices, a value
    // that is not a finite number), or null when it would load back.
    static const char* refusal(const Mesh& mesh);
};
