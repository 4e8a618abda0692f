/*
 * Ends the process without running destructors, and turns mangled type names into readable ones
 * through the C++ ABI's demangler.
 */
#include "platform/os/Process.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

void Process::exitNow(int code) {
    std::fflush(nullptr);
    _exit(code);
}

std::string Process::demangle(const char* mangledTypeName) {
    if (!mangledTypeName)
        return std::string();
    int status = 0;
    // The demangler returns malloc'd memory, so free releases it; status 0 means success.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangledTypeName, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangledTypeName);
}
