/*
 * Keeps up to four SDL game controllers in fixed slots and serves their readings and rumble. The
 * constructor starts SDL and opens the pads already present; deviceAdded and deviceRemoved then
 * keep slots_ in step with hot-plugging, matching removals by SDL instance id. readRaw fills
 * PadReadings from SDL, and read turns those into a PadState. setVibration stores motor speeds in
 * the slot and sends a timed rumble, which update() must resend before SDL lets it lapse.
 */
#include "platform/input/GamePads.h"

#include "platform/os/PlatformFailure.h"
#include "platform/window/SdlVideo.h"

#include <SDL.h>

namespace {
SDL_GameController* sdlPad(void* controller) {
    return static_cast<SDL_GameController*>(controller);
}
}

namespace {
// readRaw sets bit n of PadReadings::buttons for each SDL button n, so a button index of 32 or
// more would shift past the 32-bit word.
static_assert(SDL_CONTROLLER_BUTTON_MAX <= 32, "SDL buttons must fit the readings' bit word");

// SDL ends a rumble after at most this long; held vibrations are renewed well
// before that.
constexpr uint32_t kRumbleMs = 0xFFFF;
// A 65535 ms rumble renewed every 30000 ms leaves about 35 s of margin, so a late update() still
// renews a held vibration before it stops.
constexpr uint32_t kRumbleRenewMs = 30000;

bool validPad(int pad) {
    return pad >= 0 && pad < GamePads::kMaxPads;
}
}

GamePads::GamePads() {
    // The destructor stops SDL only when this start succeeded; on failure the reason is kept for
    // startError().
    started_ = SdlVideo::start();
    if (started_)
        openConnected();
    else
        startError_ = PlatformFailure::last();
}

GamePads::~GamePads() {
    // Pads are closed while SDL still runs, before the matching stop.
    closeAll();
    if (started_)
        SdlVideo::stop();
}

int GamePads::deviceAdded(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex))
        return -1;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A device already held in a slot is not opened a second time, even if it is reported again
    // after openConnected opened it.
    for (const Slot& slot : slots_)
        if (slot.controller && slot.instanceId == id)
            return -1;

    for (int pad = 0; pad < kMaxPads; ++pad) {
        Slot& slot = slots_[pad];
        if (slot.controller)
            continue;
        // Clears anything left from an earlier pad; if the open fails, the slot stays empty and no
        // later slot is tried.
        slot = Slot{};
        slot.controller = SDL_GameControllerOpen(deviceIndex);
        if (!slot.controller)
            return -1;
        // Removals arrive by instance id, not by device index, so the id is stored here for
        // deviceRemoved.
        slot.instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(sdlPad(slot.controller)));
        SDL_GameControllerSetPlayerIndex(sdlPad(slot.controller), pad);  // lights the player LED where there is one
        return pad;
    }
    return -1;
}

int GamePads::deviceRemoved(int32_t instanceId) {
    for (int pad = 0; pad < kMaxPads; ++pad) {
        if (slots_[pad].controller && slots_[pad].instanceId == instanceId) {
            close(slots_[pad]);
            return pad;
        }
    }
    return -1;
}

void GamePads::openConnected() {
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index)
        deviceAdded(index);
}

void GamePads::closeAll() {
    for (Slot& slot : slots_)
        close(slot);
}

void GamePads::close(Slot& slot) {
    if (slot.controller) {
        if (slot.leftMotor || slot.rightMotor)
            SDL_GameControllerRumble(sdlPad(slot.controller), 0, 0, 0);
        SDL_GameControllerClose(sdlPad(slot.controller));
    }
    slot = Slot{};
}

bool GamePads::isConnected(int pad) const {
    // The slot bound is checked before slots_ is indexed; a detached controller that is not yet
    // removed counts as not connected.
    return validPad(pad) && slots_[pad].controller && SDL_GameControllerGetAttached(sdlPad(slots_[pad].controller));
}

int GamePads::connectedCount() const {
    int count = 0;
    for (int pad = 0; pad < kMaxPads; ++pad)
        count += isConnected(pad) ? 1 : 0;
    return count;
}

bool GamePads::readRaw(int pad, PadReadings& out) const {
    // Zeroed first, so every false return leaves all-zero readings.
    out = PadReadings{};
    if (!isConnected(pad))
        return false;

    SDL_GameController* controller = sdlPad(slots_[pad].controller);
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
        if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(button)))
            out.buttons |= 1u << button;
    out.leftX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    out.leftY = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    out.rightX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    out.rightY = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY);
    out.leftTrigger = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    out.rightTrigger = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return true;
}

bool GamePads::read(int pad, PadState& out) const {
    PadReadings readings;
    const bool connected = readRaw(pad, readings);
    out = connected ? PadState::fromReadings(readings) : PadState{};
    return connected;
}

bool GamePads::sendRumble(Slot& slot) {
    // The time is taken before the request, so a failed send also restarts the renewal clock.
    slot.rumbleSentAt = SDL_GetTicks();
    // With both motors at 0 the duration is 0, which ends the rumble.
    const uint32_t duration = (slot.leftMotor || slot.rightMotor) ? kRumbleMs : 0;
    // XInput's left motor is the heavy, low-frequency one.
    if (SDL_GameControllerRumble(sdlPad(slot.controller), slot.leftMotor, slot.rightMotor, duration) != 0)
        return PlatformFailure::fail(std::string("Could not set the pad's vibration: ") + SDL_GetError());
    return true;
}

bool GamePads::setVibration(int pad, uint16_t leftMotor, uint16_t rightMotor) {
    if (!isConnected(pad))
        return PlatformFailure::fail("No game pad in slot " + std::to_string(pad));
    Slot& slot = slots_[pad];
    slot.leftMotor = leftMotor;
    slot.rightMotor = rightMotor;
    if (sendRumble(slot))
        return true;
    slot.leftMotor = slot.rightMotor = 0;  // nothing to renew on a pad that cannot rumble
    return false;
}

void GamePads::update() {
    const uint32_t now = SDL_GetTicks();
    for (int pad = 0; pad < kMaxPads; ++pad) {
        Slot& slot = slots_[pad];
        // Unsigned subtraction stays correct across tick wrap-around: a rumble sent at 10000 with
        // now at 40000 gives 30000, which triggers a renewal.
        if (isConnected(pad) && (slot.leftMotor || slot.rightMotor) && now - slot.rumbleSentAt >= kRumbleRenewMs)
            sendRumble(slot);
    }
}
