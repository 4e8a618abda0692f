/*
 * Keeps vertex descriptions by type and turns them into device layouts. addVertexElements expands
 * each element of a description into one attribute per vector, and layoutElements joins the mesh
 * type on stream 0 with the instance type on stream 1. getLayout makes a layout from that list
 * once per pair of types and caches it until releaseLayouts. primitiveOf maps a mesh's primitive
 * type to the device's.
 */
#include "render/device/VertexLayoutCache.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "platform/gl/GfxDevice.h"
#include "reflection/runtime/Enum.h"
#include "render/device/DeviceFailureSite.h"

#include <string>

namespace {

// An enumerator's name for a report; a value that no enumerator has (read
// from a damaged file, say) shows as its number, which says more than no name.
template <class Enum>
String enumeratorName(Enum value) {
    const String name = enumToString(value);
    // Compared with the text enumToString gives for a value that has no enumerator.
    if (name.view() != object_detail::invalidEnumValueText)
        return name;
    return String::copyFrom(std::to_string(static_cast<int64_t>(value)));
}

}  // namespace

void VertexLayoutCache::addDefaultVertexTypes() {
    VertexDescription mesh("DefaultMeshVertex"_s, MVT_DEFAULT, sizeof(DefaultMeshVertex));
    mesh.addElement(VertexElement(0, "position"_s, VES_POSITION, 3, 1));
    mesh.addElement(VertexElement(12, "normal"_s, VES_NORMAL, 3, 1));
    mesh.addElement(VertexElement(24, "tangent"_s, VES_TANGENT, 3, 1));
    mesh.addElement(VertexElement(36, "bitangent"_s, VES_BITANGENT, 3, 1));
    mesh.addElement(VertexElement(48, "texCoord0"_s, VES_OTHER, 2, 1));
    addVertexType(mesh);
    VertexDescription instance("DefaultInstanceVertex"_s, MVT_DEFAULT_INSTANCE, sizeof(DefaultInstanceVertex));
    // The model matrix is 3 vectors of 4 values (48 bytes), so the normal matrix begins at 48, and
    // its 3 vectors of 3 values end the record at 84 bytes.
    instance.addElement(VertexElement(0, "modelMatrix"_s, VES_OTHER, 4, 3));
    instance.addElement(VertexElement(48, "normalMatrix"_s, VES_OTHER, 3, 3));
    addVertexType(instance);
}

void VertexLayoutCache::addVertexType(const VertexDescription& desc) {
    descriptions.emplace(desc.vertexType, desc);
}

const VertexDescription& VertexLayoutCache::getVertexDescription(MeshVertexType vertexType) const {
    // Unknown types get this one empty description, so a caller iterates no elements instead of
    // meeting a missing entry.
    static const VertexDescription none;
    auto it = descriptions.find(vertexType);
    return it == descriptions.end() ? none : it->second;
}

void VertexLayoutCache::addVertexElements(MeshVertexType vertexType, int streamID, std::vector<gfx::Attrib>& elements,
                                          int& nextTexCoordID) const {
    // MVT_NONE adds nothing and leaves the texture coordinate counter as it is.
    if (vertexType == MVT_NONE)
        return;
    for (const VertexElement& e : getVertexDescription(vertexType).elements) {
        for (int i = 0; i < e.vectors; ++i) {
            // Vector i of an element starts i times values times 4 bytes on: the model matrix's
            // three rows of four lie at 0, 16 and 32 on stream 1. Position here is only a starting
            // value that the switch replaces.
            gfx::Attrib a{streamID, e.offset + size_t(i * e.values * 4), e.values, gfx::Semantic::Position, 0};
            switch (e.semantic) {
                case VES_POSITION:
                    a.semantic = gfx::Semantic::Position;
                    break;
                case VES_NORMAL:
                    a.semantic = gfx::Semantic::Normal;
                    break;
                case VES_TANGENT:
                    a.semantic = gfx::Semantic::Tangent;
                    break;
                case VES_BITANGENT:
                    a.semantic = gfx::Semantic::Bitangent;
                    break;
                case VES_OTHER:
                    a.semantic = gfx::Semantic::TexCoord;
                    a.index = nextTexCoordID++;
                    break;
                default:
                    KV_REPORT_AT(AM_CRITICAL_ASSERT, kDeviceFailureSite,
                                 formatText("Unknown VertexElementSemantic %s. "
                                            "GraphicsSystem2::addD3D9VertexElements probably needs to "
                                            "be updated.",
                                            enumeratorName(e.semantic))
                                     .toCString());
                    Assertions::endProcess();
            }
            elements.push_back(a);
        }
    }
}

std::vector<gfx::Attrib> VertexLayoutCache::layoutElements(MeshVertexType vertexType,
                                                           MeshVertexType instanceType) const {
    std::vector<gfx::Attrib> elements;
    int texCoord = 0;
    // Stream 1 continues the numbering of stream 0. DefaultMeshVertex with DefaultInstanceVertex
    // gives texCoord0 as TexCoord 0, the model matrix rows as 1 to 3 and the normal matrix rows as
    // 4 to 6, eleven attributes in all.
    addVertexElements(vertexType, 0, elements, texCoord);
    addVertexElements(instanceType, 1, elements, texCoord);
    return elements;
}

gfx::Layout* VertexLayoutCache::getLayout(gfx::Device* device, MeshVertexType vertexType, MeshVertexType instanceType) {
    const auto key = std::make_pair(vertexType, instanceType);
    auto it = layouts.find(key);
    if (it != layouts.end())
        return it->second;
    // A null device caches null for the pair, so later calls with a device also get null until
    // releaseLayouts empties the map.
    gfx::Layout* layout = device ? device->createLayout(layoutElements(vertexType, instanceType)) : nullptr;
    layouts[key] = layout;
    return layout;
}

void VertexLayoutCache::releaseLayouts(gfx::Device* device) {
    if (device)
        for (auto& [types, layout] : layouts)
            device->release(layout);
    // The map is emptied even without a device, so the next getLayout makes fresh layouts.
    layouts.clear();
}

gfx::Prim VertexLayoutCache::primitiveOf(const MeshChunkHeader& header) {
    switch (header.primType) {
        case MPT_TRIANGLES:
            return gfx::Prim::Triangles;
        case MPT_LINES:
            return gfx::Prim::Lines;
        case MPT_POINTS:
            return gfx::Prim::Points;
        default:
            // The value is cast to MeshPrimitiveType so enumeratorName can name it, or show its
            // number when no enumerator matches.
            KV_REPORT_AT(AM_CRITICAL_ASSERT, kDeviceFailureSite,
                         formatText("Unknown MeshPrimitiveType %s. GraphicsSystem2::getD3DPrimType "
                                    "probably needs to be updated.",
                                    enumeratorName(static_cast<MeshPrimitiveType>(header.primType)))
                             .toCString());
            Assertions::endProcess();
    }
}
