#pragma once

#include <cstddef>

// The few things the engine asks of a debugger: is one attached, stop in it,
// and show it a line of text. On Linux a debugger is any ptrace tracer, its
// output window is standard error.
class Debugger {
public:
    // True when a tracer (gdb, lldb, ...) is attached to this process.
    static bool isPresent();

    // Stops in the attached debugger. Without one nothing happens, and a
    // debugger that continues without swallowing the trap does not kill us.
    static void breakInto();

    // Writes text to the debugger's output (standard error), in one write so
    // lines from different sources do not interleave. Null writes nothing.
    static void output(const char* text);
    static void output(const char* text, std::size_t length);
};
