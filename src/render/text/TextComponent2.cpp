/*
 * Keeps a text, a font and a dynamic mesh for each component, and turns them into one render
 * batch. The load step asks the asset system for the font by name and requests a mesh. Each batch
 * request lays the text out again only when it differs from the last text laid out. It then writes
 * the quads into the mesh and drops them from the block. A font that did not come is logged once
 * per load, and the component then draws nothing; a failed mesh fill or a missing transform ends
 * the process. The flags word packs alignment and both anchors into separate bit fields.
 */
#include "render/text/TextComponent2.h"

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/base/ReportSite.h"
#include "core/io/AssetSystem.h"
#include "core/level/TransformComponent.h"
#include "core/system/SystemSystem.h"
#include "render/device/TextureAsset.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/text/FontAssetLoader.h"
#include "render/text/TextLength.h"

namespace {

// Where this file's reports say they come from: fixed sites that logs and
// tests know, whatever line the code stands on.
constexpr ReportSite kMeshNotMade{"TextComponent2", 41};
constexpr ReportSite kTextNoTransform{"TextComponent2", 45};

}  // namespace

TextComponent2::TextComponent2() : params(1.0f, 10000.0f, 0) {}

TextComponent2::~TextComponent2() = default;

void TextComponent2::setHorizontalAlignment(TextAlign val) {
    // Clears the alignment field and ORs the new value in. Masking after the shift keeps an
    // out-of-range value from spilling into the anchor bits. For example, T_RIGHT (2) shifted by
    // ALIGN_SHIFT lands only inside ALIGN_MASK.
    params.flags = (params.flags & ~unsigned(FontAsset::ALIGN_MASK)) |
                   ((unsigned(val) << FontAsset::ALIGN_SHIFT) & FontAsset::ALIGN_MASK);
}

void TextComponent2::onSetHorizontalAnchorPoint(HorizontalAnchor val) {
    // The same read-modify-write as the alignment, on the horizontal anchor field; like every
    // flag, it takes effect at the next layout.
    params.flags = (params.flags & ~unsigned(FontAsset::ANCHOR_H_MASK)) |
                   ((unsigned(val) << FontAsset::ANCHOR_H_SHIFT) & FontAsset::ANCHOR_H_MASK);
}

void TextComponent2::onSetVerticalAnchorPoint(VerticalAnchor val) {
    // The same read-modify-write on the vertical anchor field.
    params.flags = (params.flags & ~unsigned(FontAsset::ANCHOR_V_MASK)) |
                   ((unsigned(val) << FontAsset::ANCHOR_V_SHIFT) & FontAsset::ANCHOR_V_MASK);
}

void TextComponent2::setText(String val) {
    render_detail::cutLongText(val, "Text component", *this);
    text = val;
}

void TextComponent2::onLoadComplete() {
    GraphicsComponent2::onLoadComplete();
    // Set before fontOrReport so that a font that did not arrive is reported now; clearing the
    // reported flag lets each load report once again.
    fontRequested = true;
    fontMissingReported = false;
    // Without an asset system, the font handle keeps what it held, and the check below reports it
    // if it is empty.
    if (AssetSystem* assets = getSystemDeref<AssetSystem>())
        font = checked_handle_cast<FontAsset>(
            assets->startLoad(ReflectorPtr(FontAssetLoader::staticType), fontName, ReflectorPtr(), 0));
    fontOrReport();
    // Each component asks for a mesh of its own, because the quads of its text are written into
    // it.
    mesh = requestDynamicMesh();
}

FontAsset* TextComponent2::fontOrReport() {
    FontAsset* f = font.lookup().get();
    // Before the load step there is no font yet, and nothing is missing.
    if (!f && fontRequested && !fontMissingReported) {
        fontMissingReported = true;
        KV_LOG(Logger_::I_ERROR,
               formatText("Text component %s: font \"%s\" is missing; its text is not drawn.", toString(), fontName));
    }
    return f;
}

int TextComponent2::objectGetInstanceCount() {
    if (text.empty())
        return 0;
    // A component with a text but no font counts as zero instances; the first such count logs the
    // missing font.
    return fontOrReport() ? 1 : 0;
}

float TextComponent2::getWidth() const {
    // Layout units times the base's transform scale: a block 3 units wide under scale 2 reports 6.
    return textBlock.width * FlatGraphicsComponent::getWidth();
}

float TextComponent2::getHeight() const {
    return textBlock.height * FlatGraphicsComponent::getHeight();
}

GraphicsSystem2::BatchRenderParams TextComponent2::batchGetParams() {
    FontAsset* f = fontOrReport();
    if (!f)
        return GraphicsSystem2::BatchRenderParams();  // no shader set: nothing drawn
    // Only a change of the text triggers layout, so changes to line height, maximum width, anchors
    // or alignment wait for the next text change.
    if (text != lastTextInBlock) {
        lastTextInBlock = text;
        f->layoutInto(text, params, textBlock);
        const ErrorCode code = textBlock.populateMesh(unchecked_handle_cast<MeshAsset>(mesh));
        // The mesh holds the quads now; the block keeps only its size.
        std::vector<FontAsset::GlyphVertex>().swap(textBlock.vertices);
        if (!code.succeeded()) {
            KV_REPORT_AT(AM_CRITICAL_ASSERT, kMeshNotMade, code.getLongErrorString().toCString());
            Assertions::endProcess();
        }
    }
    TransformComponent* t = transform();
    if (!t) {
        KV_REPORT_AT(AM_CRITICAL_ASSERT, kTextNoTransform, "TextComponent2 had no transform sibling");
        Assertions::endProcess();
    }

    GraphicsSystem2::BatchRenderParams bp;
    bp.mesh = unchecked_handle_cast<MeshAsset>(mesh);
    // Three passes, each naming a technique of ff.fx: the normal draw, the shadow pass and the
    // depth pre-pass.
    bp.shaders.emplace("Default"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyTexturedQuads"_s));
    bp.shaders.emplace("Shadow"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyTexturedQuadsShadow"_s));
    bp.shaders.emplace("ZPrePass"_s, GraphicsSystem2::ShaderID("ff.fx"_s, "CrappyTexturedQuadsZPrePass"_s));
    // The font's page texture is bound for every glyph, since all glyphs of a font share one page.
    bp.shaderConstants.emplace("diffuseMap_texture"_s, f->getTexture());
    bp.shaderConstants.emplace("modelToWorld"_s,
                               t->getTransformationMatrix(TransformComponent::INTO_WORLD_SPACE).transpose());
    return bp;
}
