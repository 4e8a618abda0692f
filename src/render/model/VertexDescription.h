#pragma once

#include "core/base/String.h"
#include "render/model/MeshFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum VertexElementSemantic : int32_t {
    VES_POSITION = 0,
    VES_NORMAL = 1,
    VES_TANGENT = 2,
    VES_BITANGENT = 3,
    VES_OTHER = 4,  // a texture coordinate, numbered on across both streams
};

// One named field of a vertex: `vectors` consecutive vectors of `values`
// floats (1 to 4) at `offset` bytes.
struct VertexElement {
    VertexElement(size_t offset_, String elementName_, VertexElementSemantic semantic_, int values_, int vectors_)
        : offset(offset_), elementName(elementName_), semantic(semantic_), values(values_), vectors(vectors_) {}
    size_t offset;
    String elementName;
    VertexElementSemantic semantic;
    int values;
    int vectors;
};

// One vertex type: its name, kind, size and fields in order.
struct VertexDescription {
    VertexDescription() : vertexType(MVT_NONE), vertexSize(0) {}
    VertexDescription(String vertexTypeName_, MeshVertexType vertexType_, size_t vertexSize_)
        : vertexTypeName(vertexTypeName_), vertexType(vertexType_), vertexSize(vertexSize_) {}
    void addElement(const VertexElement& element) { elements.push_back(element); }

    String vertexTypeName;
    MeshVertexType vertexType;
    size_t vertexSize;
    std::vector<VertexElement> elements;
};
