// The end of the game as a player meets it in the first level: the credits
// trigger dissolves the picture into white, the game loop changes to the
// credits, which come up line by line on a black screen, and then the game
// ends the way the pause menu's "Quit" ends it.

#include "support/LevelScriptsSupport.h"
#include "support/ScreenSupport.h"

#include "core/level/TransformComponent.h"
#include "core/system/GameLoopSystem.h"
#include "core/window/WindowSystem2.h"
#include "physics/bodies/PlayerPhysics.h"
#include "platform/input/EventPump.h"
#include "render/scene/GraphicsComponent2.h"
#include "render/scene/GraphicsManager2.h"
#include "render/text/TextComponent2.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace frametest;

namespace {

class CreditsTest : public DrawnLevelTest {
protected:
    void TearDown() override {
        EventPump::clearQuit();
        DrawnLevelTest::TearDown();
    }

    static Coordinator* current() { return GameLoop()->getCurrentlyActiveCoordinator().lookup().get(); }
    static std::string currentName() {
        Coordinator* level = current();
        return level ? std::string(level->getLevelName().view()) : std::string();
    }

    // One pass of the main loop: the window's events (where a posted quit
    // is reached), then the game loop's frame.
    static bool pass() {
        getSystemDeref<WindowSystem2>()->pumpMessages();
        if (EventPump::quitRequested())
            return false;
        GameLoop()->doFrame();
        return true;
    }

    // How many pixels of the screen are lit (red above 150), and how bright
    // the brightest is in its top tenth.
    static int litPixels(int* topBrightest = nullptr) {
        const std::vector<uint8_t> px = screenPicture();
        WindowSystem2* window = getSystemDeref<WindowSystem2>();
        if (px.empty() || !window)
            return -1;
        const int w = int(window->getWidth()), h = int(window->getHeight());
        int lit = 0, top = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int red = px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                lit += red > 150;
                if (y >= h - h / 10)
                    top = std::max(top, red);
            }
        if (topBrightest)
            *topBrightest = top;
        return lit;
    }
};

TEST_F(CreditsTest, WinningWhitensThePictureRollsTheCreditsAndEndsTheGame) {
    Handle<Coordinator> beta = makeCurrent("Beta");
    ASSERT_TRUE(beta.lookup());
    PlayerPhysics* body =
        checked_handle_cast<PlayerPhysics>(get(beta)->getDescendantByPath(str("Player/physics"))).lookup().get();
    ASSERT_NE(body, nullptr);
    GraphicsManager2* picture =
        checked_handle_cast<GraphicsManager2>(get(beta)->getManager(str("graphics2"))).lookup().get();
    ASSERT_NE(picture, nullptr);
    body->setOpening(false);
    picture->setDissolveAmount(0.0f);

    body->hitCreditsTrigger(unchecked_handle_cast<PhysicsComponent>(body->getTypedHandle()));
    ASSERT_TRUE(body->getWon());

    // The picture whitens out, and only then does the level change.
    // The graphics manager goes with Beta: it is read only while Beta runs.
    float last = picture->getDissolveAmount();
    Vec4 colour = picture->getDissolveColor();
    int frames = 0;
    while (currentName() == "Beta" && frames < 200) {
        ASSERT_TRUE(pass());
        ++frames;
        if (currentName() == "Beta") {
            EXPECT_GE(picture->getDissolveAmount(), last);
            last = picture->getDissolveAmount();
            colour = picture->getDissolveColor();
        }
    }
    EXPECT_EQ(last, 1.0f) << "fully white before the credits";
    EXPECT_EQ(colour, Vec4(1, 1, 1, 1));
    EXPECT_GT(frames, 20) << "a fade, not a cut";
    ASSERT_EQ(currentName(), "Credits") << "after " << frames << " frames";
    EXPECT_FALSE(beta.lookup()) << "the won level is gone";

    // The title comes up first, the last line a few seconds later; the
    // screen is black around them.
    Coordinator* credits = current();
    GraphicsComponent2* title =
        checked_handle_cast<GraphicsComponent2>(credits->getDescendantByPath(str("Credits/Line0/graphics2")))
            .lookup()
            .get();
    GraphicsComponent2* lastLine =
        checked_handle_cast<GraphicsComponent2>(credits->getDescendantByPath(str("Credits/Line4/graphics2")))
            .lookup()
            .get();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(lastLine, nullptr);
    EXPECT_TRUE(title->getVisible());
    EXPECT_FALSE(lastLine->getVisible());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pass());
    int top = -1;
    const int titleOnly = litPixels(&top);
    EXPECT_GT(titleOnly, 50) << "the title is drawn";
    EXPECT_EQ(top, 0) << "on black";

    // Then the game ends, by itself, with the menu's exit code.
    frames = 0;
    int allLines = -1;
    while (pass() && frames < 1200) {
        ++frames;
        if (allLines < 0 && lastLine->getVisible()) {
            ASSERT_TRUE(pass());
            allLines = litPixels();
        }
    }
    EXPECT_GT(allLines, titleOnly + 50) << "the later lines are drawn below the title";
    EXPECT_TRUE(EventPump::quitRequested()) << "still running after " << frames << " frames";
    EXPECT_EQ(EventPump::quitCode(), 0);
    EXPECT_GT(frames, 60 * 5) << "the credits stay up a while";
}

// The credits say the lines their script lists, each its own words, one
// below the other in the list's order: none is lost, none is a copy of
// another, none stands out of its place.
TEST_F(CreditsTest, TheLinesAreTheScriptsListEachItsOwnAndInOrder) {
    Handle<Coordinator> credits = makeCurrent("Credits");
    ASSERT_TRUE(credits.lookup());

    // The list as the script holds it: (words, line height) pairs.
    std::vector<std::string> listed;
    PyObject* module = PyImport_ImportModule("Credits");
    ASSERT_NE(module, nullptr);
    PyObject* lines = PyObject_GetAttrString(module, "LINES");
    Py_DECREF(module);
    ASSERT_NE(lines, nullptr);
    for (Py_ssize_t i = 0; i < PySequence_Size(lines); ++i) {
        PyObject* line = PySequence_GetItem(lines, i);
        PyObject* words = line ? PySequence_GetItem(line, 0) : nullptr;
        const char* text = words ? PyUnicode_AsUTF8(words) : nullptr;
        listed.push_back(text ? text : "(not a str)");
        Py_XDECREF(words);
        Py_XDECREF(line);
    }
    Py_DECREF(lines);
    PyErr_Clear();
    ASSERT_GE(listed.size(), 2u);

    // The lines the level shows, top to bottom as named.
    std::vector<std::string> shown;
    std::vector<float> heights;
    for (size_t i = 0;; ++i) {
        const std::string path = "Credits/Line" + std::to_string(i);
        TextComponent2* text =
            checked_handle_cast<TextComponent2>(get(credits)->getDescendantByPath(str((path + "/graphics2").c_str())))
                .lookup()
                .get();
        TransformComponent* place = checked_handle_cast<TransformComponent>(
                                        get(credits)->getDescendantByPath(str((path + "/transform").c_str())))
                                        .lookup()
                                        .get();
        if (!text || !place)
            break;
        shown.emplace_back(text->getText().view());
        heights.push_back(place->getPosition().y);
    }
    EXPECT_EQ(shown, listed);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), shown.size()) << "a line repeats another";
    for (size_t i = 1; i < heights.size(); ++i)
        EXPECT_LT(heights[i], heights[i - 1]) << "line " << i << " is not below line " << i - 1;
}

}  // namespace
