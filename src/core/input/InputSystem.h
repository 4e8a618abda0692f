#pragma once

#include "core/input/InputDevices.h"
#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"

#include <array>
#include <cstdint>

struct PlatformEvent;

// Reads the keyboard, the mouse and up to four game pads and turns every
// change into a message of the global post office:
//   "KeyDownMessage" (key), "KeyUpMessage" (key): Windows virtual-key codes;
//   "MouseDownMessage", "MouseUpMessage" (button 1-5, x, y): 1 left, 2 right,
//     3 middle, 4 and 5 the extra buttons;
//   "MouseWheelMessage" (delta, x, y): 120 a notch, positive away from the
//     user;
//   "MousePos" (left button down, x, y) while the cursor is absolute,
//   "MouseMove" (dx, dy) while it is relative;
//   and the pad messages of InputDevices.
// Positions and movements are in normalized window units (see
// WindowCoordinate); x grows to the right; y grows downwards in relative
// mode and upwards from the bottom edge in absolute mode (menus and the
// cursor picture are laid out from the bottom).
//
// Keyboard rules, the first that applies wins:
//   1. F4 pressed or released while Alt is held posts the quit request (code
//      0); F4 sends no message;
//   2. a release sends "KeyUpMessage";
//   3. a press of Shift or Alt sends "KeyDownMessage" every time, auto-repeats
//      included;
//   4. the console key (192) opens and closes the console (the text-entry
//      mode and TextBuffSystem's on/off flag are negated together) when the
//      global configuration's consoleEnabled is set, and does nothing at all
//      otherwise; it never sends a message;
//   5. while the console is open, every other press goes to TextBuffSystem
//      as a character (convertToAscii) instead of a message;
//   6. any other press sends "KeyDownMessage" once: auto-repeats of a key
//      that is down send nothing.
//
// A system, created on first request; the window procedure hands it every
// keyboard and mouse event, and the main loop polls the pads with update()
// once per pass.
class InputSystem : public System {
    ENABLE_REFLECTOR_AND_DC(InputSystem)
public:
    // Sizes of the key table (virtual-key codes) and the button table (button
    // numbers; element 0 is not used).
    static constexpr uint32_t kKeyCount = 65536;
    static constexpr uint32_t kButtonCount = 6;

    // Clears the tables, reads the cursor's place in the window (creating the
    // window first if it does not exist yet) and clears noOp.
    void systemStartup() override;
    void systemShutdown() override;
    // The registry only.
    DependencyList systemDependencies() override;

    // Polls the pads (InputDevices::update).
    void update();
    // Every key and button up; noOp is left as it is.
    void clear();
    // The character a key types for the console, Shift read from the key
    // table:
    //   - letters: lower case, upper case with Shift;
    //   - digit keys: the digit, with Shift the symbol above it;
    //   - the punctuation keys (US layout): their character, with Shift the
    //     shifted one;
    //   - keys that type no character are the same with or without Shift:
    //     arrows 500-503 (left, up, right, down), Delete 127, the keypad its
    //     digits and operators, Backspace 8, Tab 9, Enter 13, Escape 27,
    //     Space 32; Shift, Alt, Caps Lock, Page Up/Down, End, Home, Insert,
    //     the Windows and menu keys, F1-F12 and every other key whose code
    //     would read as a printable character 0; the remaining codes as they
    //     are (none of them printable).
    uint32_t convertToAscii(unsigned key);

    // Unless noOp: marks the key down and sends "KeyDownMessage" (key).
    void keyDown(unsigned key);
    // Unless noOp: marks the key up and sends "KeyUpMessage" (key), also
    // when it was not down.
    void keyUp(unsigned key);
    bool isKeyDown(unsigned key) const;
    // Unless noOp: marks the button down and sends "MouseDownMessage"
    // (click, mouseX, mouseY).
    void mouseDown(unsigned click);
    // Unless noOp: marks the button up and sends "MouseUpMessage".
    void mouseUp(unsigned click);
    // Sends "MouseWheelMessage" (direction, mouseX, mouseY).
    void mouseWheel(int direction);
    bool isMouseDown(unsigned click) const;
    // Key codes from 65536 on and button numbers from 6 on are outside the
    // tables: the calls above warn and change nothing (isKeyDown and
    // isMouseDown answer false).

    // Absolute-cursor update: takes the cursor's last known place in the
    // window, with y counted up from the bottom edge, as (mouseX, mouseY);
    // unless noOp, sends "MousePos" (left button down, mouseX, mouseY). The
    // arguments are not used.
    void mousePos(float x, float y);
    // Relative-cursor update: unless noOp, takes the cursor's last known
    // place (y counted down from the top) as (mouseX, mouseY) and sends
    // "MouseMove" with the movement (x, y), given in pixels, in normalized
    // units.
    void mouseMove(float x, float y);
    float getMouseX() { return mouseX; }
    float getMouseY() { return mouseY; }

    // Both motors of pad `player` (0-3) at speed `vib`; false when the pad
    // cannot vibrate.
    bool setVibration(unsigned player, uint16_t vib);

    // The window procedure's share: one keyboard or mouse event. Other
    // events are ignored. Answers 0.
    int32_t processEvent(const PlatformEvent& event);

    // The devices: the event pump that the main loop drains, and the pads.
    InputDevices& getDevices() { return inDev; }
    EventPump& getEventPump() { return inDev.getEventPump(); }

    // Whether typed keys go to the console (the text-entry mode).
    bool isTextEntryMode() const { return textEntryMode; }
    // While set, key and button changes and cursor messages are dropped.
    bool getNoOp() const { return noOp; }

private:
    InputSystem();
    ~InputSystem() override;

    void processKey(const PlatformEvent& event);
    void processMouse(const PlatformEvent& event);
    // The cursor's place in client pixels as the last mouse event (or the
    // start-up read) reported it.
    void storeCursor(int32_t x, int32_t y);

    float mouseX;
    float mouseY;
    std::array<bool, kKeyCount> keyState;
    std::array<bool, kButtonCount> mouseState;
    bool noOp;
    bool textEntryMode;
    int32_t cursorX;
    int32_t cursorY;
    InputDevices inDev;
};
