#pragma once

#include <string>

// What the engine asks of the process and the compiler's runtime: ending at
// once, and readable class names.
class Process {
public:
    // Ends the process with the code, flushing the C streams first but
    // running no destructors or exit handlers (the state may be broken).
    [[noreturn]] static void exitNow(int code);

    // The readable name of a type from its std::type_info::name(); the name
    // itself when it cannot be demangled.
    static std::string demangle(const char* mangledTypeName);
};
