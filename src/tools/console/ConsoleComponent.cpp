/*
 * Runs the per-level console each frame and executes its command lines. doFrame reads one typed
 * piece from TextBuffSystem, edits or walks the line held by ConsoleSystem, and on Enter hands the
 * shown line to executeCommand. executeCommand looks the word up locally, then globally, and calls
 * it with every argument as text. The log pane is rebuilt from the logger's history only when the
 * log count differs from lastLogCount, and the entry line's cursor toggles through cursorHidden.
 * spawnDict is the local "spawn" command, which onLoadComplete registers and which moves what a
 * Python callable made onto the player's path-grid cell.
 */
#include "tools/console/ConsoleComponent.h"

#include "ai/path/GridCell.h"
#include "ai/path/SquareGrid.h"
#include "core/base/Check.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/input/TextBuffSystem.h"
#include "core/level/Coordinator.h"
#include "core/level/Entity.h"
#include "core/level/MapRootEntity.h"
#include "core/level/TransformComponent.h"
#include "core/system/SystemSystem.h"
#include "core/window/WindowCoordinate.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonModuleFunctions.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"
#include "render/text/TextComponent2.h"
#include "tools/console/ConsoleSystem.h"

#include <algorithm>
#include <string>

namespace {

// Null when the parent has no child of that name or the cast finds no Entity, so every caller
// checks the result.
Entity* childEntity(const Entity& parent, const char* name) {
    return checked_handle_cast<Entity>(parent.getChild(String::fromStaticCString(name))).lookup().get();
}

// Both helpers accept a null entity and answer null, so a missing child reaches doFrame as a null
// component rather than stopping the frame.
TransformComponent* transformOf(const Entity* entity) {
    return entity ? entity->getComponentAs<TransformComponent>("transform"_s).lookup().get() : nullptr;
}

TextComponent2* textOf(const Entity* entity) {
    return entity ? entity->getComponentAs<TextComponent2>("graphics2"_s).lookup().get() : nullptr;
}

}  // namespace

// lastLogCount starts at -1, which no log count matches, so the first open frame always builds the
// log pane; rows (20) is the number of history lines that pane shows.
ConsoleComponent::ConsoleComponent()
    : max_command(0), max_param(0), max_description(0), charsPerRow(80), rows(20), alpha(200), lastLogCount(-1) {}

ConsoleComponent::~ConsoleComponent() = default;

// Null when the path does not resolve or resolves to something that is not a ConsoleComponent.
ConsoleComponent* ConsoleComponent::findInLevel(const Object& level) {
    return checked_handle_cast<ConsoleComponent>(level.getDescendantByPath("Console/console"_s)).lookup().get();
}

// ---- commands --------------------------------------------------------------------

void ConsoleComponent::onLoadComplete() {
    // Once, however often the level's scripts report the load complete.
    if (spawnRegistered)
        return;
    // The flag keeps a second load-complete from appending a second "spawn" entry to the local
    // table.
    spawnRegistered = true;
    addCommand(ConsoleCommand("spawn"_s, "'level' 'name'"_s, "Adds object into the world."_s, bind("spawnDict"_s)));
}

void ConsoleComponent::addCommand(const ConsoleCommand& word) {
    localCommands.push_back(word);
}

const ConsoleCommand* ConsoleComponent::findWordInDict(const String& command) const {
    // Local commands shadow global ones with the same word; without a ConsoleSystem, only local
    // ones are found.
    if (const ConsoleCommand* local = findConsoleCommand(localCommands, command))
        return local;
    ConsoleSystem* console = getSystemDeref<ConsoleSystem>();
    return console ? console->findCommand(command) : nullptr;
}

const ConsoleCommand* ConsoleComponent::findPartWordInDict(const String& command) const {
    // A prefix match in table order, over local commands only: "sp" finds "spawn", but "spawnx"
    // does not, because substr of a shorter word stops at its end; an empty word matches the first
    // local command.
    for (const ConsoleCommand& c : localCommands)
        if (c.command.view().substr(0, command.size()) == command.view())
            return &c;
    return nullptr;
}

void ConsoleComponent::addAlias(const String&, const String&) {}

void ConsoleComponent::addBinding(int32_t, const String&) {}

void ConsoleComponent::printHelp() {
    Logger().writeLine(Logger_::I_INFO, "Local commands:"_s);
    for (const ConsoleCommand& c : localCommands)
        Logger().writeLine(Logger_::I_INFO, c.helpLine());
}

