/*
 * Keeps a process-wide log that is created on first use and destroyed at exit. Each line is passed
 * to every registered output provider, with the built-in debugger-output provider first, and is
 * then stored in a history buffer and counted.
 */
#include "core/base/Logger.h"

#include "core/base/FormatText.h"
#include "core/base/IConsoleOutputProvider.h"
#include "platform/os/Debugger.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>

const String Logger_::importanceNames[NUM_IMPORTANCES] = {
    "Critical"_s, "Error"_s, "Warning"_s, "Information"_s, "Debug"_s, String(),
};

namespace {
// Sends each line to the debugger's output (standard error here):
// "file(line): Name: message" or, without a file, "Name: message".
class OutputDebugStringConsoleOutputProvider : public IConsoleOutputProvider {
public:
    void writeLine(Logger_::Importance level, const String& message, const String& file, int32_t line) override {
        const String& name = Logger_::getImportanceName(level);
        std::string text;
        if (!file.empty())
            text = formatText("%s(%i): %s: %s\n", file, line, name, message).view();
        else
            text = formatText("%s: %s\n", name, message).view();
        Debugger::output(text.data(), text.size());
    }
};

Logger_* instance = nullptr;
}

void Logger_::destroyInstance() {
    Logger_* dying = instance;
    // Anything that logs after this (another exit handler) gets a new log
    // rather than a dangling one.
    instance = nullptr;
    delete dying;
}

Logger_::Logger_()
    : lineBuffer(CONSOLE_HISTORY_LINES), logCount(0), debuggerOutput(new OutputDebugStringConsoleOutputProvider) {
    // Registered at construction, so every line reaches debugger output until that provider is
    // removed.
    outputProviders.push_back(debuggerOutput.get());
}

Logger_::~Logger_() = default;

// Created lazily, with its destruction registered at exit. Anything that logs after destruction
// gets a fresh logger, which is registered again.
Logger_& Logger() {
    if (!instance) {
        instance = new Logger_;
        std::atexit(&Logger_::destroyInstance);
    }
    return *instance;
}

const String& Logger_::getImportanceName(Importance level) {
    static const String none;
    // Out-of-range levels get an empty name, so nothing indexes past importanceNames.
    if (level < 0 || level >= NUM_IMPORTANCES)
        return none;
    return importanceNames[level];
}

void Logger_::writeLine(Importance level, const String& message, const String& file, int32_t line) {
    HistoryEntry entry{level, message, file, line};

    // By index: a provider may add or remove providers while it runs.
    for (std::size_t i = 0; i < outputProviders.size(); ++i)
        outputProviders[i]->writeLine(level, message, file, line);

    lineBuffer.push_back(std::move(entry));
    ++logCount;
}

void Logger_::writeLine(Importance level, const char* message, const String& file, int32_t line) {
    writeLine(level, String::copyFromCString(message), file, line);
}

void Logger_::writeLine(Importance level, const boost::format& message, const String& file, int32_t line) {
    writeLine(level, String::copyFrom(message), file, line);
}

void Logger_::addOutputProvider(IConsoleOutputProvider* provider) {
    if (!provider)
        return;
    // Null and already-registered providers are ignored, so no provider is called twice for one
    // line.
    if (std::find(outputProviders.begin(), outputProviders.end(), provider) == outputProviders.end())
        outputProviders.push_back(provider);
}

void Logger_::removeOutputProvider(IConsoleOutputProvider* provider) {
    // Removes every occurrence; removing a provider that is not registered does nothing.
    outputProviders.erase(std::remove(outputProviders.begin(), outputProviders.end(), provider), outputProviders.end());
}
