// Model files: any bytes are read or refused, never read past.
#include "render/model/ModelFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Mesh> meshes;
    std::string why;
    if (ModelFileReader::parse(data, size, meshes, &why) == ModelFileReader::OK) {
        // What was accepted is whole: every index names a vertex.
        for (const Mesh& mesh : meshes)
            for (uint32_t index : mesh.indexBuffer)
                if (index >= mesh.vertexBuffer.size())
                    __builtin_trap();
    }
    return 0;
}
