/*
 * Converts SDL's raw pad readings into the XInput-shaped PadState: kButtons moves the button bits,
 * flipAxis turns the y axes upward and scaleTrigger narrows each trigger to a byte.
 */
#include "platform/input/PadState.h"

#include <SDL_gamecontroller.h>

namespace {
struct ButtonBit {
    SDL_GameControllerButton sdl;
    uint16_t bit;
};

constexpr ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadState::DPadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadState::DPadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadState::DPadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadState::DPadRight},
    {SDL_CONTROLLER_BUTTON_START, PadState::Start},
    {SDL_CONTROLLER_BUTTON_BACK, PadState::Back},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadState::LeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadState::RightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadState::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadState::RightShoulder},
    {SDL_CONTROLLER_BUTTON_A, PadState::A},
    {SDL_CONTROLLER_BUTTON_B, PadState::B},
    {SDL_CONTROLLER_BUTTON_X, PadState::X},
    {SDL_CONTROLLER_BUTTON_Y, PadState::Y},
};
}

int16_t PadState::flipAxis(int16_t value) {
    // -32768 has no positive int16 counterpart, so it maps to 32767; any other value is negated,
    // so 100 becomes -100.
    return value == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-value);
}

uint8_t PadState::scaleTrigger(int16_t value) {
    // Keeps the top 8 of the 15 value bits: 32767 >> 7 is 255, 128 gives 1 and 127 gives 0.
    return value <= 0 ? 0 : static_cast<uint8_t>(value >> 7);
}

PadState PadState::fromReadings(const PadReadings& readings) {
    PadState state;
    for (const ButtonBit& button : kButtons)
        if (readings.buttons & (1u << button.sdl))
            state.buttons |= button.bit;
    state.thumbLX = readings.leftX;
    state.thumbLY = flipAxis(readings.leftY);
    state.thumbRX = readings.rightX;
    state.thumbRY = flipAxis(readings.rightY);
    state.leftTrigger = scaleTrigger(readings.leftTrigger);
    state.rightTrigger = scaleTrigger(readings.rightTrigger);
    return state;
}
