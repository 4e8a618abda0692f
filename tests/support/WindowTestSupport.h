#pragma once

// The game window, the input system and the messages they send, under SDL's
// offscreen driver: a system registry whose window opens windowed at a known
// mode, synthetic SDL events handled through the window procedure, and a
// recorder of every input message in the order sent.

#include "support/FakeReflectedThing.h"
#include "support/LogCapture.h"
#include "support/RecordingCall.h"

#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"
#include "core/input/InputSystem.h"
#include "core/input/TextBuffSystem.h"
#include "core/message/MessageType.h"
#include "core/message/PostOffice.h"
#include "core/object/ObjectMap.h"
#include "core/system/GlobalConfigSystem.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowSystem2.h"
#include "platform/input/EventPump.h"
#include "platform/window/SdlVideo.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace windowtest {

// One delivered message: its type's text and the sender's arguments.
struct Message {
    std::string type;
    std::vector<Variant> args;

    int64_t integer(size_t i) const { return i < args.size() ? args[i].get<int64_t>().value : -999999; }
    double real(size_t i) const { return i < args.size() ? args[i].get<double>().value : -999999.0; }
    bool flag(size_t i) const { return i < args.size() && args[i].get<bool>().value; }
};

// A handler of every input message. It lives as long as the program (the
// post office keeps its handlers) and records only while a test points it at
// a list.
class MessageRecorder : public RecordingCall<Message> {
public:
    static MessageRecorder& instance() {
        static MessageRecorder* recorder = new MessageRecorder();
        return *recorder;
    }

    // Subscribes to every message of the input system (again: no effect).
    void subscribe() {
        forEachType([this](const ReflectorPtr& t) { PostOffice().registerMessageHandler(t, ReflectorPtr(this)); });
    }
    // Withdraws from them all, so that tests run after it in the same
    // program see only their own handlers.
    void unsubscribe() {
        forEachType([this](const ReflectorPtr& t) { PostOffice().unregisterMessageHandler(t, ReflectorPtr(this)); });
    }

private:
    template <class F>
    static void forEachType(F&& f) {
        const MessageType* types[] = {&KeyDownMessage,    &KeyUpMessage, &MouseDownMessage, &MouseUpMessage,
                                      &MouseWheelMessage, &MousePos,     &MouseMove,        &ButtonPressed,
                                      &LeftJoyPos,        &RightJoyPos,  &LeftTriggerPos,   &RightTriggerPos};
        for (const MessageType* type : types)
            f(ReflectorPtr(type));
    }

private:
    MessageRecorder() : RecordingCall<Message>("MessageRecorder"_s, 4) {}
};

using ::LogCapture;

// The window opens windowed at the first mode of the adapter's list.
inline bool configureWindowed(const Handle<Object>& system, String&) {
    if (WindowSystem2* window = checked_handle_cast<WindowSystem2>(system).lookup().get())
        window->setFullScreen(false);
    return true;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SystemSystem::bootstrap();
        ASSERT_NE(SystemSystem::getInstance(), nullptr);
        previousConfigurator = SystemSystem::setSystemConfigurator(&configureWindowed);
        input = getSystemDeref<InputSystem>();
        window = getSystemDeref<WindowSystem2>();
        ASSERT_NE(input, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->getPlatformWindow().isOpen());
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
        MessageRecorder::instance().subscribe();
        MessageRecorder::instance().sink = &messages;
    }

    void TearDown() override {
        MessageRecorder::instance().sink = nullptr;
        MessageRecorder::instance().unsubscribe();
        SystemSystem::setSystemConfigurator(previousConfigurator);
        SystemSystem::shutdown();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
    }

    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    static SDL_Event key(bool down, SDL_Keycode sym, SDL_Scancode scancode, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = scancode;
        return event;
    }
    static SDL_Event press(SDL_Keycode sym, SDL_Scancode scancode, bool repeat = false) {
        return key(true, sym, scancode, repeat);
    }
    static SDL_Event release(SDL_Keycode sym, SDL_Scancode scancode) { return key(false, sym, scancode); }

    static SDL_Event motion(int x, int y, int dx, int dy) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        return event;
    }
    static SDL_Event button(bool down, uint8_t sdlButton, int x, int y) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = sdlButton;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        return event;
    }
    static SDL_Event wheel(int notches, int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.mouseX = x;
        event.wheel.mouseY = y;
        return event;
    }
    static SDL_Event windowEvent(SDL_WindowEventID kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = kind;
        return event;
    }

    // Handles everything pushed so far, as the main loop does; the recorded
    // messages are what it sent. Answers pumpMessages' result.
    bool pump() { return window->pumpMessages(); }

    // The types of the recorded messages, in order.
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const Message& m : messages)
            out.push_back(m.type);
        return out;
    }

    std::vector<Message> messages;
    InputSystem* input = nullptr;
    WindowSystem2* window = nullptr;
    SystemSystem::SystemConfigurator previousConfigurator = nullptr;
};

}  // namespace windowtest
