#pragma once

#include "core/base/ErrorCode.h"
#include "core/base/IStringizable.h"
#include "core/base/String.h"

#include <cstdint>

// The return addresses of the running code, captured when the trace is built
// and turned into function names, source files and lines only when someone
// asks for a frame (names cost far more to find than addresses to take).
class StackTrace : public IStringizable {
public:
    // Room for one more frame than a capture ever fills.
    static constexpr unsigned MAX_STACKTRACE_FRAMES = 62;
    static constexpr unsigned kMaxCapturedFrames = MAX_STACKTRACE_FRAMES - 1;

    struct Frame {
        uintptr_t address = 0;
        String function;
        String file;
        int32_t line = 0;
        // False until the names have been looked up; each frame is looked up
        // once and the result kept.
        bool dataRetrieved = false;
    };

    // Captures the calling thread's stack. skip frames are left out, counted
    // from this constructor's own: with the default 1 the first frame is the
    // code that created the trace.
    explicit StackTrace(unsigned skip = 1);

    // Writes the trace to the log, between "-- Begin stack trace:" and
    // "-- End stack trace:", one line per frame, innermost first.
    void dumpToConsole();

    uint32_t getHash() const { return hash; }
    unsigned getFrameCount() const { return numFrames; }

    // The frame with its names resolved, or OUT_OF_BOUNDS (and a frame with
    // empty names) when frame is not below getFrameCount().
    ErrorReturn<Frame> getFrame(unsigned frame) const;

    // One "file(line): function" line per frame, innermost first.
    String toString() const override;

private:
    static void resolve(Frame& frame);

    // Equal address lists give equal hashes.
    uint32_t hash = 0;
    // Resolution fills names in lazily, also through const access.
    mutable Frame frames[MAX_STACKTRACE_FRAMES];
    uint16_t numFrames = 0;
};
