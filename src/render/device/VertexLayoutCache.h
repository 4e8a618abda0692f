#pragma once

#include "platform/gl/GfxTypes.h"
#include "render/model/MeshFormat.h"
#include "render/model/VertexDescription.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gfx {
class Device;
}

// The vertex types the renderer knows (their descriptions by
// MeshVertexType) and the device layouts made from them, one per pair of a
// mesh's vertex type (stream 0) and an instance type (stream 1), made on
// first use and kept until the device goes.
class VertexLayoutCache {
public:
    typedef std::unordered_map<int32_t, VertexDescription> VertexDescriptionMap;
    typedef std::map<std::pair<MeshVertexType, MeshVertexType>, gfx::Layout*> LayoutMap;

    // DefaultMeshVertex (MVT_DEFAULT) and DefaultInstanceVertex
    // (MVT_DEFAULT_INSTANCE).
    void addDefaultVertexTypes();
    // A type already known keeps its first description.
    void addVertexType(const VertexDescription& desc);
    // An empty description for a type that is not known.
    const VertexDescription& getVertexDescription(MeshVertexType vertexType) const;
    // The attributes of one vertex type on one stream; texture coordinates
    // are numbered on from nextTexCoordID. An element of a semantic the
    // device has no attribute for ends the process.
    void addVertexElements(MeshVertexType vertexType, int streamID, std::vector<gfx::Attrib>& elements,
                           int& nextTexCoordID) const;
    // The attributes of both streams, texture coordinates numbered on across
    // both.
    std::vector<gfx::Attrib> layoutElements(MeshVertexType vertexType, MeshVertexType instanceType) const;
    // The cached layout of the pair, made with `device` on first use (null
    // without a device, and cached as such).
    gfx::Layout* getLayout(gfx::Device* device, MeshVertexType vertexType, MeshVertexType instanceType);
    // Releases every layout (the descriptions stay).
    void releaseLayouts(gfx::Device* device);

    // The device primitive of a mesh's primitive type; a type the device
    // cannot draw ends the process.
    static gfx::Prim primitiveOf(const MeshChunkHeader& header);

private:
    VertexDescriptionMap descriptions;
    LayoutMap layouts;
};
