#pragma once

#include "core/base/Logger.h"

// Receives every log line as it is written (before it enters the history).
class IConsoleOutputProvider {
public:
    virtual void writeLine(Logger_::Importance level, const String& message, const String& file, int32_t line) = 0;
    virtual ~IConsoleOutputProvider() = default;
};
