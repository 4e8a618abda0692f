#pragma once

#include <cstdint>

// The engine names keys by Windows virtual-key numbers everywhere above the
// platform layer: scripts, gameplay, the console and the editor all compare
// against these values, so they must not change.
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_CLEAR = 0x0C;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;  // Caps Lock
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;  // Page Up
inline constexpr uint32_t VK_NEXT = 0x22;   // Page Down
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_SNAPSHOT = 0x2C;  // Print Screen
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
// Digits are '0' (0x30) to '9' (0x39), letters 'A' (0x41) to 'Z' (0x5A).
inline constexpr uint32_t VK_0 = 0x30;
inline constexpr uint32_t VK_A = 0x41;
inline constexpr uint32_t VK_LWIN = 0x5B;
inline constexpr uint32_t VK_RWIN = 0x5C;
inline constexpr uint32_t VK_APPS = 0x5D;     // the menu key
inline constexpr uint32_t VK_NUMPAD0 = 0x60;  // keypad digits 0x60 to 0x69
inline constexpr uint32_t VK_MULTIPLY = 0x6A;
inline constexpr uint32_t VK_ADD = 0x6B;
inline constexpr uint32_t VK_SUBTRACT = 0x6D;
inline constexpr uint32_t VK_DECIMAL = 0x6E;
inline constexpr uint32_t VK_DIVIDE = 0x6F;
inline constexpr uint32_t VK_F1 = 0x70;  // F1 to F24 are 0x70 to 0x87
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_F12 = 0x7B;
inline constexpr uint32_t VK_NUMLOCK = 0x90;
inline constexpr uint32_t VK_SCROLL = 0x91;
// Punctuation keys, named by their place on a US keyboard.
inline constexpr uint32_t VK_OEM_1 = 0xBA;       // ;:
inline constexpr uint32_t VK_OEM_PLUS = 0xBB;    // =+
inline constexpr uint32_t VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr uint32_t VK_OEM_MINUS = 0xBD;   // -_
inline constexpr uint32_t VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr uint32_t VK_OEM_2 = 0xBF;       // /?
inline constexpr uint32_t VK_OEM_3 = 0xC0;       // `~ : the console key
inline constexpr uint32_t VK_OEM_4 = 0xDB;       // [{
inline constexpr uint32_t VK_OEM_5 = 0xDC;       // \|
inline constexpr uint32_t VK_OEM_6 = 0xDD;       // ]}
inline constexpr uint32_t VK_OEM_7 = 0xDE;       // '"
inline constexpr uint32_t VK_OEM_102 = 0xE2;     // the extra key beside left Shift on ISO keyboards

// Translation from SDL's key and mouse-button numbers to the engine's.
class VirtualKeys {
public:
    // Mouse buttons as the engine numbers them (SDL has middle and right the
    // other way round). 0 is no button; tables of buttons have ButtonCount slots.
    static constexpr uint32_t MouseLeft = 1;
    static constexpr uint32_t MouseRight = 2;
    static constexpr uint32_t MouseMiddle = 3;
    static constexpr uint32_t MouseX1 = 4;
    static constexpr uint32_t MouseX2 = 5;
    static constexpr uint32_t ButtonCount = 6;

    // Every virtual-key number this layer produces is below KeyCount.
    static constexpr uint32_t KeyCount = 256;

    // The virtual key of an SDL key event, 0 when the key has none.
    // Letters and digits follow the layout (the key that types 'q' is 'Q'),
    // other named keys follow their SDL keycode, and punctuation keys follow
    // their physical place, so the console key and the OEM keys sit where a
    // US keyboard has them whatever the layout prints on them.
    static uint32_t fromSdl(int32_t sdlKeycode, int32_t sdlScancode);

    // The virtual key at a physical key position, 0 for none or a value
    // outside SDL's scancode range.
    static uint32_t fromScancode(int32_t sdlScancode);

    // The engine's number of an SDL mouse button (SDL_BUTTON_*), 0 for
    // buttons the engine does not know.
    static uint32_t mouseButtonFromSdl(uint8_t sdlButton);
};
