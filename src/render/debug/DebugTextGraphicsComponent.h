#pragma once

#include "core/base/String.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Handle.h"
#include "reflection/runtime/EnableReflector.h"
#include "render/scene/GraphicsComponent2.h"
#include "render/text/FontAsset.h"

class DynamicMeshAsset;

#include <vector>

// Holds the debug texts that the debug-draw collector hands it for the
// current frame, laid out with the font "smartestfont" and already moved to
// their final place, and draws them as one textured triangle list. The
// collector empties it at the start of each collection.
class DebugTextGraphicsComponent : public GraphicsComponent2 {
    ENABLE_REFLECTOR_AND_DC(DebugTextGraphicsComponent)
public:
    // Registers with the scene, requests a mesh of its own and the font.
    void onLoadComplete() override;
    // Uploads the glyphs collected since the last clear into the mesh and
    // draws them with the font's page ("ff.fx" "CrappyTexturedQuads"); the
    // glyphs are in their final place already.
    GraphicsSystem2::BatchRenderParams batchGetParams() override;
    void objectDraw(BatchProxy&) override {}
    Handle<DynamicMeshAsset> getMesh() const { return mesh; }

    // Lays `text` out centred (every line centred, the block centred on x = 0
    // and on the height lineHeight, wrapping at 1 unit), turns it by
    // `orientation`, moves it to `center` and appends its glyphs. Skipped
    // while the drawer has no font (before its load step). A text beyond
    // render_detail::kMaxTextLength bytes is cut like a text component's,
    // with one warning for the drawer's first such text.
    void addText(const String& text, float lineHeight, const Vec4& center, const Quaternion& orientation);
    // Forgets every text (the storage keeps its capacity).
    void clear();

    const std::vector<FontAsset::GlyphVertex>& getVertices() const { return vertices; }
    Handle<FontAsset> getFont() const { return font; }

protected:
    DebugTextGraphicsComponent();
    ~DebugTextGraphicsComponent() override;

private:
    Handle<FontAsset> font;
    Handle<DynamicMeshAsset> mesh;
    std::vector<FontAsset::GlyphVertex> vertices;
    FontAsset::TextBlock scratch;  // reused by every addText
    bool longTextReported = false;
};
