/*
 * Collects each log line written while the capture exists: the constructor adds it to the Logger's
 * output providers and the destructor removes it. Each line keeps its importance, message, file
 * and line number. Tests then count lines whose message contains a substring, optionally only at
 * one importance.
 */
#pragma once

// The log lines written while a capture exists, for tests that check what
// was reported.

#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"
#include "core/base/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LogCapture : public IConsoleOutputProvider {
public:
    struct Line {
        Logger_::Importance level;
        std::string message;
        std::string file;
        int32_t line;
    };

    LogCapture() { Logger().addOutputProvider(this); }
    ~LogCapture() override { Logger().removeOutputProvider(this); }
    // Registration is tied to this object's address, so copying is forbidden.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void writeLine(Logger_::Importance level, const String& message, const String& file, int32_t line) override {
        // The message and file are copied into std::string, so stored lines stay valid after the
        // call.
        lines.push_back(Line{level, std::string(message.view()), std::string(file.view()), line});
    }

    // Lines whose message holds `part` (at `level` only, when given).
    size_t count(const std::string& part) const {
        // Matches are substrings, so "fail" counts both "fail one" and "failed": n is 2.
        size_t n = 0;
        for (const Line& l : lines)
            n += l.message.find(part) != std::string::npos;
        return n;
    }
    size_t count(const std::string& part, Logger_::Importance level) const {
        size_t n = 0;
        for (const Line& l : lines)
            n += l.level == level && l.message.find(part) != std::string::npos;
        return n;
    }
    bool contains(const std::string& part) const { return count(part) > 0; }

    std::vector<Line> lines;
};
