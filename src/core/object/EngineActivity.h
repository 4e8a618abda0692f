#pragma once

// What runs further up the stack: script calls into the engine, the game
// loop's frame, level loads and cremations. Operations that must not run
// under one of them (tearing the systems down, a second frame, a second
// level load) ask here and refuse.
class EngineActivity {
public:
    // A call from a script into the engine is on the stack.
    static bool isScriptRunning() noexcept { return scriptDepth > 0; }
    // The game loop's frame is on the stack.
    static bool isFrameRunning() noexcept { return frameRunning; }
    // A level is being loaded (its scripts build it).
    static bool isLevelLoadRunning() noexcept { return levelLoadRunning; }
    // A cremation runs (onMurder hooks, destructors, Python __del__).
    static bool isCremationRunning() noexcept;

    // The flags, for a ScopedFlag held by the code that runs the work.
    static bool& frameFlag() noexcept { return frameRunning; }
    static bool& levelLoadFlag() noexcept { return levelLoadRunning; }

    // What of the above is running, for the text of a refusal ("a script",
    // "a frame", "a level load", "a cremation"); null when nothing is.
    static const char* busyWith() noexcept;

    // Marks a script's call into the engine for its life.
    class ScriptCall {
    public:
        ScriptCall() noexcept { ++scriptDepth; }
        ~ScriptCall() { --scriptDepth; }
        ScriptCall(const ScriptCall&) = delete;
        ScriptCall& operator=(const ScriptCall&) = delete;
    };

private:
    static inline int scriptDepth = 0;
    static inline bool frameRunning = false;
    static inline bool levelLoadRunning = false;
};
