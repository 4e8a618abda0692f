#pragma once

#include "platform/input/EventPump.h"
#include "platform/input/GamePads.h"
#include "platform/input/PadState.h"

#include <array>
#include <cstdint>

namespace Rawx {
// The device classes the input system reads.
enum CONTROLS : int32_t {
    KEYBOARD = 0,
    MOUSE = 1,
    CON_PS2 = 2,
    INPUT_SIZE = 3,
};
// The four game-pad slots.
enum CON_360 : int32_t {
    PLAYER_1 = 0,
    PLAYER_2 = 1,
    PLAYER_3 = 2,
    PLAYER_4 = 3,
    PLAYERS = 4,
};
enum STICK : int32_t {
    RIGHT = 0,
    LEFT = 1,
    STICKS = 2,
};
}  // namespace Rawx

// Both motor speeds of one pad (0-65535 each; the left motor is the heavy
// one).
struct PadVibration {
    uint16_t leftMotorSpeed = 0;
    uint16_t rightMotorSpeed = 0;
};

// The input devices of the game: the keyboard and mouse arrive as events
// through the event pump (which this object registers with the platform, and
// which the main loop drains into the window), the four game pads are polled
// once per main-loop pass and turned into the pad messages.
//
// The pad messages carry no pad number: every connected pad sends the same
// messages.
class InputDevices {
public:
    // A stick whose length is at most its dead zone counts as centred.
    static constexpr float kLeftThumbDeadzone = 7849.0f;
    static constexpr float kRightThumbDeadzone = 8689.0f;

    // Opens the pads already connected; later ones are opened as the pump
    // reports them.
    InputDevices();
    // Stops every pad's motors.
    ~InputDevices();
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // The queue of keyboard, mouse, window and pad-arrival events.
    EventPump& getEventPump() { return pump; }
    GamePads& getPads() { return pads; }

    // Polls the four pads in order. A pad that is not connected is skipped
    // (its stored state stays zero); for every other pad the dead zones are
    // applied (right stick first) and checkButtonPress sends its messages.
    void update();

    // Zeroes both axes of one stick of a pad's stored state when the stick's
    // length is at most its dead zone (Rawx::RIGHT: the right stick and
    // 8689; any other value: the left stick and 7849). Values beyond the dead
    // zone stay as they are. Pads outside 0-3 are ignored.
    void deadZone(unsigned player, Rawx::STICK stick);

    // Sends the messages of one pad's stored state: "ButtonPressed" (bit) for
    // every button held, in the order up, down, left, right, Start, Back, A,
    // B, X, Y, left stick, right stick, left shoulder, right shoulder; then,
    // whatever the values, "LeftJoyPos" (x, y), "RightJoyPos" (x, y),
    // "LeftTriggerPos" (0-255) and "RightTriggerPos" (0-255). Pads outside
    // 0-3 send nothing.
    void checkButtonPress(unsigned player);

    // Sets both motor speeds of a pad to `vib`. False for a pad outside 0-3,
    // an empty slot or a pad without motors.
    bool setVibration(unsigned player, uint16_t vib);

    // The state read by the last poll (zeros for a pad outside 0-3).
    PadState getState(unsigned player) const;
    // Overwrites a pad's stored state (for tools and tests that drive the
    // dead zones and messages without hardware).
    void setState(unsigned player, const PadState& state);

private:
    GamePads pads;
    EventPump pump;
    std::array<PadVibration, Rawx::PLAYERS> vibration;
    std::array<PadState, Rawx::PLAYERS> states;
};