void ConsoleComponent::executeCommand(const String& commandString) {
    const ConsoleCommandLine line = parseConsoleCommandLine(commandString);
    const ConsoleCommand* found = findWordInDict(line.word);
    // Each KV_CHECK_LOG logs its message and ends the call when its condition fails, so later
    // steps can rely on what it checked.
    KV_CHECK_LOG(found, Logger_::I_WARNING, , "Command not recognized.");
    // A copy: the command may register commands, which can move the table.
    const ConsoleCommand command = *found;
    KV_CHECK_LOG(command.function, Logger_::I_ERROR, , "Command found, but cannot be called.");
    const size_t expected = command.function->getArgCount();
    const size_t passed = line.args.size();
    // The count must match exactly: a command bound to spawnDict takes two arguments, so typing
    // one logs "Should be 2, you passed 1".
    KV_CHECK_LOG(expected == passed, Logger_::I_WARNING, ,
                 "Wrong number of args in %s, try again. Should be %d, you passed %d", line.word,
                 static_cast<int32_t>(expected), static_cast<int32_t>(passed));
    // A callable that wants more values than one call carries cannot be
    // called from here.
    KV_CHECK_LOG(SavedArguments::fits(passed), Logger_::I_WARNING, ,
                 "Function call failed. %s takes more arguments than a call carries.", line.word);
    // Every argument goes as the text typed; the callee's invoker reads a
    // number or bool parameter's text as the value it spells.
    SavedArguments args(passed);
    args.setTypedText(true);
    for (size_t i = 0; i < passed; ++i)
        args[i] = Variant(line.args[i]);
    // Only the outcome code is examined; the value the callee returns is discarded.
    ErrorReturn<Variant> result = callFromEngine(command.function, args);
    if (!result.code.succeeded())
        KV_LOG(Logger_::I_WARNING, formatText("Function call failed. %s", result.code.toString()));
}

void ConsoleComponent::spawnDict(const String& first_arg, const String& second_arg) {
    // Without an ancestor Coordinator, the command ends silently, before any lookup is logged.
    Coordinator* level = getAncestorOfType<Coordinator>().lookup().get();
    if (!level)
        return;
    Entity* player = checked_handle_cast<Entity>(level->getDescendantByPath("Player"_s)).lookup().get();
    KV_CHECK_LOG(player, Logger_::I_WARNING, , "Could not find the player.");
    TransformComponent* playerTransform = transformOf(player);
    KV_CHECK_LOG(playerTransform, Logger_::I_WARNING, , "The player does not have a transform component");
    // The map's handle is kept along with the pointer, so it can be looked up again after the
    // Python call.
    Handle<MapRootEntity> mapHandle = playerTransform->findMap();
    MapRootEntity* map = mapHandle.lookup().get();
    KV_CHECK_LOG(map, Logger_::I_ERROR, , "Could not find current map");
    try {
        // The map's handle is the callable's only argument; a Python error raised inside it is
        // caught below and logged.
        Variant made =
            callPythonModuleFunction(first_arg, second_arg, {Variant(unchecked_handle_cast<Object>(mapHandle))});
        ErrorReturn<Handle<Object>> asHandle = made.get<Handle<Object>>();
        Entity* spawned =
            asHandle.code.succeeded() ? checked_handle_cast<Entity>(asHandle.value).lookup().get() : nullptr;
        KV_CHECK_LOG(spawned, Logger_::I_WARNING, , "spawned object was not an Entity");
        TransformComponent* spawnedTransform = transformOf(spawned);
        KV_CHECK_LOG(spawnedTransform, Logger_::I_WARNING, , "spawned object had no transform component");
        // The callable may have changed the level: look everything up again.
        map = mapHandle.lookup().get();
        playerTransform =
            transformOf(checked_handle_cast<Entity>(level->getDescendantByPath("Player"_s)).lookup().get());
        SquareGrid* grid =
            map ? checked_handle_cast<SquareGrid>(map->getDescendantByPath(".MapData_mainPathGrid/grid"_s))
                      .lookup()
                      .get()
                : nullptr;
        KV_CHECK_LOG(grid && playerTransform, Logger_::I_WARNING, ,
                     "Could not find the map's path grid; the spawned object stays where it was made.");
        // Only the spawned entity's position changes: it becomes the world coordinates of the grid
        // cell that holds the player's position, so two spawns from the same spot land on the same
        // point.
        GridCell cell = grid->getCellFromPoint(playerTransform->getPosition());
        KV_CHECK_LOG(cell.isValid(), Logger_::I_WARNING, , "Could not look up the player's grid coordinates.");
        spawnedTransform->setPosition(cell.getWorldCoords());
    } catch (...) {
        // Every kind of exception is caught here, so a failing spawn never leaves the console's
        // frame.
        KV_LOG(Logger_::I_ERROR, describeCurrentException());
    }
}

// ---- the frame -------------------------------------------------------------------

String ConsoleComponent::buildLogPaneText() const {
    const Logger_::LineBuffer& history = Logger().getHistory();
    // For example, rows 20 with 5 history lines shows all 5 from index 0; with 50 lines it shows
    // indices 30 to 49; a negative rows counts as 0 and yields empty text.
    const size_t n = std::min(static_cast<size_t>(std::max(rows, 0)), history.size());
    std::string text;
    for (size_t i = history.size() - n; i < history.size(); ++i) {
        const Logger_::HistoryEntry& e = history[i];
        const String& importance = Logger_::getImportanceName(e.level);
        // A line without a source file skips the "file(line): " prefix.
        if (e.file.empty())
            text += formatText("%s: %s\n", importance, e.message).view();
        else
            text += formatText("%s(%i): %s: %s\n", e.file, e.line, importance, e.message).view();
    }
    return String::copyFrom(text);
}

