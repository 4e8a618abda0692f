#pragma once

#include "render/model/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the bytes of a model file. Nothing in the file is trusted: every
// count and byte total is checked against the bytes that are really there
// before anything is allocated or copied, and every index against its mesh's
// vertex count, so a broken file is refused, never read past its end.
class ModelFileReader {
public:
    enum Result {
        OK,
        BAD_MAGIC,        // the file does not start with the model magic
        BAD_CHUNK_MAGIC,  // a chunk does not start with the chunk magic
        BAD_DATA,         // cut short, totals that disagree with counts, bad kinds or indices
    };

    // Appends the file's meshes to `meshes` (the meshes before a failure
    // stay). `why` gets a short reason on failure.
    static Result parse(const uint8_t* data, size_t size, std::vector<Mesh>& meshes, std::string* why = nullptr);
};
