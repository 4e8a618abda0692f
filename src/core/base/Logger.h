#pragma once

#include "core/base/RingBuffer.h"
#include "core/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class IConsoleOutputProvider;
class ConsoleComponent;
class ConsoleSystem;

// The process log. Every line goes at once to each output provider, in the
// order they were added, and into a bounded history for the console.
class Logger_ {
public:
    enum Importance : int32_t {
        I_CRITICAL,
        I_ERROR,
        I_WARNING,
        I_INFO,
        I_DEBUG,
        I_STACKTRACE,
        NUM_IMPORTANCES,
    };

    // Display names: "Critical", "Error", "Warning", "Information", "Debug",
    // and empty for stack-trace lines.
    static const String importanceNames[NUM_IMPORTANCES];

    // The history holds this many lines; older ones are dropped.
    static constexpr uint32_t CONSOLE_HISTORY_LINES = 1000;

    struct HistoryEntry {
        Importance level;
        String message;
        String file;   // empty when the writer gave none
        int32_t line;  // 0 when none
    };

    typedef RingBuffer<HistoryEntry> LineBuffer;
    typedef std::vector<IConsoleOutputProvider*> OutputProviderList;

    // Hands the line to every provider, then keeps it in the history.
    void writeLine(Importance level, const String& message, const String& file = String(), int32_t line = 0);
    // Copies the text (null counts as empty).
    void writeLine(Importance level, const char* message, const String& file = String(), int32_t line = 0);
    // Copies the formatted text.
    void writeLine(Importance level, const boost::format& message, const String& file = String(), int32_t line = 0);

    // Providers are not owned: whoever adds one keeps it alive until it is
    // removed (or until the process ends). Adding one twice has no effect.
    void addOutputProvider(IConsoleOutputProvider* provider);
    void removeOutputProvider(IConsoleOutputProvider* provider);

    // Read-only views of the history and its change counter, which grows
    // with every line written (also once the history is full).
    const LineBuffer& getHistory() const { return lineBuffer; }
    uint32_t getLogCount() const { return logCount; }

    // The display name of an importance; empty outside the table.
    static const String& getImportanceName(Importance level);

private:
    Logger_();
    ~Logger_();
    Logger_(const Logger_&) = delete;
    Logger_& operator=(const Logger_&) = delete;

    // Run at process exit.
    static void destroyInstance();

    friend Logger_& Logger();
    friend class ConsoleComponent;
    friend class ConsoleSystem;

    LineBuffer lineBuffer;
    OutputProviderList outputProviders;
    uint32_t logCount;
    // The provider installed by the log itself: the debugger's output.
    std::unique_ptr<IConsoleOutputProvider> debuggerOutput;
};

// The one log, created on first use and destroyed at process exit.
Logger_& Logger();

// Writes a line tagged with the calling source file and line.
#define KV_LOG(importance, message) \
    Logger().writeLine((importance), (message), String::fromStaticCString(__FILE__), __LINE__)
