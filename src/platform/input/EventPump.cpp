#include "platform/input/EventPump.h"

#include "platform/input/GamePads.h"
#include "platform/input/InputScript.h"
#include "platform/input/VirtualKeys.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

namespace {
// The quit request belongs to the program, not to one pump, like a thread's
// quit message: any code may post it and the main loop reads it.
bool gQuitReached = false;
bool gQuitQueued = false;  // one quit event waits in the queue; later posts only change the code
int gQuitCode = 0;
Uint32 gQuitEventType = 0;  // registered on first use; (Uint32)-1 if SDL had none left

constexpr Uint32 kNoEventType = static_cast<Uint32>(-1);

Uint32 quitEventType() {
    if (gQuitEventType == 0)
        gQuitEventType = SDL_RegisterEvents(1);
    return gQuitEventType;
}

int32_t wheelDelta(const SDL_MouseWheelEvent& wheel) {
    float notches = wheel.preciseY != 0.0f ? wheel.preciseY : static_cast<float>(wheel.y);
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    return static_cast<int32_t>(std::lround(notches * 120.0f));
}
}

EventPump::EventPump(GamePads* pads) : pads_(pads) {}

void EventPump::setRawHook(RawHook hook) {
    rawHook_ = std::move(hook);
}

void EventPump::postQuit(int code) {
    gQuitCode = code;
    if (gQuitQueued && !SDL_WasInit(SDL_INIT_EVENTS)) {
        gQuitQueued = false;  // the queue went down with the request in it
        gQuitReached = true;
    }
    if (gQuitReached || gQuitQueued)
        return;

    SDL_Event event{};
    event.type = quitEventType();
    if (event.type != kNoEventType && SDL_PushEvent(&event) == 1)
        gQuitQueued = true;
    else
        gQuitReached = true;  // no queue to wait in: stop at once
}

bool EventPump::quitRequested() {
    return gQuitReached;
}

int EventPump::quitCode() {
    return gQuitCode;
}

void EventPump::clearQuit() {
    if (gQuitQueued && gQuitEventType != kNoEventType)
        SDL_FlushEvent(gQuitEventType);
    gQuitReached = false;
    gQuitQueued = false;
    gQuitCode = 0;
}

bool EventPump::poll(PlatformEvent& out) {
    if (!roundOpen_) {
        roundOpen_ = true;
        ++round_;
        if (InputScript* script = InputScript::fromEnvironment())
            script->push(round_);
    }
    SDL_Event event;
    while (!gQuitReached && SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == gQuitEventType && gQuitEventType != kNoEventType)) {
            gQuitReached = true;
            gQuitQueued = false;
            roundOpen_ = false;
            return false;
        }
        if (event.type == SDL_CONTROLLERDEVICEADDED || event.type == SDL_CONTROLLERDEVICEREMOVED) {
            if (handlePad(&event, out))
                return true;
            continue;
        }
        if (rawHook_ && rawHook_(&event))
            continue;
        if (translate(&event, out))
            return true;
    }
    if (gQuitQueued) {
        // The queue ran dry without the request in it: someone flushed it,
        // or it was posted while this round of polling ran (SDL hands out
        // only the events queued before the round began). The request still
        // stands; a copy left waiting must not end a later round again.
        gQuitQueued = false;
        gQuitReached = true;
        if (gQuitEventType != 0 && gQuitEventType != kNoEventType)
            SDL_FlushEvent(gQuitEventType);
    }
    roundOpen_ = false;
    return false;
}

bool EventPump::handlePad(const void* nativeEvent, PlatformEvent& out) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(nativeEvent);
    out = PlatformEvent{};
    const bool added = event.type == SDL_CONTROLLERDEVICEADDED;
    out.type = added ? PlatformEvent::Type::PadAdded : PlatformEvent::Type::PadRemoved;
    if (!pads_)
        return true;
    // Pads already opened at start-up arrive here as well; they keep their slot
    // and are not reported twice.
    out.pad = added ? pads_->deviceAdded(event.cdevice.which) : pads_->deviceRemoved(event.cdevice.which);
    return out.pad >= 0;
}

bool EventPump::translate(const void* nativeEvent, PlatformEvent& out) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(nativeEvent);
    out = PlatformEvent{};
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.type = event.type == SDL_KEYDOWN ? PlatformEvent::Type::KeyDown : PlatformEvent::Type::KeyUp;
            out.windowId = event.key.windowID;
            out.key = VirtualKeys::fromSdl(event.key.keysym.sym, event.key.keysym.scancode);
            out.repeat = event.type == SDL_KEYDOWN && event.key.repeat != 0;
            out.scancode = event.key.keysym.scancode;
            return out.key != 0;

        case SDL_TEXTINPUT:
            out.type = PlatformEvent::Type::TextInput;
            out.windowId = event.text.windowID;
            static_assert(sizeof(out.text) >= sizeof(event.text.text));
            std::memcpy(out.text, event.text.text, sizeof(event.text.text));
            out.text[sizeof(out.text) - 1] = '\0';
            return out.text[0] != '\0';

        case SDL_MOUSEMOTION:
            out.type = PlatformEvent::Type::MouseMotion;
            out.windowId = event.motion.windowID;
            out.x = event.motion.x;
            out.y = event.motion.y;
            out.dx = event.motion.xrel;
            out.dy = event.motion.yrel;
            return true;

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.type = event.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::Type::MouseButtonDown
                                                         : PlatformEvent::Type::MouseButtonUp;
            out.windowId = event.button.windowID;
            out.button = VirtualKeys::mouseButtonFromSdl(event.button.button);
            out.x = event.button.x;
            out.y = event.button.y;
            return out.button != 0;

        case SDL_MOUSEWHEEL:
            out.type = PlatformEvent::Type::MouseWheel;
            out.windowId = event.wheel.windowID;
            out.wheelDelta = wheelDelta(event.wheel);
            out.x = event.wheel.mouseX;
            out.y = event.wheel.mouseY;
            return out.wheelDelta != 0;

        case SDL_WINDOWEVENT:
            out.windowId = event.window.windowID;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.type = PlatformEvent::Type::FocusGained;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.type = PlatformEvent::Type::FocusLost;
                    return true;
                case SDL_WINDOWEVENT_CLOSE:
                    out.type = PlatformEvent::Type::WindowClose;
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out.type = PlatformEvent::Type::WindowResized;
                    out.width = event.window.data1;
                    out.height = event.window.data2;
                    return true;
                default:
                    return false;
            }

        default:
            return false;
    }
}
