/*
 * Keeps the console state that outlives levels: the global command table, a ring buffer of entered
 * lines with index 0 the newest, the line being edited, and the bodies of the five built-in
 * commands. ConsoleComponent drives the history through prev/next, setCurrentEntryLine and
 * commitEntryLine, and calls findCommand once its own table has no match. The built-ins work
 * directly with the logger, the game loop and Python.
 */
#include "tools/console/ConsoleSystem.h"

#include "core/base/Assertions.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/level/Coordinator.h"
#include "core/system/GameLoopSystem.h"
#include "core/system/SystemSystem.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "tools/console/ConsoleComponent.h"

namespace {
void info(const String& text) {
    Logger().writeLine(Logger_::I_INFO, text);
}
}  // namespace

// The history holds up to kHistoryCapacity entries; index -1 means the edited line is shown.
ConsoleSystem::ConsoleSystem() : entryHistory(kHistoryCapacity), currentHistoryIndex(-1) {}

ConsoleSystem::~ConsoleSystem() = default;

void ConsoleSystem::systemStartup() {
    // Each binding names a method of this class, and the registration order is the order in which
    // "help" lists the commands.
    addCommand(ConsoleCommand("clear"_s, String(), "Clears the screen."_s, bind("clear"_s)));
    addCommand(ConsoleCommand("help"_s, String(), "Displays all commands."_s, bind("printHelp"_s)));
    addCommand(
        ConsoleCommand("ls"_s, "path to object"_s, "List the children of an object."_s, bind("listChildrenCommand"_s)));
    addCommand(ConsoleCommand("changeLevel"_s, "level name"_s,
                              "Discard the current coordinator and load a new level in its place"_s,
                              bind("changeLevelCommand"_s)));
    addCommand(ConsoleCommand("reload"_s, "python module"_s,
                              "reload the specified module. WARNING: some references may not be updated."_s,
                              bind("reloadCommand"_s)));
}

void ConsoleSystem::systemShutdown() {}

System::DependencyList ConsoleSystem::systemDependencies() {
    return DependencyList{ReflectorPtr(SystemSystem::staticType)};
}

void ConsoleSystem::addCommand(const ConsoleCommand& command) {
    globalCommands.push_back(command);
}

const ConsoleCommand* ConsoleSystem::findCommand(const String& word) const {
    return findConsoleCommand(globalCommands, word);
}

// ---- history -------------------------------------------------------------------

void ConsoleSystem::nextHistoryEntry() {
    // Moves toward newer entries; index 0 is the newest, so stepping down from 0 reaches -1, the
    // edited line.
    if (currentHistoryIndex > -1)
        --currentHistoryIndex;
}

void ConsoleSystem::prevHistoryEntry() {
    // For example, with 3 entries the index goes -1, 0, 1, 2 and then stays at 2; with no entries
    // it stays at -1.
    if (currentHistoryIndex < static_cast<int32_t>(entryHistory.size()) - 1)
        ++currentHistoryIndex;
}

String ConsoleSystem::getCurrentHistoryEntry() {
    // Any index outside the buffer falls back to the edited line.
    if (currentHistoryIndex >= 0 && static_cast<size_t>(currentHistoryIndex) < entryHistory.size())
        return entryHistory[static_cast<size_t>(currentHistoryIndex)];
    return currentEntryLine;
}

void ConsoleSystem::setCurrentEntryLine(const String& entryLine) {
    currentHistoryIndex = -1;
    currentEntryLine = entryLine;
}

void ConsoleSystem::commitEntryLine() {
    // The shown text is what gets stored, so committing while a recalled entry is shown stores a
    // second copy of it; push_front puts the new entry at index 0.
    entryHistory.push_front(getCurrentHistoryEntry());
    setCurrentEntryLine(String());
}

String ConsoleSystem::getHistoryEntry(size_t i) const {
    return i < entryHistory.size() ? entryHistory[i] : String();
}

// ---- built-in commands ---------------------------------------------------------

void ConsoleSystem::clear() {
    Logger_& log = Logger();
    // This clears the logger's own buffer, not a console copy, and bumps the count so that every
    // ConsoleComponent sees a count different from its last redraw and draws an empty pane.
    log.lineBuffer.clear();
    ++log.logCount;
}

void ConsoleSystem::printHelp() {
    info("== COMMAND LIST =="_s);
    info("Global Commands:"_s);
    for (const ConsoleCommand& c : globalCommands)
        info(c.helpLine());
    info(String());

    GameLoopSystem* loop = GameLoop();
    // Without a game loop or an active coordinator, only the global list is printed.
    Coordinator* level = loop ? loop->getCurrentlyActiveCoordinator().lookup().get() : nullptr;
    if (!level) {
        info("No coordinator available."_s);
        return;
    }
    ConsoleComponent* console = ConsoleComponent::findInLevel(*level);
    if (!console) {
        info("No local console available."_s);
        return;
    }
    console->printHelp();
}

void ConsoleSystem::listChildrenCommand(const String& object) {
    Object* found = getObjectByPath(object).lookup().get();
    KV_CHECK_WARN(found, , "Unable to find object to list children.");
    // A copy: naming a child can run nothing, but the list is not ours.
    const Object::ChildList children = found->getChildren();
    for (const Handle<Object>& h : children)
        if (Object* child = h.lookup().get())
            KV_LOG(Logger_::I_INFO, child->getName());
}

void ConsoleSystem::changeLevelCommand(const String& levelName) {
    GameLoopSystem* loop = GameLoop();
    KV_CHECK_LOG(loop, Logger_::I_ERROR, , "changeLevel: there is no game loop.");
    loop->changeLevelNow(levelName);
}

void ConsoleSystem::reloadCommand(const String& moduleName) {
    // Only names of modules on the script path: no relative imports, no
    // file names.
    KV_CHECK_WARN(isPlainModuleName(moduleName), , "reload: \"%s\" is not a module name.", moduleName);
    try {
        // import_module returns the module already loaded under that name, or loads it; reload
        // then runs the module's code again in place.
        Variant module = callPythonModuleFunction("importlib"_s, "import_module"_s, {Variant(moduleName)});
        callPythonModuleFunction("importlib"_s, "reload"_s, {module});
    } catch (...) {
        // A failure in either step is reported, and the console carries on.
        KV_WARN(describeCurrentException());
    }
}
