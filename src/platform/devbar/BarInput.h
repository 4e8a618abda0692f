#pragma once

#include <array>

// Which window events the developer bars take, fed to the UI context that
// is current: the pointer while it is free (never while it is held for mouse
// look), the keys while a bar has the keyboard, and typed text while a field
// wants it. A release goes where its press went, so neither the bars nor the
// game is left with a button or key held.
class BarInput {
public:
    // True when the bars took the event (the platform's native event record).
    bool take(const void* nativeEvent);
    // The bars are not being drawn: nothing pressed now belongs to them.
    void forgetTaken();
    // At the start of a frame: the UI sees each button held now or pressed
    // since the last frame (a click between two frames still counts), and
    // no pointer while it is held for mouse look.
    void beginFrame(bool pointerHeld);

private:
    static constexpr int kButtons = 5;
    static constexpr int kKeys = 512;

    std::array<bool, kButtons> held{};
    std::array<bool, kButtons> pressedSinceFrame{};
    std::array<bool, kButtons> buttonTaken{};
    std::array<bool, kKeys> keyTaken{};
};
