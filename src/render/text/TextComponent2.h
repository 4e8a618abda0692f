#pragma once

#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/scene/GraphicsComponent2.h"
#include "render/text/FontAsset.h"
#include "render/text/TextLength.h"

class DynamicMeshAsset;

// A string drawn flat in its transform's plane, on the screen or in the
// world: laid out with a font into the component's own mesh and drawn as one
// alpha-tested textured batch of "ff.fx". The transform's position is the
// layout origin and its scale scales the text (one layout unit per transform
// unit). The text is laid out again only when it changes; the layout
// parameters (line height, wrapping width, anchors, alignment) take effect at
// the next change of the text.
class TextComponent2 : public FlatGraphicsComponent {
    ENABLE_REFLECTOR_AND_DC(TextComponent2)
public:
    enum TextAlign : int32_t {
        T_LEFT = 0,
        T_CENTER = 1,
        T_RIGHT = 2,
        T_JUSTIFY = 3,
    };

    // The longest text a component lays out, in bytes (render/text/TextLength.h).
    static constexpr size_t kMaxTextLength = render_detail::kMaxTextLength;

    String getText() const { return text; }
    // A text longer than kMaxTextLength keeps its first whole characters
    // within kMaxTextLength bytes, with a warning.
    void setText(String val);
    // The font requested at load completion; later changes have no effect.
    // A name that gives no font (empty, not a valid asset name) is reported
    // once and the text draws nothing; the game goes on.
    String getFontName() const { return fontName; }
    void setFontName(String val) { fontName = val; }
    float getLineHeight() const { return params.lineHeight; }
    void setLineHeight(float value) { params.lineHeight = value; }
    float getMaxWidth() const { return params.maxWidth; }
    void setMaxWidth(float val) { params.maxWidth = val; }
    // How the lines align within the block.
    void setHorizontalAlignment(TextAlign val);

    // Registers with the scene, requests the font and a mesh of its own.
    void onLoadComplete() override;
    // Lays the text out when it changed since the last call, then the batch:
    // the mesh, the font's page and the transform's matrix.
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    void objectDraw(BatchProxy&) override {}
    // 1, or 0 for an empty text or a missing font (nothing drawn).
    int objectGetInstanceCount() override;
    // The laid-out block's size times the transform's scale.
    float getWidth() const override;
    float getHeight() const override;
    void onSetHorizontalAnchorPoint(HorizontalAnchor val) override;
    void onSetVerticalAnchorPoint(VerticalAnchor val) override;

    // The current layout's size and glyph count; its vertices are in the
    // mesh, not kept here.
    const FontAsset::TextBlock& getTextBlock() const { return textBlock; }
    unsigned getFlags() const { return params.flags; }
    Handle<FontAsset> getFont() const { return font; }
    Handle<DynamicMeshAsset> getMesh() const { return mesh; }

protected:
    TextComponent2();
    ~TextComponent2() override;

private:
    String text;
    String fontName;
    String lastTextInBlock;
    Handle<FontAsset> font;
    Handle<DynamicMeshAsset> mesh;
    FontAsset::TextBlock textBlock;
    FontAsset::TextParameters params;
    bool fontRequested = false;  // by the load step
    bool fontMissingReported = false;

    // The font, or null; once the load step asked for a font that did not
    // come, with one error in the log for this component.
    FontAsset* fontOrReport();
};
