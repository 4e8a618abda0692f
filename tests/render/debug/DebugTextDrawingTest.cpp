// A debug text on the screen, read back by pixels: laid out centred on its
// point, in its place, and gone after the drawer is emptied.

#include "support/SceneTestSupport.h"

#include "render/debug/DebugTextGraphicsComponent.h"

#include <filesystem>

using namespace scenetest;

class DebugTextDrawingTest : public SceneTest {};

TEST_F(DebugTextDrawingTest, ATextIsDrawnCentredOnItsPoint) {
    std::filesystem::create_symlink(gameRoot() / "assets" / "textures" / "smartestfont.dds",
                                    root / "assets" / "textures" / "smartestfont.dds");
    Handle<DebugTextGraphicsComponent> texts = add<DebugTextGraphicsComponent>(entity("textDrawer2D"), "graphics2");
    get(texts)->setLayer(SceneGraph::SCREEN_DEBUG);
    get(texts)->onLoadComplete();
    // Centred on x = 0.5 and on the height of one line (0.1) above y = 0.2.
    get(texts)->addText(str("WWW"), 0.1f, Vec4(0.5f, 0.2f, 0, 1), Quaternion());
    frame();

    const std::vector<uint8_t> all = device->readPixels(target("screen"), 0, 0, Width, Height);
    int left = Width, right = -1, top = Height, bottom = -1;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const uint8_t* p = &all[size_t(y * Width + x) * 4];
            if (p[0] | p[1] | p[2]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(right, 0) << "no glyph drawn";
    // Centred on column 80; within the line 0.25 .. 0.35 up (rows 64 .. 80).
    EXPECT_NEAR((left + right) / 2.0, 80.0, 2.0);
    EXPECT_GE(top, 63);
    EXPECT_LE(bottom, 81);

    get(texts)->clear();
    frame();
    const std::vector<uint8_t> after = device->readPixels(target("screen"), 0, 0, Width, Height);
    int lit = 0;
    for (size_t i = 0; i < after.size(); i += 4)
        lit += (after[i] | after[i + 1] | after[i + 2]) != 0;
    EXPECT_EQ(lit, 0);
}
