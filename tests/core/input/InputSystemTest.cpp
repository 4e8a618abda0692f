// Keyboard, mouse and game pads: synthetic SDL events and virtual pads become
// the input messages.

#include "support/WindowTestSupport.h"

#include "core/input/InputDevices.h"
#include "platform/input/VirtualKeys.h"

#include <string>
#include <vector>

using windowtest::LogCapture;
using windowtest::WindowTest;

namespace {

using Types = std::vector<std::string>;

// Adds to the window fixture shortcuts for switching the console on and off, reaching the text
// buffer system, and reading the window's normalization factor, by which mouse positions and
// movements are divided.
class InputTest : public WindowTest {
protected:
    void enableConsole(bool on) { getSystemDeref<GlobalConfigSystem>()->setConsoleEnabled(on); }
    TextBuffSystem* textBuff() { return getSystemDeref<TextBuffSystem>(); }
    float factor() const { return window->getNormalizationFactor(); }
};

// ---------------------------------------------------------------- keyboard

TEST_F(InputTest, HeldKeysFollowTheAutoRepeatRules) {
    // The two repeats of A are dropped, so three presses give a single KeyDownMessage. The three
    // Shift presses below, left and right alike and repeats included, each give one.
    push(press(SDLK_a, SDL_SCANCODE_A));
    push(press(SDLK_a, SDL_SCANCODE_A, true));
    push(press(SDLK_a, SDL_SCANCODE_A, true));
    EXPECT_TRUE(pump());
    EXPECT_TRUE(input->isKeyDown('A'));
    push(release(SDLK_a, SDL_SCANCODE_A));
    // Shift (and Alt) are sent on every press, repeats included.
    push(press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
    push(press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true));
    push(press(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true));
    push(release(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
    // A key released that was never pressed still sends its release.
    push(release(SDLK_z, SDL_SCANCODE_Z));
    EXPECT_TRUE(pump());

    const Types expected = {"KeyDownMessage", "KeyUpMessage", "KeyDownMessage", "KeyDownMessage",
                            "KeyDownMessage", "KeyUpMessage", "KeyUpMessage"};
    // Each message carries one 64-bit integer, the virtual key. Left and right Shift both report
    // VK_SHIFT.
    ASSERT_EQ(types(), expected);
    const int64_t keys[] = {'A', 'A', VK_SHIFT, VK_SHIFT, VK_SHIFT, VK_SHIFT, 'Z'};
    for (size_t i = 0; i < messages.size(); ++i) {
        ASSERT_EQ(messages[i].args.size(), 1u) << i;
        EXPECT_EQ(messages[i].args[0].getType(), Variant::VT_INT64) << i;
        EXPECT_EQ(messages[i].integer(0), keys[i]) << i;
    }
    EXPECT_FALSE(input->isKeyDown('A'));
}

TEST_F(InputTest, AltF4QuitsWithoutAMessageForF4) {
    push(press(SDLK_LALT, SDL_SCANCODE_LALT));
    // F4 pressed while Alt is held makes pump report false with quit code 0. F4 is neither sent
    // nor marked down.
    push(press(SDLK_F4, SDL_SCANCODE_F4));
    EXPECT_FALSE(pump());
    EXPECT_EQ(EventPump::quitCode(), 0);
    EXPECT_EQ(types(), Types{"KeyDownMessage"});
    EXPECT_FALSE(input->isKeyDown(VK_F4));

    // Releasing F4 while Alt is still down asks again; F4 without Alt is a key.
    EventPump::clearQuit();
    push(release(SDLK_F4, SDL_SCANCODE_F4));
    EXPECT_FALSE(pump());
    // clearQuit resets the quit request so the next pump starts without one.
    EventPump::clearQuit();
    push(release(SDLK_LALT, SDL_SCANCODE_LALT));
    push(press(SDLK_F4, SDL_SCANCODE_F4));
    EXPECT_TRUE(pump());
    EXPECT_EQ(messages.back().integer(0), VK_F4);
}

TEST_F(InputTest, ConsoleKeyOpensTheConsoleOnlyWhenEnabled) {
    TextBuffSystem* text = textBuff();
    ASSERT_NE(text, nullptr);

    // With the console disabled, the backquote press is dropped entirely, while its release still
    // goes out as a KeyUpMessage. getOnOff reads true while the console is closed.
    enableConsole(false);
    push(press(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE));
    push(release(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE));  // a release is a release
    pump();
    EXPECT_EQ(types(), Types{"KeyUpMessage"});
    EXPECT_FALSE(input->isTextEntryMode());
    EXPECT_TRUE(text->getOnOff());
    EXPECT_FALSE(input->isKeyDown(VK_OEM_3)) << "the press changed nothing";

    messages.clear();
    enableConsole(true);
    // Once enabled, the same press opens the console and turns on text entry mode without sending
    // a message.
    push(press(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE));
    pump();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(input->isTextEntryMode());
    EXPECT_FALSE(text->getOnOff()) << "open";

    // Typed keys feed the buffer instead of sending messages; their releases
    // are still sent, and Shift is still tracked.
    push(press(SDLK_a, SDL_SCANCODE_A));
    push(release(SDLK_a, SDL_SCANCODE_A));
    push(press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
    push(press(SDLK_1, SDL_SCANCODE_1));
    push(press(SDLK_UP, SDL_SCANCODE_UP));  // Shift with an arrow types no '&'
    push(release(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
    push(press(SDLK_s, SDL_SCANCODE_S));
    push(press(SDLK_RETURN, SDL_SCANCODE_RETURN));
    pump();
    const Types expected = {"KeyUpMessage", "KeyDownMessage", "KeyUpMessage"};
    EXPECT_EQ(types(), expected);
    EXPECT_FALSE(input->isKeyDown('S'));

    std::vector<std::string> read;
    // getText hands the typed text back in pieces until it returns an empty string. Shift with 1
    // gives '!', the arrow arrives as the token UP, and Return arrives as a new line.
    for (String piece = text->getText(); !piece.empty(); piece = text->getText())
        read.push_back(piece.toCString());
    const std::vector<std::string> typed = {"a!", "UP", "s", "\n"};
    EXPECT_EQ(read, typed) << "everything typed reaches the console, tokens included";

    // A second backquote closes the console, after which keys send messages again.
    push(press(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE));
    push(press(SDLK_a, SDL_SCANCODE_A));
    pump();
    EXPECT_FALSE(input->isTextEntryMode());
    EXPECT_TRUE(text->getOnOff());
    EXPECT_EQ(messages.back().type, "KeyDownMessage");
}

TEST_F(InputTest, ConvertsKeysToConsoleCharacters) {
    // Letters come out lower case unless Shift is held, and shifted digits and OEM keys give their
    // symbols. Editing keys give control codes. Arrows give codes from 500 up whether or not Shift
    // is held. Keys with no character, such as F1, Shift or Home, give 0.
    const struct {
        uint32_t key;
        bool shift;
        uint32_t expected;
    } cases[] = {
        {'A', false, 'a'},
        {'A', true, 'A'},
        {'0', false, '0'},
        {'7', true, '&'},
        {'2', true, '@'},
        {VK_OEM_1, false, ';'},
        {VK_OEM_1, true, ':'},
        {VK_OEM_7, true, '"'},
        {VK_OEM_3, true, '~'},
        {VK_OEM_5, false, '\\'},
        {VK_SPACE, true, ' '},
        {VK_BACK, false, 8},
        {VK_TAB, false, 9},
        {VK_RETURN, true, 13},
        {VK_ESCAPE, false, 27},
        {VK_LEFT, false, 500},
        {VK_UP, false, 501},
        {VK_UP, true, 501},
        {VK_DOWN, true, 503},
        {VK_DELETE, true, 127},
        {VK_NUMPAD0 + 5, true, '5'},
        {VK_MULTIPLY, false, '*'},
        {VK_DIVIDE, true, '/'},
        {VK_F1, false, 0},
        {VK_F1, true, 0},
        {VK_SHIFT, true, 0},
        {VK_HOME, false, 0},
        {VK_LWIN, false, 0},
        // A key no table names gives its own code with either Shift state,
        // also inside the keypad's range.
        {VK_SNAPSHOT, false, VK_SNAPSHOT},
        {0x6C, false, 0x6C},
        {0x7C, false, 0x7C},
        {0x7C, true, 0x7C},
        {VK_CONTROL, false, VK_CONTROL},
    };
    for (const auto& c : cases) {
        // clear() drops the key state left by the previous case, so only this case's Shift counts.
        input->clear();
        if (c.shift)
            input->keyDown(VK_SHIFT);
        EXPECT_EQ(input->convertToAscii(c.key), c.expected) << "key " << c.key << (c.shift ? " with Shift" : "");
    }
}

TEST_F(InputTest, ScriptCallsOutsideTheTablesChangeNothing) {
    LogCapture log;
    // These key and button numbers lie outside the tables. Each of the four calls logs one line
    // naming an InputSystem method and sends nothing.
    input->keyDown(70000);
    input->keyUp(65536);
    input->mouseDown(6);
    input->mouseUp(1000000);
    EXPECT_FALSE(input->isKeyDown(70000));
    EXPECT_FALSE(input->isMouseDown(6));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(log.count("InputSystem::"), 4);

    // The same through reflection, as a script reaches them.
    ReflectorPtr isKeyDown = InputSystem::staticType->getMember("isKeyDown"_s);
    ASSERT_TRUE(isKeyDown);
    // Called through reflection with a value beyond any key, isKeyDown still succeeds and returns
    // false.
    ErrorReturn<Variant> r = isKeyDown->call(input->getTypedHandle(), 4000000000u);
    ASSERT_TRUE(r.code.succeeded());
    EXPECT_FALSE(r.value.get<bool>().value);

    // 65535 is accepted while 65536 was refused, so valid keys run from 0 through 65535.
    input->keyDown(65535);
    EXPECT_TRUE(input->isKeyDown(65535)) << "the last key of the table";
}

// ---------------------------------------------------------------- mouse

TEST_F(InputTest, AbsoluteCursorSendsPositionsCountedFromTheBottom) {
    // In absolute mode, each button and wheel event is preceded by a MousePos message carrying a
    // button-held flag and the position, with y counted up from the bottom. The point (100, h -
    // 50) is sent as (100 / f, 50 / f).
    window->setCursorMode(WindowSystem2::CURSOR_ABSOLUTE);
    SDL_FlushEvent(SDL_MOUSEMOTION);  // the cursor put back where it was
    const int h = window->getHeight();
    const float f = factor();

    push(button(true, SDL_BUTTON_LEFT, 0, h));  // bottom-left corner
    push(motion(100, h - 50, 3, 4));
    push(button(false, SDL_BUTTON_LEFT, 100, h - 50));
    push(button(true, SDL_BUTTON_RIGHT, 100, h - 50));  // SDL's 3 is the engine's 2
    push(wheel(1, 100, h - 50));
    pump();

    const Types expected = {"MousePos", "MouseDownMessage", "MousePos", "MousePos",         "MouseUpMessage",
                            "MousePos", "MouseDownMessage", "MousePos", "MouseWheelMessage"};
    // The motion gives one MousePos. Each of the three button events and the wheel event gives a
    // MousePos followed by its own message, nine in all.
    ASSERT_EQ(types(), expected);
    EXPECT_EQ(messages[0].args[0].getType(), Variant::VT_BOOL);
    EXPECT_FALSE(messages[0].flag(0)) << "the button goes down after the position";
    EXPECT_DOUBLE_EQ(messages[0].real(1), 0.0);
    EXPECT_DOUBLE_EQ(messages[0].real(2), 0.0);
    EXPECT_EQ(messages[1].integer(0), 1);
    EXPECT_TRUE(messages[2].flag(0)) << "left button held";
    EXPECT_FLOAT_EQ(static_cast<float>(messages[2].real(1)), 100.0f / f);
    EXPECT_FLOAT_EQ(static_cast<float>(messages[2].real(2)), 50.0f / f);
    EXPECT_EQ(messages[4].integer(0), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(messages[4].real(1)), 100.0f / f);
    EXPECT_EQ(messages[6].integer(0), VirtualKeys::MouseRight);
    EXPECT_TRUE(input->isMouseDown(VirtualKeys::MouseRight));
    // One wheel step is reported as 120.
    EXPECT_EQ(messages[8].integer(0), 120);
    EXPECT_FLOAT_EQ(static_cast<float>(messages[8].real(2)), 50.0f / f);
    EXPECT_FLOAT_EQ(input->getMouseY(), 50.0f / f);
}

TEST_F(InputTest, RelativeCursorSendsMovementsInNormalizedUnits) {
    // Relative is the window's starting mode.
    ASSERT_EQ(window->getCursorMode(), WindowSystem2::CURSOR_RELATIVE);
    const float f = factor();
    push(motion(200, 0, 10, -20));  // top edge
    push(button(true, SDL_BUTTON_MIDDLE, 200, 0));
    pump();

    // In relative mode, motion is sent as MouseMove with its deltas divided by f, and a button
    // event first sends a MouseMove of zero.
    const Types expected = {"MouseMove", "MouseMove", "MouseDownMessage"};
    ASSERT_EQ(types(), expected);
    EXPECT_EQ(messages[0].args[0].getType(), Variant::VT_FLOAT);
    EXPECT_FLOAT_EQ(static_cast<float>(messages[0].real(0)), 10.0f / f);
    EXPECT_FLOAT_EQ(static_cast<float>(messages[0].real(1)), -20.0f / f);
    EXPECT_DOUBLE_EQ(messages[1].real(0), 0.0) << "a button alone moves nothing";
    EXPECT_DOUBLE_EQ(messages[1].real(1), 0.0);
    EXPECT_EQ(messages[2].integer(0), VirtualKeys::MouseMiddle);
    // The tracked position is still updated, with y counted down from the top, so the top edge
    // reads 0.
    EXPECT_FLOAT_EQ(input->getMouseX(), 200.0f / f);
    EXPECT_FLOAT_EQ(input->getMouseY(), 0.0f) << "y counts down from the top";
}

// ---------------------------------------------------------------- game pads

class PadTest : public InputTest {
protected:
    void TearDown() override {
        // Virtual pads are detached from the last index down, so removing one does not renumber
        // the devices still to be visited.
        for (int device = SDL_NumJoysticks() - 1; device >= 0; --device)
            if (SDL_JoystickIsVirtual(device))
                SDL_JoystickDetachVirtual(device);
        InputTest::TearDown();
    }

    SDL_Joystick* attachPad() {
        // Describes a virtual game controller with every standard axis and button. The returned
        // handle is what the tests use to set its inputs.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(device, 0) << SDL_GetError();
        pump();  // the pump opens the pad as it arrives
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    }
};

TEST_F(PadTest, ConnectedPadSendsButtonsSticksAndTriggersEveryPass) {
    input->update();
    EXPECT_TRUE(messages.empty()) << "no pad, no messages";

    SDL_Joystick* pad = attachPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(input->getDevices().getPads().isConnected(0));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 20000);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -30000);  // pushed away: up
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 3000);   // inside the dead zone
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    // SDL_JoystickUpdate makes the new button and axis values visible before the input system
    // reads them.
    SDL_JoystickUpdate();

    // State is sent on every update while it holds, so two passes give the same seven messages.
    for (int pass = 0; pass < 2; ++pass) {
        messages.clear();
        input->update();
        const Types expected = {"ButtonPressed", "ButtonPressed",  "ButtonPressed",  "LeftJoyPos",
                                "RightJoyPos",   "LeftTriggerPos", "RightTriggerPos"};
        ASSERT_EQ(types(), expected) << "pass " << pass;
        EXPECT_EQ(messages[0].integer(0), 0x0001) << "up first";
        EXPECT_EQ(messages[1].integer(0), 0x8000) << "then Y";
        EXPECT_EQ(messages[2].integer(0), 0x0040) << "then the left stick";
        // The left stick's y is negated, so -30000 is sent as 30000. The right stick's 3000 lies
        // within its dead zone and is sent as 0, 0. A full left trigger reads 255, and the
        // untouched right trigger reads 0.
        EXPECT_EQ(messages[3].integer(0), 20000);
        EXPECT_EQ(messages[3].integer(1), 30000);
        EXPECT_EQ(messages[4].integer(0), 0);
        EXPECT_EQ(messages[4].integer(1), 0);
        EXPECT_EQ(messages[5].integer(0), 255);
        EXPECT_EQ(messages[6].integer(0), 0);
    }
}

TEST_F(PadTest, DeadZonesCentreSticksUpToTheirLength) {
    InputDevices& devices = input->getDevices();
    // The dead zone is round. (5550, 5550) has a length of about 7848.9 and is centred, while
    // (5551, 5551), at about 7850.3, is not. This matches the single-axis edge between 7849 and
    // 7850 on the left stick; the right stick's edge lies between 8689 and 8690.
    const struct {
        Rawx::STICK stick;
        int16_t x, y;
        bool centred;
    } cases[] = {
        {Rawx::LEFT, 7849, 0, true},    {Rawx::LEFT, 7850, 0, false},         {Rawx::LEFT, 0, -7849, true},
        {Rawx::LEFT, 5550, 5550, true}, {Rawx::LEFT, 5551, 5551, false},      {Rawx::RIGHT, 8689, 0, true},
        {Rawx::RIGHT, 0, 8690, false},  {Rawx::RIGHT, -32768, -32768, false},
    };
    // Each case starts from a fresh PadState with one stick set, runs deadZone on pad 0 and reads
    // that stick back.
    for (const auto& c : cases) {
        PadState state;
        (c.stick == Rawx::LEFT ? state.thumbLX : state.thumbRX) = c.x;
        (c.stick == Rawx::LEFT ? state.thumbLY : state.thumbRY) = c.y;
        devices.setState(0, state);
        devices.deadZone(0, c.stick);
        const PadState after = devices.getState(0);
        const int16_t x = c.stick == Rawx::LEFT ? after.thumbLX : after.thumbRX;
        const int16_t y = c.stick == Rawx::LEFT ? after.thumbLY : after.thumbRY;
        EXPECT_EQ(x, c.centred ? 0 : c.x) << c.x << "," << c.y;
        EXPECT_EQ(y, c.centred ? 0 : c.y) << c.x << "," << c.y;
    }

    devices.deadZone(4, Rawx::LEFT);  // no fifth pad: nothing happens
    devices.checkButtonPress(17);
    EXPECT_TRUE(messages.empty());
    // setVibration on the same missing pad reports false.
    EXPECT_FALSE(input->setVibration(4, 1000));
}

}  // namespace
