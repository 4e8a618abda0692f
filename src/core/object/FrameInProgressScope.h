#pragma once

// Marks the running of a frame: while one of these exists, cremateDeadObjects
// frees nothing. Frame work (updaters, message handlers, scripts) holds raw
// pointers to the objects it is working on further up the stack, so a
// cremation that a script asks for in the middle of a frame is only recorded;
// the end of the outermost scope performs it.
//
// Scopes nest; only the outermost one's end cremates.
class FrameInProgressScope {
public:
    FrameInProgressScope();
    ~FrameInProgressScope();

    FrameInProgressScope(const FrameInProgressScope&) = delete;
    FrameInProgressScope& operator=(const FrameInProgressScope&) = delete;

    // True while any scope exists.
    static bool isActive();
    // True when a cremation was asked for during the current frame.
    static bool isCremationRequested();
};