void ConsoleComponent::redrawLogPane(TextComponent2* logText) {
    // The count is recorded even when there is no text component, so a missing "EntText" does not
    // make every frame retry the rebuild.
    lastLogCount = Logger().getLogCount();
    if (!logText)
        return;
    // Layout is reapplied on every rebuild along with the text: the pane is anchored at its
    // top-left corner and limited to a width of 1.0.
    logText->setHorizontalAnchorPoint(FlatGraphicsComponent::H_LEFT);
    logText->setVerticalAnchorPoint(FlatGraphicsComponent::V_TOP);
    logText->updateTransformByWindowCoordinates(WindowCoordinate(0.0f, -0.0000001f, WCS_NORMALIZED, WCS_NORMALIZED));
    logText->setMaxWidth(1.0f);
    logText->setText(buildLogPaneText());
}

void ConsoleComponent::doFrame() {
    ConsoleSystem* console = getSystemDeref<ConsoleSystem>();
    TextBuffSystem* typed = getSystemDeref<TextBuffSystem>();
    Entity* entity = checked_handle_cast<Entity>(getParent()).lookup().get();
    // Without either system or a parent Entity, nothing is drawn or hidden this frame.
    if (!console || !typed || !entity)
        return;
    // Each of the four may be null when the child or its component is missing, and every later use
    // is guarded.
    TransformComponent* quad = transformOf(childEntity(*entity, "EntQuad"));
    TransformComponent* quad2 = transformOf(childEntity(*entity, "EntQuad2"));
    TextComponent2* logText = textOf(childEntity(*entity, "EntText"));
    TextComponent2* entryText = textOf(childEntity(*entity, "EntText2"));

    // A set flag means the console is closed: in every closed frame its quads collapse to zero
    // scale, its texts are hidden, and no input is read.
    if (typed->getOnOff()) {
        for (TransformComponent* t : {quad, quad2})
            if (t)
                t->setScale(Vec4(0.0f, 0.0f, 0.0f, 0.0f));
        for (TextComponent2* t : {logText, entryText})
            if (t)
                t->setVisible(false);
        wasOpen = false;
        return;
    }
    // The blink starts over each time the console opens, so the cursor is
    // there the moment it appears.
    if (!wasOpen)
        cursorHidden = false;
    wasOpen = true;

    // One piece per frame: a named key ("UP", "DOWN", "TAB"), a control character, empty text for
    // no input, or typed text to append.
    const String text = typed->getText();
    const std::string_view piece = text.view();
    if (piece == "UP") {
        console->prevHistoryEntry();
    } else if (piece == "DOWN") {
        console->nextHistoryEntry();
    } else if (piece == "\b") {
        // For example, "abc" becomes "ab" and an empty line stays empty; because
        // setCurrentEntryLine returns to index -1, shortening a recalled entry edits a copy and
        // leaves the history untouched.
        const String shown = console->getCurrentHistoryEntry();
        console->setCurrentEntryLine(
            String::copyFrom(std::string(shown.view().substr(0, shown.empty() ? 0 : shown.size() - 1))));
    } else if (piece == "\n") {
        const String shown = console->getCurrentHistoryEntry();
        // The line is echoed to the log before it runs, so the command's output follows it in the
        // pane.
        Logger().writeLine(Logger_::I_INFO, shown);
        executeCommand(shown);
        // The command may have shut the console system down.
        if (ConsoleSystem* still = getSystemDeref<ConsoleSystem>())
            still->commitEntryLine();
    } else if (piece == "TAB" || piece.empty()) {
        // nothing
    } else {
        // Appending also leaves history browsing: the recalled text plus the new text becomes the
        // edited line.
        console->setCurrentEntryLine(console->getCurrentHistoryEntry() + text);
    }
    // Fetched again because the command run on Enter may have shut the system down, which the
    // earlier pointer would not reflect.
    console = getSystemDeref<ConsoleSystem>();
    if (!console)
        return;

    // A closed console skips this check, so lines logged while it was closed are picked up on the
    // first open frame.
    if (static_cast<int64_t>(Logger().getLogCount()) != lastLogCount)
        redrawLogPane(logText);

    if (quad)
        quad->setScale(Vec4(1.0f, 0.5f, 1.0f, 1.0f));
    if (quad2)
        quad2->setScale(Vec4(1.0f, 0.02f, 1.0f, 1.0f));

    const String shown = console->getCurrentHistoryEntry();
    // For example, with "ls" shown, consecutive open frames draw "ls|", "ls", "ls|"; the first
    // frame after opening always has the bar, because cursorHidden was reset.
    if (entryText)
        entryText->setText(cursorHidden ? shown : shown + "|"_s);
    cursorHidden = !cursorHidden;

    for (TextComponent2* t : {logText, entryText})
        if (t)
            t->setVisible(true);
}
