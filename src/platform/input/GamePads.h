#pragma once

#include "platform/input/PadState.h"

#include <array>
#include <cstdint>
#include <string>

// Up to four game pads through SDL's game-controller API, each in a fixed
// slot (0-3) from the moment it is connected until it is removed. It keeps
// SDL started (SdlVideo) while it lives. The event pump tells it about pads
// being connected and removed; pads already present are opened on
// construction.
class GamePads {
public:
    static constexpr int kMaxPads = 4;

    GamePads();
    ~GamePads();  // stops every motor and closes the pads

    // False when SDL could not be started: no pad will ever connect, and
    // startError() says why.
    bool isReady() const { return started_; }
    const std::string& startError() const { return startError_; }
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    // Opens the controller at an SDL device index in the first free slot.
    // Returns the slot, or -1 when it is not a game controller, is already
    // open, cannot be opened, or all four slots are taken.
    int deviceAdded(int deviceIndex);

    // Closes the pad with this SDL instance id. Returns its slot, or -1 when
    // no slot holds it.
    int deviceRemoved(int32_t instanceId);

    // Opens every connected controller that has no slot yet.
    void openConnected();
    void closeAll();

    bool isConnected(int pad) const;
    int connectedCount() const;

    // The pad's raw readings and its state. With no pad in the slot (or a
    // slot outside 0-3) the result is all zeros and read returns false.
    bool readRaw(int pad, PadReadings& out) const;
    bool read(int pad, PadState& out) const;

    // Sets both motor speeds (0-65535) of a pad; they hold until changed, as
    // long as update() runs now and then. Returns false, with a reason when
    // error is given, for an empty slot or a pad without rumble.
    bool setVibration(int pad, uint16_t leftMotor, uint16_t rightMotor);

    // Renews held vibrations before SDL's time limit on a rumble runs out.
    void update();

private:
    struct Slot {
        void* controller = nullptr;  // the SDL game controller
        int32_t instanceId = -1;
        uint16_t leftMotor = 0;
        uint16_t rightMotor = 0;
        uint32_t rumbleSentAt = 0;  // SDL ticks of the last rumble request
    };

    bool sendRumble(Slot& slot);
    void close(Slot& slot);

    std::array<Slot, kMaxPads> slots_{};
    bool started_ = false;
    std::string startError_;
};
