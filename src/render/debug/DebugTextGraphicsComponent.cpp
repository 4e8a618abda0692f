/*
 * Collects debug text as glyph vertices. onLoadComplete gets a mesh and starts loading the font.
 * addText lays out each text with that font, turns and moves its glyphs on the CPU, and appends
 * them. batchGetParams copies every collected glyph into the scratch block, fills the mesh from
 * it, and binds the font's texture with an identity model matrix. clear empties the list between
 * frames.
 */
#include "render/debug/DebugTextGraphicsComponent.h"

#include "core/base/Assertions.h"
#include "core/base/ReportSite.h"
#include "core/io/AssetSystem.h"
#include "core/math/Matrix4.h"
#include "core/system/SystemSystem.h"
#include "render/device/TextureAsset.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/text/FontAssetLoader.h"
#include "render/text/TextLength.h"

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kTextMeshNotMade{"DebugGraphics2", 311};

}  // namespace

DebugTextGraphicsComponent::DebugTextGraphicsComponent() = default;

DebugTextGraphicsComponent::~DebugTextGraphicsComponent() = default;

void DebugTextGraphicsComponent::onLoadComplete() {
    GraphicsComponent2::onLoadComplete();
    mesh = requestDynamicMesh();
    // Without an asset system the font handle stays empty, and every addText is dropped.
    if (AssetSystem* assets = getSystemDeref<AssetSystem>())
        font = checked_handle_cast<FontAsset>(
            assets->startLoad(ReflectorPtr(FontAssetLoader::staticType), "smartestfont"_s, ReflectorPtr(), 0));
}

void DebugTextGraphicsComponent::addText(const String& text, float lineHeight, const Vec4& center,
                                         const Quaternion& orientation) {
    FontAsset* f = font.lookup().get();
    // Until the font resolves, texts are dropped without a report.
    if (!f)
        return;
    // The collector hands the same texts again every frame: a long one is
    // reported the first time only.
    String kept = text;
    // cutLongText shortens kept in place; the last argument decides whether it warns. Once the
    // flag is set it stays set for the drawer's life.
    if (render_detail::cutLongText(kept, "Debug text drawer", *this, !longTextReported))
        longTextReported = true;
    f->layoutInto(
        kept,
        FontAsset::TextParameters(lineHeight, 1.0f,
                                  FontAsset::ALIGN_CENTER | FontAsset::ANCHOR_H_CENTER | FontAsset::ANCHOR_V_CENTER),
        scratch);

    // M = T * R: each glyph corner is turned first, then moved to `center`.
    const float r = orientation.r, i = orientation.i, j = orientation.j, k = orientation.k;
    // The rotation matrix of the quaternion, with r as its real part, assuming unit length; for
    // example r = 1 and i = j = k = 0 gives the identity.
    Matrix4 m(1 - 2 * (j * j + k * k), 2 * (i * j - r * k), 2 * (i * k + r * j),  //
              2 * (i * j + r * k), 1 - 2 * (i * i + k * k), 2 * (j * k - r * i),  //
              2 * (i * k - r * j), 2 * (j * k + r * i), 1 - 2 * (i * i + j * j));
    // The translation sits in column 3, so a glyph point with w 1 becomes R·g + center.
    m[0][3] = center.x;
    m[1][3] = center.y;
    m[2][3] = center.z;

    // Reserving once avoids repeated growth while the glyphs are appended.
    vertices.reserve(vertices.size() + scratch.vertices.size());
    for (const FontAsset::GlyphVertex& g : scratch.vertices) {
        const Vec4 p = m * Vec4(g.x, g.y, g.z, 1.0f);
        vertices.push_back(FontAsset::GlyphVertex{p.x, p.y, p.z, g.u, g.v});
    }
}

void DebugTextGraphicsComponent::clear() {
    vertices.clear();
}

GraphicsSystem2::BatchRenderParams DebugTextGraphicsComponent::batchGetParams() {
    GraphicsSystem2::BatchRenderParams bp;
    FontAsset* f = font.lookup().get();
    if (MeshAsset* m = mesh.lookup().get()) {
        // Overwrites the last layout's vertices with every glyph collected this frame; addText
        // lays out again before each use, so nothing is lost.
        scratch.vertices = vertices;
        const ErrorCode code = scratch.populateMesh(unchecked_handle_cast<MeshAsset>(mesh));
        // A failure from populateMesh takes precedence over the mesh's own status.
        const ErrorCode status = code.succeeded() ? m->getStatus() : code;
        if (!status.succeeded()) {
            KV_REPORT_AT(AM_CRITICAL_ASSERT, kTextMeshNotMade, status.getLongErrorString().toCString());
            Assertions::endProcess();
        }
    }
    bp.mesh = unchecked_handle_cast<MeshAsset>(mesh);
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyTexturedQuads"_s));
    // Without a font, an empty texture handle is bound.
    bp.shaderConstants.emplace("diffuseMap_texture"_s, f ? f->getTexture() : Handle<TextureAsset>());
    // Identity, because every glyph was already moved to its final place in addText.
    bp.shaderConstants.emplace("modelToWorld"_s, Matrix4());
    return bp;
}
