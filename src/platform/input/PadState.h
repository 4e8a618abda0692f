#pragma once

#include <cstdint>

// What SDL's game-controller API reports for one pad, before any mapping.
struct PadReadings {
    uint32_t buttons = 0;  // bit n set: SDL_GameControllerButton n is down
    int16_t leftX = 0;     // sticks: -32768..32767, +y pointing down (towards the user)
    int16_t leftY = 0;
    int16_t rightX = 0;
    int16_t rightY = 0;
    int16_t leftTrigger = 0;  // triggers: 0..32767
    int16_t rightTrigger = 0;
};

// One pad's state in the shape the input system works with: the button word
// and ranges of an XInput pad, +y pointing up, triggers 0..255.
struct PadState {
    static constexpr uint16_t DPadUp = 0x0001;
    static constexpr uint16_t DPadDown = 0x0002;
    static constexpr uint16_t DPadLeft = 0x0004;
    static constexpr uint16_t DPadRight = 0x0008;
    static constexpr uint16_t Start = 0x0010;
    static constexpr uint16_t Back = 0x0020;
    static constexpr uint16_t LeftThumb = 0x0040;
    static constexpr uint16_t RightThumb = 0x0080;
    static constexpr uint16_t LeftShoulder = 0x0100;
    static constexpr uint16_t RightShoulder = 0x0200;
    static constexpr uint16_t A = 0x1000;
    static constexpr uint16_t B = 0x2000;
    static constexpr uint16_t X = 0x4000;
    static constexpr uint16_t Y = 0x8000;

    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;

    // The state of a pad with these readings. SDL buttons without an XInput
    // counterpart (guide, paddles, touch pad) are dropped.
    static PadState fromReadings(const PadReadings& readings);

    // SDL's downward y as an upward one; -32768 becomes 32767, not overflow.
    static int16_t flipAxis(int16_t value);

    // A trigger of 0..32767 as 0..255; values below 0 count as released.
    static uint8_t scaleTrigger(int16_t value);

    bool operator==(const PadState&) const = default;
};
