#pragma once

#include <cstdint>
#include <functional>

class GamePads;

// One input or window event in the engine's terms: virtual-key numbers, the
// engine's mouse-button numbers and pad slots instead of SDL's.
struct PlatformEvent {
    enum class Type : uint8_t {
        KeyDown,          // key, repeat, scancode
        KeyUp,            // key, scancode
        TextInput,        // text
        MouseMotion,      // x, y, dx, dy
        MouseButtonDown,  // button, x, y
        MouseButtonUp,    // button, x, y
        MouseWheel,       // wheelDelta, x, y
        FocusGained,
        FocusLost,
        WindowClose,
        WindowResized,  // width, height
        PadAdded,       // pad
        PadRemoved,     // pad
    };

    Type type = Type::KeyDown;
    uint32_t windowId = 0;  // SDL id of the window the event belongs to, 0 for none
    uint32_t key = 0;       // virtual-key number, never 0 in a key event
    bool repeat = false;    // a key-down sent by the keyboard's auto-repeat
    int32_t scancode = 0;   // SDL scancode: the physical key
    char text[32] = {};     // typed text, UTF-8, zero-terminated
    int32_t x = 0;          // mouse position in client pixels, y down
    int32_t y = 0;
    int32_t dx = 0;  // mouse movement in pixels: +x right, +y towards the user
    int32_t dy = 0;
    uint32_t button = 0;     // VirtualKeys::MouseLeft ... MouseX2
    int32_t wheelDelta = 0;  // 120 a notch, positive away from the user
    int32_t width = 0;       // new client size
    int32_t height = 0;
    int32_t pad = -1;  // GamePads slot, -1 when no GamePads is attached
};

// Drains SDL's event queue into PlatformEvents and carries the program's one
// quit request. The main loop polls until poll() returns false, then asks
// quitRequested() whether to stop; events queued behind the quit stay unread.
class EventPump {
public:
    // Sees each keyboard, mouse, text and window event before it is
    // translated; returning true consumes it (an overlay UI took it). The
    // argument is the native event record (SDL's), for the platform's own
    // overlay back end.
    using RawHook = std::function<bool(const void* nativeEvent)>;

    // With pads given, the pump opens and closes them as they come and go
    // and reports their slots.
    explicit EventPump(GamePads* pads = nullptr);

    void setRawHook(RawHook hook);

    // Takes the next event the engine cares about. Returns false when the
    // queue is empty or the quit request has been reached. The first call of
    // a round also queues that round's events of the input script named by
    // KIVRA_INPUT_SCRIPT (see InputScript), when there is one.
    bool poll(PlatformEvent& out);

    // The quit primitive, for window close, Alt+F4 and the menus: queues the
    // request behind the events already waiting, so those are still handled.
    // The code of the last call becomes the program's exit code. Without a
    // running SDL event queue the request counts as reached at once.
    static void postQuit(int code);

    // True once poll() has reached a quit request (ours or SDL's own, which
    // comes when the last window closes or the process gets SIGINT/SIGTERM).
    static bool quitRequested();
    static int quitCode();

    // Forgets a reached quit request, for a program (or test) that goes on.
    static void clearQuit();

    // Translates one SDL event; false when the engine has no use for it.
    // Quit events and pad arrivals are not handled here but by poll().
    static bool translate(const void* nativeEvent, PlatformEvent& out);

private:
    bool handlePad(const void* nativeEvent, PlatformEvent& out);

    GamePads* pads_ = nullptr;
    RawHook rawHook_;
    // Rounds of polling so far (a round ends when poll() answers false); the
    // input script, when one is played, pushes each round's events as the
    // round begins.
    uint64_t round_ = 0;
    bool roundOpen_ = false;
};
