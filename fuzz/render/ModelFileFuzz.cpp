// Model files: any bytes are read or refused, never read past.
#include "render/model/ModelFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Mesh> meshes;
    std::string why;
    if (ModelFileReader::parse(data, size, meshes, &why) == ModelFileReader::OK) {
        for (const Mesh& mesh : meshes) {
            // What was accepted is whole: every index names a vertex.
            for (uint32_t index : mesh.indexBuffer)
                if (index >= mesh.vertexBuffer.size())
                    __builtin_trap();
            // The primitives that the draw takes lie within the indices (or
            // the vertices, without indices), whatever the file stored.
            const int primitives = mesh.calculatePrimCount();
            const size_t corners = mesh.primType == MPT_TRIANGLES ? 3 : mesh.primType == MPT_LINES ? 2 : 1;
            const size_t drawn = mesh.indexBuffer.empty() ? mesh.vertexBuffer.size() : mesh.indexBuffer.size();
            if (primitives < 0 || size_t(primitives) * corners > drawn)
                __builtin_trap();
        }
    }
    return 0;
}
