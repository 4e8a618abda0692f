/*
 * Turns platform keyboard and mouse events into key, button and cursor state plus post-office
 * messages. While text-entry mode is on, it sends typed keys to the console's text buffer, and it
 * forwards pad polling and vibration to InputDevices. processEvent dispatches to processKey or
 * processMouse, which call keyDown, keyUp and the mouse methods; these update keyState and
 * mouseState before sending. processMouse stores the pixel cursor first, so mousePos and mouseMove
 * read the position of the event being handled. The noOp flag gates most changes and messages, but
 * the wheel message ignores it.
 */
#include "core/input/InputSystem.h"

#include "core/base/Check.h"
#include "core/base/Logger.h"
#include "core/input/TextBuffSystem.h"
#include "core/message/MessageType.h"
#include "core/object/FrameInProgressScope.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/input/EventPump.h"
#include "platform/input/VirtualKeys.h"

namespace {

// Codes of the keys that type no character, as the console reads them.
constexpr uint32_t kLeftArrowChar = 500;
constexpr uint32_t kUpArrowChar = 501;
constexpr uint32_t kRightArrowChar = 502;
constexpr uint32_t kDownArrowChar = 503;
constexpr uint32_t kDeleteChar = 127;

// The digit row with Shift, '0' to '9'.
constexpr char kShiftedDigits[] = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};

// One punctuation key: its virtual-key code and the character it types without and with Shift.
struct PunctuationKey {
    uint32_t key;
    char plain;
    char shifted;
};
constexpr PunctuationKey kPunctuation[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},
};

// These keys have codes that would read as printable characters but type none. For example, Page
// Up is 0x21, the code of '!', and F1 is 0x70, the code of 'p'.
bool typesNothing(uint32_t key) {
    return key == VK_SHIFT || key == VK_MENU || key == VK_CAPITAL || (key >= VK_PRIOR && key <= VK_HOME) ||
           key == VK_INSERT || (key >= VK_LWIN && key <= VK_APPS) || (key >= VK_F1 && key <= VK_F12);
}

}  // namespace

// inDev is initialized last because members are built in declaration order. Its constructor opens
// the pads.
InputSystem::InputSystem()
    : mouseX(0.0f),
      mouseY(0.0f),
      keyState(),
      mouseState(),
      noOp(false),
      textEntryMode(false),
      cursorX(0),
      cursorY(0),
      inDev() {}

InputSystem::~InputSystem() = default;

// ---- System --------------------------------------------------------------------------------

void InputSystem::systemStartup() {
    // Clearing first means no key or button counts as down from before start-up.
    clear();
    int x = 0;
    int y = 0;
    // If no window is returned, mouseX, mouseY and the stored cursor keep their previous values.
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>()) {
        window->getPlatformWindow().cursorPosition(x, y);
        storeCursor(x, y);
        // Here y is converted as read, counted from the top, whereas mousePos counts it from the
        // bottom edge.
        const WindowCoordinate at = window->convertWindowCoordinate(
            WindowCoordinate(static_cast<float>(x), static_cast<float>(y), WCS_PIXEL, WCS_PIXEL), WCS_NORMALIZED_NOWRAP,
            WCS_NORMALIZED_NOWRAP);
        mouseX = at.x;
        mouseY = at.y;
    }
    noOp = false;
}

void InputSystem::systemShutdown() {}

System::DependencyList InputSystem::systemDependencies() {
    return DependencyList{ReflectorPtr(SystemSystem::staticType)};
}

// ---- tables -----------------------------------------------------------------------------------

void InputSystem::update() {
    // Pad handlers run scripts; a cremation they ask for waits until the
    // poll is over.
    FrameInProgressScope polling;
    // The scope lives until update returns, so it covers every pad handler that inDev.update
    // triggers.
    inDev.update();
}

void InputSystem::clear() {
    keyState.fill(false);
    mouseState.fill(false);
}

