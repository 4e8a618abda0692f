// A text on the screen, read back by pixels: its glyphs land inside the
// rectangle its block measures and nowhere else; it is laid out again only
// when the text changes.

#include "support/SceneTestSupport.h"

#include "support/LogCapture.h"

#include "core/io/AssetSystem.h"
#include "render/model/DynamicMeshAsset.h"
#include "render/model/MeshAsset.h"
#include "render/model/MeshAssetLoader.h"
#include "render/text/FontAssetLoader.h"
#include "render/text/TextComponent2.h"

#include <algorithm>
#include <filesystem>

using namespace scenetest;

class TextDrawingTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::create_symlink(gameRoot() / "assets" / "textures" / "smartestfont.dds",
                                        root / "assets" / "textures" / "smartestfont.dds");
    }

    Handle<TextComponent2> text(const char* s, Vec4 at, float lineHeight) {
        Placed p = placed("Text", at, Vec4(1, 1, 1, 0));
        Handle<TextComponent2> t = add<TextComponent2>(p.entity, "graphics2");
        get(t)->setFontName(str("smartestfont"));
        get(t)->setLineHeight(lineHeight);
        get(t)->setText(str(s));
        get(t)->setLayer(SceneGraph::SCREEN);
        get(t)->onLoadComplete();
        return t;
    }

    // Non-black pixels inside and outside the rectangle x0..x1, y0..y1
    // (pixels, rows from the top).
    std::pair<int, int> inkInsideAndOutside(float x0, float y0, float x1, float y1) {
        const std::vector<uint8_t> all = device->readPixels(target("screen"), 0, 0, Width, Height);
        int inside = 0, outside = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const uint8_t* p = &all[size_t(y * Width + x) * 4];
                if (!(p[0] | p[1] | p[2]))
                    continue;
                const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                (cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1 ? inside : outside) += 1;
            }
        return {inside, outside};
    }
};

TEST_F(TextDrawingTest, GlyphsLandInsideTheTextsRectangleAndNowhereElse) {
    Handle<TextComponent2> t = text("Hello, dark!", Vec4(0.2f, 0.3f, 0, 1), 0.1f);
    EXPECT_EQ(get(t)->objectGetInstanceCount(), 1);
    frame();
    const FontAsset::TextBlock& block = get(t)->getTextBlock();
    ASSERT_GT(block.getWidth(), 0.2f);
    EXPECT_FLOAT_EQ(get(t)->getWidth(), block.getWidth());
    EXPECT_FLOAT_EQ(get(t)->getHeight(), 0.1f);
    // Anchored at its bottom-left, which the layout takes at the height of
    // one line: x 0.2 .. 0.2 + w, y 0.4 .. 0.5 up from the bottom; one
    // normalised unit is 160 pixels.
    const float x0 = 0.2f * 160, x1 = (0.2f + block.getWidth()) * 160;
    const float y0 = 120 - 0.5f * 160, y1 = 120 - 0.4f * 160;
    auto [inside, outside] = inkInsideAndOutside(x0, y0, x1, y1);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);

    // Anchors and alignment set after the text wait for the next change of
    // the text; an empty text draws nothing.
    get(t)->setHorizontalAnchorPoint(FlatGraphicsComponent::H_RIGHT);
    EXPECT_EQ((get(t)->getFlags() >> 2) & 3u, 2u);
    frame();
    EXPECT_EQ(inkInsideAndOutside(x0, y0, x1, y1).second, 0);
    get(t)->setText(str(""));
    EXPECT_EQ(get(t)->objectGetInstanceCount(), 0);
    frame();
    EXPECT_EQ(inkInsideAndOutside(0, 0, 0, 0).second, 0);
}

TEST_F(TextDrawingTest, TheSameTextIsNotLaidOutAgain) {
    Handle<TextComponent2> t = text("ab cd", Vec4(0.1f, 0.1f, 0, 1), 1.0f);
    get(t)->setMaxWidth(1.0f);
    get(t)->batchGetParams();
    const float firstHeight = get(t)->getTextBlock().getHeight();
    get(t)->setLineHeight(2.0f);
    get(t)->batchGetParams();
    EXPECT_EQ(get(t)->getTextBlock().getHeight(), firstHeight);  // same text: same block
    get(t)->setText(str("ab cd "));
    get(t)->batchGetParams();
    EXPECT_GT(get(t)->getTextBlock().getHeight(), firstHeight);  // laid out anew, two lines of 2
}

