#include "platform/devbar/DevBar.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Drawing without a picture to draw on: the bars are laid out every frame
// as on screen, so the read protocol of callback variables is the real one.
class DevBarDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TwInit(), 1);
        ASSERT_EQ(TwWindowSize(640, 480), 1);
    }
    void TearDown() override { TwTerminate(); }
};

struct Counter {
    int gets = 0;
    int sets = 0;
    float value = 0.5f;
};

void countGet(void* value, void* clientData) {
    auto& c = *static_cast<Counter*>(clientData);
    ++c.gets;
    *static_cast<float*>(value) = c.value;
}

void countSet(const void* value, void* clientData) {
    auto& c = *static_cast<Counter*>(clientData);
    ++c.sets;
    c.value = *static_cast<const float*>(value);
}

TEST_F(DevBarDrawTest, CallbackVariablesAreReadAsTheirBarRefreshesAndNeverWrittenByDrawing) {
    struct Case {
        const char* def;  // the bar's parameters
        int draws;
        int gets;  // reads expected over those draws
    };
    const Case cases[] = {
        {"refresh=0 iconified=false", 3, 3},   // every drawn frame
        {"refresh=60 iconified=false", 3, 1},  // once, then not again within the period
        {"refresh=0 iconified=true", 3, 0},    // a folded bar shows nothing
        {"refresh=0 visible=false", 3, 0},     // nor a hidden one
    };
    for (const Case& c : cases) {
        TwBar* bar = TwNewBar("probe");
        ASSERT_EQ(TwDefine((std::string("probe ") + c.def).c_str()), 1) << c.def;
        Counter counter;
        ASSERT_EQ(TwAddVarCB(bar, "v", TW_TYPE_FLOAT, countSet, countGet, &counter, nullptr), 1);
        for (int i = 0; i < c.draws; ++i)
            ASSERT_EQ(TwDraw(), 1);
        EXPECT_EQ(counter.gets, c.gets) << c.def;
        EXPECT_EQ(counter.sets, 0) << c.def;
        TwDeleteBar(bar);
    }
}

TEST_F(DevBarDrawTest, ALostSurfaceSuspendsDrawingUntilASizeComesBack) {
    TwBar* bar = TwNewBar("probe");
    ASSERT_EQ(TwDefine("probe refresh=0 iconified=false"), 1);
    Counter counter;
    ASSERT_EQ(TwAddVarCB(bar, "v", TW_TYPE_FLOAT, countSet, countGet, &counter, nullptr), 1);
    TwWindowSize(0, 0);
    TwDraw();
    EXPECT_EQ(counter.gets, 0);
    TwWindowSize(320, 200);
    TwDraw();
    EXPECT_EQ(counter.gets, 1);
}

// A get callback that removes variables (its own included) while the bar is
// being drawn: the rest of the frame goes on over what was there.
TwBar* drawnBar = nullptr;
void removeEverything(void* value, void* clientData) {
    ++*static_cast<int*>(clientData);
    *static_cast<float*>(value) = 0;
    TwRemoveAllVars(drawnBar);
    TwDeleteBar(drawnBar);
}

TEST_F(DevBarDrawTest, CallbacksMayRemoveVariablesAndBarsWhileTheyAreDrawn) {
    drawnBar = TwNewBar("probe");
    ASSERT_EQ(TwDefine("probe refresh=0 iconified=false"), 1);
    int calls = 0;
    Counter other;
    ASSERT_EQ(TwAddVarCB(drawnBar, "a", TW_TYPE_FLOAT, countSet, removeEverything, &calls, nullptr), 1);
    ASSERT_EQ(TwAddVarCB(drawnBar, "b", TW_TYPE_FLOAT, countSet, countGet, &other, nullptr), 1);
    ASSERT_EQ(TwDraw(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other.gets, 0);  // removed before its turn
    EXPECT_EQ(devbar::findBar("probe"), nullptr);
    ASSERT_EQ(TwDraw(), 1);
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

TEST_F(DevBarDrawTest, EventsOverABarAreTakenAndTheRestPassToTheGame) {
    TwNewBar("probe");
    ASSERT_EQ(TwDefine("probe position='0 0' size='200 150' iconified=false"), 1);
    // No bar is drawn yet: nothing is taken.
    SDL_Event over = mouse(SDL_MOUSEMOTION, 50, 50);
    EXPECT_EQ(TwEventNative(&over), 0);
    TwDraw();
    TwEventNative(&over);
    TwDraw();  // the pointer is over the bar from this frame on

    SDL_Event down = mouse(SDL_MOUSEBUTTONDOWN, 50, 50);
    SDL_Event up = mouse(SDL_MOUSEBUTTONUP, 50, 50);
    EXPECT_EQ(TwEventNative(&down), 1);
    TwDraw();
    EXPECT_EQ(TwEventNative(&up), 1);  // the release follows its press
    TwDraw();

    // Leaving the bar: from the next frame on the pointer is the game's.
    SDL_Event away = mouse(SDL_MOUSEMOTION, 500, 400);
    TwEventNative(&away);
    TwDraw();
    EXPECT_EQ(TwEventNative(&away), 0);
    SDL_Event downAway = mouse(SDL_MOUSEBUTTONDOWN, 500, 400);
    SDL_Event upAway = mouse(SDL_MOUSEBUTTONUP, 500, 400);
    EXPECT_EQ(TwEventNative(&downAway), 0);
    TwDraw();
    EXPECT_EQ(TwEventNative(&upAway), 0);

    // Keys go to the game while no field of a bar is being typed into.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_W;
    EXPECT_EQ(TwEventNative(&key), 0);
    key.type = SDL_KEYUP;
    EXPECT_EQ(TwEventNative(&key), 0);
}

}  // namespace
