#pragma once

#include "core/base/String.h"
#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"

#include <deque>
#include <string>

// What the user types while the developer console is open. The input system
// turns each key press into a character code (InputSystem::convertToAscii)
// and hands it to add() instead of sending a key message; the console takes
// one piece of it per frame with getText() and acts on it.
//
// The console acts on a piece as a whole: it is either one of the tokens
// "UP", "DOWN", "TAB", "\n" (Enter) and the one-character text of code 8
// (Backspace), or a run of printable characters to insert. So typed input is
// kept as a queue of such pieces, in the order typed, and getText() hands out
// the oldest: "ls" then Enter within one frame reaches the console as "ls"
// in one frame and "\n" in the next, and nothing typed is lost.
//
// The system also holds the on/off flag the console reads to know whether it
// is shown (false: shown); the console key negates it.
class TextBuffSystem : public System {
    ENABLE_REFLECTOR_AND_DC(TextBuffSystem)
public:
    // Nothing to start or stop; depends on the registry only; no updaters.
    void systemStartup() override;
    void systemShutdown() override;
    DependencyList systemDependencies() override;
    // Nothing; not scheduled.
    virtual void doFrame();

    // Takes one character code of convertToAscii:
    //   9 "TAB", 8 the Backspace character, 13 "\n", 501 "UP", 503 "DOWN":
    //     queued as a piece of their own;
    //   32 to 126: the character, appended to the run of characters typed
    //     since the last token;
    //   anything else (the left and right arrows 500 and 502, Delete 127,
    //     Escape 27, 0, ...): ignored.
    void add(unsigned key);
    // The oldest piece, taken out of the queue; the empty text when nothing
    // is waiting. A run of characters that reads like a token ("UP", typed
    // with Shift) is handed out one character at a time, so the console never
    // mistakes typed text for a key.
    String getText();
    // Forgets everything typed.
    void clear();
    // Negates the on/off flag.
    void setOnOff();
    // The on/off flag: true after construction and while the console is
    // closed.
    bool getOnOff();

    // The number of pieces waiting.
    size_t getPendingCount() const { return pending.size(); }

private:
    TextBuffSystem();
    ~TextBuffSystem() override;

    struct Piece {
        std::string text;
        bool token;  // a key's token, not typed characters
    };

    // Typed pieces, oldest first.
    std::deque<Piece> pending;
    bool onOff;
};