uint32_t InputSystem::convertToAscii(unsigned key) {
    // Shift comes from the key table, so it needs Shift's press to have reached keyDown. Rule 3
    // lets that press through even while the console is open, unless noOp is set.
    const bool shift = keyState[VK_SHIFT];

    // A letter's virtual-key code is its upper-case ASCII code, so adding 0x20 gives lower case:
    // 'A' (65) becomes 'a' (97).
    if (key >= 'A' && key <= 'Z')
        return shift ? key : key + 0x20;
    // Example: Shift with key '3' reads kShiftedDigits[3], which is '#'.
    if (key >= '0' && key <= '9')
        return shift ? static_cast<uint32_t>(kShiftedDigits[key - '0']) : key;
    for (const PunctuationKey& p : kPunctuation)
        if (p.key == key)
            return static_cast<uint32_t>(static_cast<unsigned char>(shift ? p.shifted : p.plain));

    // Keys that type no character give the same code whatever Shift does, so
    // Shift with an arrow or a function key never types a printable
    // character.
    switch (key) {
        case VK_LEFT:
            return kLeftArrowChar;
        case VK_UP:
            return kUpArrowChar;
        case VK_RIGHT:
            return kRightArrowChar;
        case VK_DOWN:
            return kDownArrowChar;
        case VK_DELETE:
            return kDeleteChar;
        case VK_MULTIPLY:
            return '*';
        case VK_ADD:
            return '+';
        case VK_SUBTRACT:
            return '-';
        case VK_DECIMAL:
            return '.';
        case VK_DIVIDE:
            return '/';
        case VK_BACK:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_SPACE:
            return key;
        default:
            break;
    }
    // Keypad digits map in order: VK_NUMPAD0 + 7 gives '7'.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return '0' + (key - VK_NUMPAD0);
    if (typesNothing(key))
        return 0;
    // Every other key gives its own code, inside the keypad's range too
    // (0x6C, the keypad separator, gives 0x6C).
    return key;
}

void InputSystem::keyDown(unsigned key) {
    KV_CHECK_LOG(key < kKeyCount, Logger_::I_WARNING, , "InputSystem::keyDown: no key %u (codes are below %u).", key,
                 kKeyCount);
    if (noOp)
        return;
    // The table is set before the message, so a handler that calls isKeyDown sees the key down.
    keyState[key] = true;
    KeyDownMessage.call(key);
}

void InputSystem::keyUp(unsigned key) {
    KV_CHECK_LOG(key < kKeyCount, Logger_::I_WARNING, , "InputSystem::keyUp: no key %u (codes are below %u).", key,
                 kKeyCount);
    if (noOp)
        return;
    // Cleared and announced even when the key was not down.
    keyState[key] = false;
    KeyUpMessage.call(key);
}

bool InputSystem::isKeyDown(unsigned key) const {
    return key < kKeyCount && keyState[key];
}

void InputSystem::mouseDown(unsigned click) {
    KV_CHECK_LOG(click < kButtonCount, Logger_::I_WARNING, ,
                 "InputSystem::mouseDown: no mouse button %u (buttons are 1 to %u).", click, kButtonCount - 1);
    if (noOp)
        return;
    mouseState[click] = true;
    MouseDownMessage.call(click, mouseX, mouseY);
}

void InputSystem::mouseUp(unsigned click) {
    KV_CHECK_LOG(click < kButtonCount, Logger_::I_WARNING, ,
                 "InputSystem::mouseUp: no mouse button %u (buttons are 1 to %u).", click, kButtonCount - 1);
    if (noOp)
        return;
    mouseState[click] = false;
    MouseUpMessage.call(click, mouseX, mouseY);
}

void InputSystem::mouseWheel(int direction) {
    // Unlike the other mouse calls, the wheel has no noOp test and no table entry. It reuses the
    // position set by the motion handling that runs before it in processMouse.
    MouseWheelMessage.call(direction, mouseX, mouseY);
}

bool InputSystem::isMouseDown(unsigned click) const {
    return click < kButtonCount && mouseState[click];
}

// ---- cursor -----------------------------------------------------------------------------------

void InputSystem::storeCursor(int32_t x, int32_t y) {
    cursorX = x;
    cursorY = y;
}

void InputSystem::mousePos(float, float) {
    // Example: in a window 600 pixels high, a cursor at row 100 from the top becomes row 500,
    // counted up from the bottom, before it is normalized.
    if (WindowSystem2* window = getSystemDeref<WindowSystem2>()) {
        const WindowCoordinate at = window->convertWindowCoordinate(
            WindowCoordinate(static_cast<float>(cursorX), static_cast<float>(window->getHeight() - cursorY), WCS_PIXEL,
                             WCS_PIXEL),
            WCS_NORMALIZED_NOWRAP, WCS_NORMALIZED_NOWRAP);
        mouseX = at.x;
        mouseY = at.y;
    }
    // The position is updated before the noOp test, so getMouseX and getMouseY stay current even
    // while messages are dropped.
    if (noOp)
        return;
    // The first argument is the left button's stored state, so it reads true during a drag.
    MousePos.call(mouseState[VirtualKeys::MouseLeft], mouseX, mouseY);
}

