/*
 * Turns SDL events into input for the current ImGui context and decides, event by event, whether
 * the bars keep it. The outcome of each press is stored per button and per scancode, so the
 * matching release goes the same way. forgetTaken clears that routing. beginFrame turns held
 * buttons, and buttons pressed between frames, into the UI's MouseDown for the coming frame. take
 * and beginFrame work on whatever ImGui context is current, so the bars' context must be current
 * when either is called.
 */
#include "platform/devbar/BarInput.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace {

// Maps SDL's buttons to ImGui's mouse slots 0 to 4, one per kButtons entry; any other button gives
// -1 and is passed on.
int mouseIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            return -1;
    }
}

}  // namespace

bool BarInput::take(const void* nativeEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(nativeEvent);
    ImGuiIO& io = ImGui::GetIO();
    // While the pointer is held for mouse look the bars never see it.
    const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (relative)
                return false;
            io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            // WantCaptureMouse comes from the last frame that was laid out, so motion is taken
            // while that frame had the pointer over a bar or dragging one.
            return io.WantCaptureMouse;
        case SDL_MOUSEBUTTONDOWN: {
            const int b = mouseIndex(e.button.button);
            if (relative || b < 0)
                return false;
            io.MousePos = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // pressedSinceFrame keeps the press even if its release arrives before the next frame.
            held[b] = true;
            pressedSinceFrame[b] = true;
            // Stored so the matching release is taken by the same side, whatever WantCaptureMouse
            // says by then.
            buttonTaken[b] = io.WantCaptureMouse;
            return buttonTaken[b];
        }
        case SDL_MOUSEBUTTONUP: {
            const int b = mouseIndex(e.button.button);
            // Unlike a press, a release is handled in relative mode too, so a button pressed
            // before mouse look began is still let go.
            if (b < 0)
                return false;
            held[b] = false;
            // The release goes where the press went, so neither side is
            // left with a button held.
            const bool taken = buttonTaken[b];
            buttonTaken[b] = false;
            return taken;
        }
        case SDL_MOUSEWHEEL:
            if (relative)
                return false;
            io.MouseWheel += static_cast<float>(e.wheel.y);
            io.MouseWheelH += static_cast<float>(e.wheel.x);
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int sc = e.key.keysym.scancode;
            const bool down = e.type == SDL_KEYDOWN;
            // The modifiers are updated on every key event, even when the scancode falls outside
            // the table.
            const uint16_t mod = e.key.keysym.mod;
            io.KeyShift = (mod & KMOD_SHIFT) != 0;
            io.KeyCtrl = (mod & KMOD_CTRL) != 0;
            io.KeyAlt = (mod & KMOD_ALT) != 0;
            io.KeySuper = (mod & KMOD_GUI) != 0;
            // Scancodes of 512 and above fit neither KeysDown nor keyTaken, so they go to the
            // game.
            if (sc < 0 || sc >= kKeys)
                return false;
            io.KeysDown[sc] = down;
            if (down) {
                keyTaken[sc] = io.WantCaptureKeyboard;
                return keyTaken[sc];
            }
            const bool taken = keyTaken[sc];
            keyTaken[sc] = false;
            return taken;
        }
        case SDL_TEXTINPUT:
            // Typed text goes to the bars only while one of their text fields is active; otherwise
            // the game gets it.
            if (!io.WantTextInput)
                return false;
            io.AddInputCharactersUTF8(e.text.text);
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // After focus is lost the releases may never arrive, so every key and button is
                // let go here.
                std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
                held.fill(false);
            }
            return false;
        default:
            return false;
    }
}

// held and ImGui's key state are left alone; only the routing of later releases changes, so they
// go to the game.
void BarInput::forgetTaken() {
    buttonTaken.fill(false);
    keyTaken.fill(false);
}

void BarInput::beginFrame(bool pointerHeld) {
    ImGuiIO& io = ImGui::GetIO();
    for (int b = 0; b < kButtons; ++b) {
        // A click whose press and release both fall between two frames still shows as down for one
        // frame, because pressedSinceFrame is cleared only after it is read.
        io.MouseDown[b] = !pointerHeld && (held[b] || pressedSinceFrame[b]);
        pressedSinceFrame[b] = false;
    }
    // -FLT_MAX on both axes is ImGui's mark for no pointer, so nothing is hovered while mouse look
    // holds it.
    if (pointerHeld)
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}
