/*
 * Polls the four game pads once per update, zeroes stick readings inside their dead zones and
 * broadcasts each connected pad's buttons, sticks and triggers as messages. The per-pad state
 * array is filled by update and read by checkButtonPress and getState. Because update clears each
 * slot before reading it, a state set with setState lasts only until the next update. Vibration
 * speeds are recorded beside each pad call and zeroed in the destructor.
 */
#include "core/input/InputDevices.h"

#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/message/MessageType.h"

#include <cmath>

namespace {

// Slot numbers are unsigned, so a negative int passed in wraps to a large value and fails this
// test too.
bool validPlayer(unsigned player) {
    return player < static_cast<unsigned>(Rawx::PLAYERS);
}

// The order in which held buttons are reported.
constexpr uint16_t kButtonOrder[] = {
    PadState::DPadUp,
    PadState::DPadDown,
    PadState::DPadLeft,
    PadState::DPadRight,
    PadState::Start,
    PadState::Back,
    PadState::A,
    PadState::B,
    PadState::X,
    PadState::Y,
    PadState::LeftThumb,
    PadState::RightThumb,
    PadState::LeftShoulder,
    PadState::RightShoulder,
};

// The test uses the stick's length, not each axis alone. With a dead zone of 7849, (5000, 6000)
// has a length of about 7810 and is zeroed, while (7000, 4000), at about 8062, keeps both axes.
void applyDeadZone(int16_t& x, int16_t& y, float deadZone) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (std::sqrt(fx * fx + fy * fy) <= deadZone)
        x = y = 0;
}

}  // namespace

// pump is handed the address of pads, and pads is declared first, so it is fully built before
// pump's constructor runs.
InputDevices::InputDevices() : pads(), pump(&pads), vibration(), states() {
    if (!pads.isReady())
        KV_LOG(Logger_::I_WARNING, formatText("Game pads are not available: %s", pads.startError()));
}

InputDevices::~InputDevices() {
    for (unsigned player = 0; player < static_cast<unsigned>(Rawx::PLAYERS); ++player) {
        // The stored speeds are cleared for every slot, but the motors are stopped only on
        // connected pads.
        vibration[player] = PadVibration();
        if (pads.isConnected(static_cast<int>(player)))
            pads.setVibration(static_cast<int>(player), 0, 0);
    }
}

void InputDevices::update() {
    pads.update();  // keeps held vibrations going
    for (unsigned player = 0; player < static_cast<unsigned>(Rawx::PLAYERS); ++player) {
        // Cleared before the read, so a pad that cannot be read holds zeros rather than last
        // pass's values.
        states[player] = PadState();
        if (!pads.read(static_cast<int>(player), states[player]))
            continue;
        deadZone(player, Rawx::RIGHT);
        deadZone(player, Rawx::LEFT);
        checkButtonPress(player);
    }
}

void InputDevices::deadZone(unsigned player, Rawx::STICK stick) {
    if (!validPlayer(player))
        return;
    PadState& state = states[player];
    if (stick == Rawx::RIGHT)
        applyDeadZone(state.thumbRX, state.thumbRY, kRightThumbDeadzone);
    else
        applyDeadZone(state.thumbLX, state.thumbLY, kLeftThumbDeadzone);
}

void InputDevices::checkButtonPress(unsigned player) {
    if (!validPlayer(player))
        return;
    // The copy keeps every message of this pass on one snapshot, even if a handler changes
    // states[player] in the meantime.
    const PadState state = states[player];  // a handler may poll again
    for (uint16_t bit : kButtonOrder)
        if (state.buttons & bit)
            ButtonPressed.call(static_cast<int32_t>(bit));
    LeftJoyPos.call(static_cast<int32_t>(state.thumbLX), static_cast<int32_t>(state.thumbLY));
    RightJoyPos.call(static_cast<int32_t>(state.thumbRX), static_cast<int32_t>(state.thumbRY));
    LeftTriggerPos.call(static_cast<int32_t>(state.leftTrigger));
    RightTriggerPos.call(static_cast<int32_t>(state.rightTrigger));
}

bool InputDevices::setVibration(unsigned player, uint16_t vib) {
    KV_CHECK_LOG(validPlayer(player), Logger_::I_WARNING, false, "setVibration: no game pad %u (pads are 0 to 3).",
                 player);
    // The speeds are stored before the pad call, so they are kept even when the pad rejects it.
    vibration[player].leftMotorSpeed = vib;
    vibration[player].rightMotorSpeed = vib;
    return pads.setVibration(static_cast<int>(player), vib, vib);
}

PadState InputDevices::getState(unsigned player) const {
    return validPlayer(player) ? states[player] : PadState();
}

void InputDevices::setState(unsigned player, const PadState& state) {
    if (validPlayer(player))
        states[player] = state;
}
