#pragma once

#include "core/base/RingBuffer.h"
#include "core/base/String.h"
#include "core/debug/ConsoleCommand.h"
#include "core/system/System.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>

class ConsoleComponent;

// The global half of the developer console, which outlives levels: the
// global command table, the lines entered so far and the line being edited,
// and the built-in commands "clear", "help", "ls", "changeLevel" and
// "reload". The per-level half, ConsoleComponent, reads the keys, edits the
// line through this system, runs commands and draws. Created on first
// request (getSystem<ConsoleSystem>()); it has no updaters.
//
// History: index -1 shows the edited line; prevHistoryEntry walks to older
// entries and stops at the oldest, nextHistoryEntry walks back and stops at
// -1. Every edit goes through setCurrentEntryLine, which returns to -1, so
// editing a recalled entry edits a copy of it and the history changes only
// by commitEntryLine (which stores the shown line, empty lines included, as
// the newest entry).
class ConsoleSystem : public System {
    ENABLE_REFLECTOR_AND_DC(ConsoleSystem)
public:
    static constexpr size_t kHistoryCapacity = 1000;

    // One step towards the edited line (at -1 nothing changes).
    void nextHistoryEntry();
    // One step towards older entries (at the oldest nothing changes).
    void prevHistoryEntry();
    // The entry at the history index, or the edited line at -1.
    String getCurrentHistoryEntry();
    // Back to the edited line, which becomes entryLine.
    void setCurrentEntryLine(const String& entryLine);
    // Pushes the shown line as the newest entry (the oldest drops out of a
    // full history), then starts an empty edited line.
    void commitEntryLine();

    // "ls": logs the names of the children of the object at a "c:/" (current
    // level) or "s:/" (systems) path, one per line; a path that names nothing
    // is reported as a warning.
    void listChildrenCommand(const String& object);
    // "changeLevel": GameLoopSystem::changeLevelNow; a level that does not
    // load leaves the current one running.
    void changeLevelCommand(const String& levelName);
    // "reload": imports the module (when it is not loaded yet) and reloads
    // it; objects that hold references into the old module keep them. A
    // Python error is reported as a warning with its traceback.
    void reloadCommand(const String& moduleName);
    // "clear": empties the log history itself (for every reader of it) and
    // counts a change, so every console redraws an empty pane.
    void clear();
    // "help": the global commands, then the current level's local ones.
    void printHelp();

    // Registers the five built-in commands, in that order.
    void systemStartup() override;
    void systemShutdown() override;
    DependencyList systemDependencies() override;

    // Appends a copy to the global table.
    void addCommand(const ConsoleCommand& command);
    const CommandList& getGlobalCommands() const { return globalCommands; }
    // The first global command of that word, or null.
    const ConsoleCommand* findCommand(const String& word) const;

    int32_t getCurrentHistoryIndex() const { return currentHistoryIndex; }
    size_t getHistorySize() const { return entryHistory.size(); }
    // Entry i, 0 the newest; empty outside the history.
    String getHistoryEntry(size_t i) const;

private:
    ConsoleSystem();
    ~ConsoleSystem() override;

    friend class ConsoleComponent;

    RingBuffer<String> entryHistory;
    int32_t currentHistoryIndex;
    String currentEntryLine;
    CommandList globalCommands;
};