void InputSystem::mouseMove(float x, float y) {
    // noOp is tested first here, so unlike mousePos, the stored position is not refreshed while
    // noOp is set.
    if (noOp)
        return;
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    if (!window)
        return;
    const WindowCoordinate at = window->convertWindowCoordinate(
        WindowCoordinate(static_cast<float>(cursorX), static_cast<float>(cursorY), WCS_PIXEL, WCS_PIXEL),
        WCS_NORMALIZED_NOWRAP, WCS_NORMALIZED_NOWRAP);
    mouseX = at.x;
    mouseY = at.y;
    // The movement goes through the same pixel-to-normalized conversion as a position, and only it
    // is sent.
    const WindowCoordinate moved = window->convertWindowCoordinate(WindowCoordinate(x, y, WCS_PIXEL, WCS_PIXEL),
                                                                   WCS_NORMALIZED_NOWRAP, WCS_NORMALIZED_NOWRAP);
    MouseMove.call(moved.x, moved.y);
}

bool InputSystem::setVibration(unsigned player, uint16_t vib) {
    return inDev.setVibration(player, vib);
}

// ---- events -------------------------------------------------------------------------------------

int32_t InputSystem::processEvent(const PlatformEvent& event) {
    switch (event.type) {
        case PlatformEvent::Type::KeyDown:
        case PlatformEvent::Type::KeyUp:
            processKey(event);
            break;
        case PlatformEvent::Type::MouseMotion:
        case PlatformEvent::Type::MouseButtonDown:
        case PlatformEvent::Type::MouseButtonUp:
        case PlatformEvent::Type::MouseWheel:
            processMouse(event);
            break;
        default:
            // Typed text is not read: the console gets characters from key
            // presses (convertToAscii).
            break;
    }
    return 0;
}

void InputSystem::processKey(const PlatformEvent& event) {
    const uint32_t k = event.key;
    // Code 0 and codes beyond the key table are dropped before any rule, so every keyState read
    // below is in range.
    if (k == 0 || k >= kKeyCount)
        return;
    const bool release = event.type == PlatformEvent::Type::KeyUp;

    // Alt is read from the key table, so its own press must have been recorded. Because this test
    // comes before the release branch, releasing F4 while Alt is held also quits.
    if (k == VK_F4 && keyState[VK_MENU]) {
        EventPump::postQuit(0);
        return;
    }
    if (release) {
        keyUp(k);
        return;
    }
    // These are handled before the console branches, so their state stays recorded while the
    // console is open. convertToAscii and the Alt+F4 test both read it.
    if (k == VK_SHIFT || k == VK_MENU) {
        keyDown(k);
        return;
    }
    // Without a TextBuffSystem, only textEntryMode flips.
    if (k == VK_OEM_3) {
        GlobalConfigSystem* config = getSystemDeref<GlobalConfigSystem>();
        if (!config || !config->getConsoleEnabled())
            return;
        if (TextBuffSystem* text = getSystemDeref<TextBuffSystem>())
            text->setOnOff();
        textEntryMode = !textEntryMode;
        return;
    }
    if (textEntryMode) {
        // Typed keys go to the buffer without touching keyState, so a key pressed in the console
        // is never marked down.
        if (TextBuffSystem* text = getSystemDeref<TextBuffSystem>())
            text->add(convertToAscii(k));
        return;
    }
    // Only the first press of a held key sends a message. Auto-repeats find it already down until
    // keyUp clears it.
    if (!keyState[k])
        keyDown(k);
}

void InputSystem::processMouse(const PlatformEvent& event) {
    // Stored before the mode check, so mousePos and mouseMove read this event's coordinates.
    storeCursor(event.x, event.y);

    // The position first, for every mouse event.
    WindowSystem2* window = getSystemDeref<WindowSystem2>();
    // Without a window, the relative branch runs and mouseMove returns at once.
    if (window && window->getCursorMode() == WindowSystem2::CURSOR_ABSOLUTE)
        mousePos(0.0f, 0.0f);
    else
        mouseMove(static_cast<float>(event.dx), static_cast<float>(event.dy));

    // Buttons and the wheel come after the position update, so their messages carry this event's
    // position.
    switch (event.type) {
        case PlatformEvent::Type::MouseButtonDown:
            mouseDown(event.button);
            break;
        case PlatformEvent::Type::MouseButtonUp:
            mouseUp(event.button);
            break;
        case PlatformEvent::Type::MouseWheel:
            mouseWheel(event.wheelDelta);
            break;
        default:
            break;
    }
}