TEST_F(TextDrawingTest, AMissingFontIsReportedTheTextDrawsNothingAndTheFrameGoesOn) {
    // A mesh of the same name as a font is loaded first: the font request must
    // not be answered with it.
    AssetSystem* assets = getSystemDeref<AssetSystem>();
    Handle<Asset> cube =
        assets->startLoad(ReflectorPtr(MeshAssetLoader::staticType), str("unitCube"), ReflectorPtr(), 0);
    ASSERT_TRUE(checked_handle_cast<MeshAsset>(cube).lookup());

    LogCapture log;
    Handle<TextComponent2> good = text("ok", Vec4(0.1f, 0.1f, 0, 1), 0.1f);
    Handle<TextComponent2> unnamed = text("no font", Vec4(0.5f, 0.5f, 0, 1), 0.1f);
    get(unnamed)->setFontName(str(""));
    get(unnamed)->onLoadComplete();
    Handle<TextComponent2> cubeFont = text("cube", Vec4(1.0f, 1.0f, 0, 1), 0.1f);
    get(cubeFont)->setFontName(str("unitCube"));
    get(cubeFont)->onLoadComplete();

    frame();
    frame();
    EXPECT_EQ(log.count("font \"\" is missing; its text is not drawn", Logger_::I_ERROR), 1u);
    EXPECT_EQ(get(unnamed)->objectGetInstanceCount(), 0);
    // The font of that name is a font of its own, beside the cached mesh.
    ASSERT_TRUE(get(cubeFont)->getFont().lookup());
    EXPECT_NE(unchecked_handle_cast<Asset>(get(cubeFont)->getFont()), cube);
    EXPECT_EQ(assets->startLoad(ReflectorPtr(MeshAssetLoader::staticType), str("unitCube"), ReflectorPtr(), 0), cube);
    // The text with its font is still drawn.
    EXPECT_GT(inkInsideAndOutside(0.1f * 160, 0, 0.4f * 160, 240).first, 10);
}

TEST_F(TextDrawingTest, ALongTextIsCutBetweenCharacters) {
    // Texts one character past the limit, whose last character straddles it
    // or starts right at it: what is kept is the whole characters before.
    struct Case {
        size_t before;     // single-byte characters before the last one
        const char* last;  // one character of 2, 3 or 4 bytes
        size_t kept;
    };
    for (const Case& c : {Case{65535, "\xC3\xA9", 65535}, Case{65534, "\xE2\x82\xAC", 65534},
                          Case{65533, "\xF0\x9F\x98\x80", 65533}, Case{65536, "\xC3\xA9", 65536}}) {
        SCOPED_TRACE(c.before);
        Handle<TextComponent2> t = text("", Vec4(0.1f, 0.1f, 0, 1), 0.1f);
        LogCapture log;
        get(t)->setText(str((std::string(c.before, 'a') + c.last).c_str()));
        EXPECT_EQ(get(t)->getText().view(), std::string(c.kept, 'a'));
        EXPECT_EQ(log.count("is cut to its first " + std::to_string(c.kept) + ".", Logger_::I_WARNING), 1u);
    }
}

TEST_F(TextDrawingTest, AComponentBeforeItsLoadStepReportsNoMissingFont) {
    Placed p = placed("Text", Vec4(0.1f, 0.1f, 0, 1), Vec4(1, 1, 1, 0));
    Handle<TextComponent2> fresh = add<TextComponent2>(p.entity, "graphics2");
    get(fresh)->setText(str("not yet"));
    LogCapture log;
    EXPECT_EQ(get(fresh)->objectGetInstanceCount(), 0);
    EXPECT_EQ(log.count("is missing"), 0u);
    // Its font named and loaded, it draws; and nothing was missing.
    get(fresh)->setFontName(str("smartestfont"));
    get(fresh)->setLayer(SceneGraph::SCREEN);
    get(fresh)->onLoadComplete();
    EXPECT_EQ(get(fresh)->objectGetInstanceCount(), 1);
    EXPECT_EQ(log.count("is missing"), 0u);
}

TEST_F(TextDrawingTest, ALongTextIsCutWithAWarningAndEachGlyphKeepsOnlyItsQuad) {
    Handle<TextComponent2> t = text("", Vec4(0.1f, 0.1f, 0, 1), 0.1f);
    LogCapture log;
    std::string words;
    while (words.size() < TextComponent2::kMaxTextLength + 100)
        words += "word ";
    get(t)->setText(str(words.c_str()));
    EXPECT_EQ(get(t)->getText().size(), TextComponent2::kMaxTextLength);
    EXPECT_EQ(log.count("is cut to its first 65536", Logger_::I_WARNING), 1u);
    frame();
    const std::string kept = words.substr(0, TextComponent2::kMaxTextLength);
    const size_t glyphs = kept.size() - size_t(std::count(kept.begin(), kept.end(), ' '));
    EXPECT_EQ(get(t)->getTextBlock().glyphCount, int32_t(glyphs));
    // Four vertices and six indices a glyph in the mesh, and no second copy
    // of the layout in the component.
    const Mesh& mesh = get(get(t)->getMesh())->getMeshData();
    EXPECT_EQ(mesh.vertexBuffer.size(), glyphs * 4);
    EXPECT_EQ(mesh.indexBuffer.size(), glyphs * 6);
    EXPECT_EQ(get(t)->getTextBlock().vertices.capacity(), 0u);
}
