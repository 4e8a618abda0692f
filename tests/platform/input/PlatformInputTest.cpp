/*
 * Checks the translation layer between SDL and the engine: key and mouse-button numbering,
 * game-controller readings packed into pad states, and the event pump that turns SDL's queue into
 * engine events and carries the quit request. The table tests call the pure conversion functions
 * directly. The fixture tests start SDL's video on the offscreen driver, push hand-built SDL
 * events or attach virtual joysticks, and then drain an EventPump; a GamePads given to the pump
 * learns of pads arriving and leaving through it. The quit request is static state shared by every
 * pump, so each fixture clears it before and after each test.
 */
#include "platform/input/EventPump.h"
#include "platform/input/GamePads.h"
#include "platform/input/PadState.h"
#include "platform/input/VirtualKeys.h"
#include "platform/os/PlatformFailure.h"
#include "platform/window/SdlVideo.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// ---------------------------------------------------------------- key table

struct KeyCase {
    const char* what;
    SDL_Keycode key;
    // Kept as a plain number so that -1 and SDL_NUM_SCANCODES can be passed to fromSdl without an
    // enum cast.
    int32_t scancode;  // a number: the cases include values no SDL_Scancode has
    uint32_t vk;
};

// The cases require letters to follow the layout's keycode (the AZERTY key at Q gives 'A'), while
// digits, non-Latin letters, punctuation and keys with no keycode follow the physical scancode
// (the AZERTY '&' key gives '1', the Cyrillic letter gives 'F'); modifiers follow the keycode, so
// caps lock remapped to ctrl reads as VK_CONTROL.
TEST(VirtualKeysTest, TranslatesKeysByLayoutOrPosition) {
    const KeyCase cases[] = {
        {"letter a", SDLK_a, SDL_SCANCODE_A, 'A'},
        {"letter z", SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {"AZERTY: the key at Q types a", SDLK_a, SDL_SCANCODE_Q, 'A'},
        {"digit 0", SDLK_0, SDL_SCANCODE_0, '0'},
        {"digit 9", SDLK_9, SDL_SCANCODE_9, '9'},
        {"AZERTY digit row types &", SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},
        {"Cyrillic letter at F", 0x0430, SDL_SCANCODE_F, 'F'},
        {"key known only by position", SDLK_UNKNOWN, SDL_SCANCODE_W, 'W'},
        {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
        {"right shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
        {"left ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
        {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},
        {"right alt", SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
        {"caps lock remapped to ctrl", SDLK_LCTRL, SDL_SCANCODE_CAPSLOCK, VK_CONTROL},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, 0x70},
        {"F4", SDLK_F4, SDL_SCANCODE_F4, VK_F4},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, 0x7B},
        {"F24", SDLK_F24, SDL_SCANCODE_F24, 0x87},
        {"left arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, 0x25},
        {"up arrow", SDLK_UP, SDL_SCANCODE_UP, 0x26},
        {"right arrow", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0x27},
        {"down arrow", SDLK_DOWN, SDL_SCANCODE_DOWN, 0x28},
        {"enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0x0D},
        {"keypad enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x0D},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x1B},
        {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0x08},
        {"tab", SDLK_TAB, SDL_SCANCODE_TAB, 0x09},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0x20},
        {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0x2E},
        {"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 0x2D},
        {"home", SDLK_HOME, SDL_SCANCODE_HOME, 0x24},
        {"end", SDLK_END, SDL_SCANCODE_END, 0x23},
        {"page up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0x21},
        {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0x22},
        {"caps lock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 0x14},
        {"left windows key", SDLK_LGUI, SDL_SCANCODE_LGUI, 0x5B},
        {"menu key", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, 0x5D},
        {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
        {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
        {"keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0x6A},
        {"keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B},
        {"keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0x6D},
        {"keypad .", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0x6E},
        {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0x6F},
        {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0xBA},
        {"equals", SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0xBB},
        {"comma", SDLK_COMMA, SDL_SCANCODE_COMMA, 0xBC},
        {"minus", SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD},
        {"period", SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0xBE},
        {"slash", SDLK_SLASH, SDL_SCANCODE_SLASH, 0xBF},
        {"grave: the console key", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0xC0},
        {"German ^ on the console key's place", SDLK_CARET, SDL_SCANCODE_GRAVE, 0xC0},
        {"German o-umlaut on the semicolon's place", 0x00F6, SDL_SCANCODE_SEMICOLON, 0xBA},
        {"left bracket", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0xDB},
        {"backslash", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0xDC},
        {"right bracket", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0xDD},
        {"apostrophe", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0xDE},
        {"ISO key beside left shift", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
        // Keys without a number, and numbers outside SDL's range.
        {"unknown key", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
        {"media key", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 0},
        {"named key with a scancode past the table", static_cast<SDL_Keycode>(SDLK_SCANCODE_MASK | 0x3FFF),
         SDL_SCANCODE_A, 0},
        {"scancode past the table", SDLK_UNKNOWN, SDL_NUM_SCANCODES, 0},
        {"negative scancode", SDLK_UNKNOWN, -1, 0},
    };
    // Besides the exact value, every result, including the 0 given for keys with no engine number,
    // must stay below KeyCount.
    for (const KeyCase& c : cases) {
        const uint32_t vk = VirtualKeys::fromSdl(c.key, c.scancode);
        EXPECT_EQ(vk, c.vk) << c.what;
        EXPECT_LT(vk, VirtualKeys::KeyCount) << c.what;
    }
}

// SDL numbers middle as 2 and right as 3; the engine swaps them, as the two checks below pin down,
// and any SDL button outside 1 to 5 becomes 0.
TEST(VirtualKeysTest, MouseButtonsUseEngineNumbering) {
    const struct {
        uint8_t sdl;
        uint32_t engine;
    } cases[] = {
        {SDL_BUTTON_LEFT, VirtualKeys::MouseLeft},
        {SDL_BUTTON_MIDDLE, VirtualKeys::MouseMiddle},
        {SDL_BUTTON_RIGHT, VirtualKeys::MouseRight},
        {SDL_BUTTON_X1, VirtualKeys::MouseX1},
        {SDL_BUTTON_X2, VirtualKeys::MouseX2},
        {0, 0},
        {6, 0},
        {255, 0},
    };
    EXPECT_EQ(VirtualKeys::MouseRight, 2u);
    EXPECT_EQ(VirtualKeys::MouseMiddle, 3u);
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeys::mouseButtonFromSdl(c.sdl), c.engine) << "SDL button " << int(c.sdl);
}

// ---------------------------------------------------------------- pad mapping

TEST(PadStateTest, ButtonsBecomeXInputBits) {
    const struct {
        SDL_GameControllerButton sdl;
        uint16_t bit;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
        {SDL_CONTROLLER_BUTTON_START, 0x0010},
        {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
        {SDL_CONTROLLER_BUTTON_A, 0x1000},
        {SDL_CONTROLLER_BUTTON_B, 0x2000},
        {SDL_CONTROLLER_BUTTON_X, 0x4000},
        {SDL_CONTROLLER_BUTTON_Y, 0x8000},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
        {SDL_CONTROLLER_BUTTON_PADDLE1, 0},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, 0},
    };
    // Accumulates every button so that the combined result can be checked at the end.
    PadReadings all;
    for (const auto& c : cases) {
        PadReadings readings;
        // PadReadings.buttons holds one bit per SDL button at the position of its enum value, so
        // button 0 (A) is bit 0.
        readings.buttons = 1u << c.sdl;
        all.buttons |= readings.buttons;
        EXPECT_EQ(PadState::fromReadings(readings).buttons, c.bit) << "SDL button " << c.sdl;
    }
    // 0xF3FF is the ten bits 0x0001 to 0x0200 plus A, B, X and Y at 0xF000; guide, paddle and
    // touchpad add nothing.
    EXPECT_EQ(PadState::fromReadings(all).buttons, 0xF3FF);
}

// flipAxis negates, except that -32768 has no positive int16 counterpart and becomes 32767. The
// trigger table fits a division by 128 with negatives as 0: 127 gives 0, 128 gives 1, 16384 gives
// 128, and 32767 gives 255.
TEST(PadStateTest, SticksPointUpAndTriggersShrinkToBytes) {
    const struct {
        int16_t sdl;
        int16_t flipped;
    } axes[] = {{0, 0}, {1, -1}, {-1, 1}, {32767, -32767}, {-32768, 32767}, {-32767, 32767}, {12000, -12000}};
    for (const auto& c : axes)
        EXPECT_EQ(PadState::flipAxis(c.sdl), c.flipped) << c.sdl;

    const struct {
        int16_t sdl;
        uint8_t scaled;
    } triggers[] = {{0, 0}, {127, 0}, {128, 1}, {16384, 128}, {32767, 255}, {-1, 0}, {-32768, 0}};
    for (const auto& c : triggers)
        EXPECT_EQ(PadState::scaleTrigger(c.sdl), c.scaled) << c.sdl;

    // X axes pass through unchanged and Y axes are flipped, so a stick pushed away from the user
    // reads positive; rightTrigger 256 scales to 2.
    PadReadings readings;
    readings.leftX = -20000;
    readings.leftY = -32768;  // pushed fully away from the user
    readings.rightX = 300;
    readings.rightY = 9000;
    readings.leftTrigger = 32767;
    readings.rightTrigger = 256;
    const PadState state = PadState::fromReadings(readings);
    EXPECT_EQ(state.thumbLX, -20000);
    EXPECT_EQ(state.thumbLY, 32767);
    EXPECT_EQ(state.thumbRX, 300);
    EXPECT_EQ(state.thumbRY, -9000);
    EXPECT_EQ(state.leftTrigger, 255);
    EXPECT_EQ(state.rightTrigger, 2);
    EXPECT_EQ(state.buttons, 0);
}

// ---------------------------------------------------------------- SDL fixture

class SdlInputTest : public ::testing::Test {
protected:
    // The overwrite flag of 0 keeps a video driver chosen in the environment; offscreen lets the
    // tests run without a display.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PlatformFailure::clear();
        // Bound before start so that the assertion message shows the failure text start leaves
        // behind.
        const std::string& error = PlatformFailure::last();
        ASSERT_TRUE(SdlVideo::start()) << error;
        // Drops events left by SDL's start or by an earlier test, so that drain sees only what the
        // test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // The quit request outlives any pump and any test, so it is reset here and again in
        // TearDown.
        EventPump::clearQuit();
    }

    void TearDown() override {
        // Walks down from the highest index, because detaching a device shifts the indices of
        // those after it.
        for (int device = SDL_NumJoysticks() - 1; device >= 0; --device)
            if (SDL_JoystickIsVirtual(device))
                SDL_JoystickDetachVirtual(device);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
        SdlVideo::stop();
    }

    // SDL_PushEvent returns 1 only when the event was queued; the assertion stops the test if an
    // event was filtered or the queue was full.
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // The press state follows the event type, so a key-up built here always carries SDL_RELEASED.
    static SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = scancode;
        return event;
    }

    static std::vector<PlatformEvent> drain(EventPump& pump) {
        std::vector<PlatformEvent> events;
        PlatformEvent event;
        // poll answers false both on an empty queue and on reaching a quit, so a drain also stops
        // at a quit.
        while (pump.poll(event))
            events.push_back(event);
        return events;
    }

    // A virtual pad shaped like a game controller; its rumble requests are
    // recorded in rumbles when given. Returns its instance id.
    SDL_JoystickID attachPad(std::vector<std::pair<Uint16, Uint16>>* rumbles = nullptr) {
        // Axis and button counts match SDL's controller enums, so SDL can present the device
        // through the game-controller API with every button and axis that PadState reads.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        if (rumbles) {
            desc.userdata = rumbles;
            // A captureless lambda converts to the C function pointer SDL expects; the vector
            // reaches it through userdata.
            desc.Rumble = [](void* userdata, Uint16 low, Uint16 high) {
                static_cast<std::vector<std::pair<Uint16, Uint16>>*>(userdata)->emplace_back(low, high);
                return 0;
            };
        }
        // Returns a device index, or a negative number on failure, which the EXPECT reports
        // without stopping the caller.
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(device, 0) << SDL_GetError();
        return SDL_JoystickGetDeviceInstanceID(device);
    }

    // Device indices shift as pads go, so pads are named by instance id.
    static void detachPad(SDL_JoystickID id) {
        // Compares instance ids at each index, because an index taken at attach time may no longer
        // name the same pad.
        for (int device = 0; device < SDL_NumJoysticks(); ++device)
            if (SDL_JoystickGetDeviceInstanceID(device) == id) {
                SDL_JoystickDetachVirtual(device);
                return;
            }
    }
};

// ---------------------------------------------------------------- game pads

TEST_F(SdlInputTest, VirtualPadIsReadThroughTheControllerApi) {
    GamePads pads;
    // The pump is given the pads, so device arrivals and departures reach GamePads while the pump
    // is drained.
    EventPump pump(&pads);
    const SDL_JoystickID id = attachPad();

    // Attaching after construction yields exactly one PadAdded, for the first slot.
    std::vector<PlatformEvent> events = drain(pump);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEvent::Type::PadAdded);
    EXPECT_EQ(events[0].pad, 0);
    EXPECT_TRUE(pads.isConnected(0));

    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 1234);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    EXPECT_TRUE(drain(pump).empty());  // axis and button traffic is read by polling, not reported

    // The left Y value of -32768 reads back as 32767 after the flip, and the right trigger's 32767
    // scales to 255.
    PadState state;
    ASSERT_TRUE(pads.read(0, state));
    EXPECT_EQ(state.buttons, PadState::A | PadState::DPadLeft);
    EXPECT_EQ(state.thumbLY, 32767);
    EXPECT_EQ(state.thumbRX, 1234);
    EXPECT_EQ(state.rightTrigger, 255);
    EXPECT_EQ(state.leftTrigger, 0);

    detachPad(id);
    events = drain(pump);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEvent::Type::PadRemoved);
    EXPECT_EQ(events[0].pad, 0);
    // A failed read on a freed slot also resets the state to all zeros rather than leaving the
    // last reading.
    EXPECT_FALSE(pads.read(0, state));
    EXPECT_EQ(state, PadState{});
}

TEST_F(SdlInputTest, FourSlotsAreFilledInOrderAndFreedSlotsReused) {
    // All five pads exist before GamePads is built, so its constructor meets them all and fills
    // only four slots.
    std::vector<SDL_JoystickID> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(attachPad());

    GamePads pads;  // opens what is already connected
    EventPump pump(&pads);
    EXPECT_TRUE(drain(pump).empty()) << "pads opened at construction are not reported again";
    EXPECT_EQ(pads.connectedCount(), 4);
    // deviceAdded answers -1 when every slot is taken.
    EXPECT_EQ(pads.deviceAdded(SDL_NumJoysticks() - 1), -1) << "no fifth slot";

    // The pad in slot 1 goes; the one left over takes its slot on the next scan.
    detachPad(ids[1]);
    std::vector<PlatformEvent> events = drain(pump);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pad, 1);
    // The pump has already closed this pad, so a second removal finds no slot and answers -1.
    EXPECT_EQ(pads.deviceRemoved(ids[1]), -1) << "already closed";
    EXPECT_FALSE(pads.isConnected(1));

    // A rescan puts the fifth, unopened pad into the freed slot 1, the lowest free one.
    pads.openConnected();
    EXPECT_EQ(pads.connectedCount(), 4);
    EXPECT_TRUE(pads.isConnected(1));

    PadState state;
    // Slots outside 0 to 3, including negative ones, are neither connected nor readable.
    for (int outside : {-1, 4, 1000}) {
        EXPECT_FALSE(pads.isConnected(outside));
        EXPECT_FALSE(pads.read(outside, state));
    }
}

TEST_F(SdlInputTest, VibrationReachesThePadAndStopsWithIt) {
    std::vector<std::pair<Uint16, Uint16>> rumbles;
    attachPad(&rumbles);
    {
        GamePads pads;
        PlatformFailure::clear();
        // A reference to the recorded failure text, read after each call, so it shows the latest
        // message.
        const std::string& error = PlatformFailure::last();
        ASSERT_TRUE(pads.setVibration(0, 1000, 65535)) << error;
        ASSERT_EQ(rumbles.size(), 1u);
        EXPECT_EQ(rumbles[0], std::make_pair(Uint16(1000), Uint16(65535)));

        // Only slot 0 holds a pad; vibrating empty slot 3 fails and records a reason.
        EXPECT_FALSE(pads.setVibration(3, 1, 1));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(pads.setVibration(-1, 1, 1));
    }
    ASSERT_FALSE(rumbles.empty());
    EXPECT_EQ(rumbles.back(), std::make_pair(Uint16(0), Uint16(0))) << "closing the pads stops the motors";
}

TEST_F(SdlInputTest, PadWithoutRumbleRefusesVibration) {
    // Attached without a Rumble callback, so the pad cannot vibrate and setVibration must fail
    // with a reason.
    attachPad();
    GamePads pads;
    PlatformFailure::clear();
    const std::string& error = PlatformFailure::last();
    EXPECT_FALSE(pads.setVibration(0, 500, 500));
    EXPECT_FALSE(error.empty());
}

// ---------------------------------------------------------------- event pump

TEST_F(SdlInputTest, PumpTranslatesInputAndWindowEvents) {
    // Everything is queued before the pump exists; the pump reads SDL's shared queue, so events
    // pushed earlier are still delivered, in order.
    push(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    push(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, true));
    push(key(SDL_KEYDOWN, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY));  // no engine number: dropped
    push(key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9");  // é
    push(text);

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    motion.motion.xrel = 3;
    motion.motion.yrel = -4;
    push(motion);

    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.x = 5;
    button.button.y = 6;
    push(button);
    button.type = SDL_MOUSEBUTTONUP;
    button.button.button = SDL_BUTTON_MIDDLE;
    push(button);
    // An unnumbered button is dropped entirely rather than delivered as button 0.
    button.button.button = 9;  // a button the engine has no number for
    push(button);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // One notch up gives a wheelDelta of 120, and the flipped direction reverses its sign to -120.
    wheel.wheel.y = 1;
    wheel.wheel.mouseX = 7;
    wheel.wheel.mouseY = 8;
    push(wheel);
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(wheel);
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    wheel.wheel.y = 0;
    // With no whole notch, the fractional value is used: -0.5 times 120 gives -60.
    wheel.wheel.preciseY = -0.5f;
    push(wheel);
    wheel.wheel.preciseY = 0.0f;  // horizontal only: dropped
    wheel.wheel.x = 1;
    push(wheel);

    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.windowID = 42;
    // EXPOSED has no engine event and is dropped; SIZE_CHANGED becomes WindowResized, carrying
    // data1 and data2 as width and height.
    for (Uint8 kind : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_FOCUS_LOST,
                       SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_CLOSE}) {
        window.window.event = kind;
        window.window.data1 = 800;
        window.window.data2 = 600;
        push(window);
    }

    EventPump pump;
    const std::vector<PlatformEvent> events = drain(pump);
    using T = PlatformEvent::Type;
    // Three of the pushed events are absent: the media key, button 9 and the horizontal-only
    // wheel.
    const std::vector<T> expectedTypes = {T::KeyDown,       T::KeyDown,         T::KeyUp,         T::TextInput,
                                          T::MouseMotion,   T::MouseButtonDown, T::MouseButtonUp, T::MouseWheel,
                                          T::MouseWheel,    T::MouseWheel,      T::FocusGained,   T::FocusLost,
                                          T::WindowResized, T::WindowClose};
    ASSERT_EQ(events.size(), expectedTypes.size());
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].type, expectedTypes[i]) << "event " << i;

    EXPECT_EQ(events[0].key, 'A');
    EXPECT_FALSE(events[0].repeat);
    EXPECT_EQ(events[0].scancode, SDL_SCANCODE_A);
    EXPECT_TRUE(events[1].repeat);
    EXPECT_EQ(events[2].key, 'A');
    EXPECT_STREQ(events[3].text, "\xC3\xA9");
    EXPECT_EQ(events[4].x, 10);
    EXPECT_EQ(events[4].y, 20);
    EXPECT_EQ(events[4].dx, 3);
    EXPECT_EQ(events[4].dy, -4);
    EXPECT_EQ(events[5].button, VirtualKeys::MouseRight);
    EXPECT_EQ(events[5].x, 5);
    EXPECT_EQ(events[5].y, 6);
    EXPECT_EQ(events[6].button, VirtualKeys::MouseMiddle);
    EXPECT_EQ(events[7].wheelDelta, 120);
    EXPECT_EQ(events[7].x, 7);
    EXPECT_EQ(events[7].y, 8);
    EXPECT_EQ(events[8].wheelDelta, -120);
    EXPECT_EQ(events[9].wheelDelta, -60);
    EXPECT_EQ(events[12].width, 800);
    EXPECT_EQ(events[12].height, 600);
    EXPECT_EQ(events[13].windowId, 42u);
}

TEST_F(SdlInputTest, QuitIsReachedAfterEarlierEventsAndStopsThePump) {
    EventPump pump;
    push(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    // Nothing is lost between the two posts: the last code posted wins, so the pump must report 7.
    EventPump::postQuit(3);
    EventPump::postQuit(7);  // the last code posted is the exit code
    push(key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B));
    EXPECT_FALSE(EventPump::quitRequested()) << "posted, not yet reached";

    PlatformEvent event;
    ASSERT_TRUE(pump.poll(event));
    EXPECT_EQ(event.key, 'A');
    // Polling stops at the quit's place in the queue, so the B pushed after it is not returned
    // yet.
    EXPECT_FALSE(pump.poll(event));
    EXPECT_TRUE(EventPump::quitRequested());
    EXPECT_EQ(EventPump::quitCode(), 7);
    EXPECT_FALSE(pump.poll(event)) << "nothing is read behind the quit";

    // Clearing the quit lets polling go on past that point and reach the later B.
    EventPump::clearQuit();
    EXPECT_FALSE(EventPump::quitRequested());
    std::vector<PlatformEvent> rest = drain(pump);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().key, 'B');
}

TEST_F(SdlInputTest, QuitSurvivesAFlushedQueue) {
    // The flush empties the queue, yet the quit is still reported, so the request must be kept
    // apart from the queued event.
    EventPump::postQuit(2);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EventPump pump;
    PlatformEvent event;
    EXPECT_FALSE(pump.poll(event));
    EXPECT_TRUE(EventPump::quitRequested());
    EXPECT_EQ(EventPump::quitCode(), 2);
}

TEST_F(SdlInputTest, SdlQuitEndsThePumpWithCodeZero) {
    // SDL's own quit event also ends polling, with exit code 0.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EventPump pump;
    PlatformEvent event;
    EXPECT_FALSE(pump.poll(event));
    EXPECT_TRUE(EventPump::quitRequested());
    EXPECT_EQ(EventPump::quitCode(), 0);
}

TEST_F(SdlInputTest, RawHookSeesEventsFirstAndMayConsumeThem) {
    std::vector<SDL_Keycode> seen;
    EventPump pump;
    // The hook gets the raw SDL_Event before translation; returning true consumes it, so A is
    // swallowed and B passes on.
    pump.setRawHook([&](const void* native) {
        const SDL_Event& event = *static_cast<const SDL_Event*>(native);
        if (event.type != SDL_KEYDOWN)
            return false;
        seen.push_back(event.key.keysym.sym);
        return event.key.keysym.sym == SDLK_a;
    });
    push(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    push(key(SDL_KEYDOWN, SDLK_b, SDL_SCANCODE_B));
    EventPump::postQuit(0);

    std::vector<PlatformEvent> events = drain(pump);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 'B');
    EXPECT_EQ(seen, (std::vector<SDL_Keycode>{SDLK_a, SDLK_b}));
    EXPECT_TRUE(EventPump::quitRequested()) << "the quit cannot be consumed";
}

// Runs only when SDL's event subsystem is down; in that state postQuit takes effect at once, with
// no queue in between.
TEST(EventPumpTest, QuitWithoutAnEventQueueIsReachedAtOnce) {
    if (SDL_WasInit(SDL_INIT_EVENTS))
        GTEST_SKIP() << "SDL's event queue is running in this process";
    EventPump::clearQuit();
    EventPump::postQuit(5);
    EXPECT_TRUE(EventPump::quitRequested());
    EXPECT_EQ(EventPump::quitCode(), 5);
    PlatformEvent event;
    EventPump pump;
    EXPECT_FALSE(pump.poll(event));
    // Leaves no quit behind for later tests, since the request is static.
    EventPump::clearQuit();
}
}
