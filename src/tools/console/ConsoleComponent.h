#pragma once

#include "core/base/String.h"
#include "core/debug/ConsoleCommand.h"
#include "core/level/SimpleComponent.h"
#include "reflection/runtime/EnableReflector.h"

#include <cstdint>
#include <map>

class Object;
class TextComponent2;

// The per-level half of the developer console (component key "console", on
// the entity "Console"; others reach it at "Console/console" from the
// level). Its manager runs also while the level is stopped, so the console
// works in a paused level.
//
// The console is open while TextBuffSystem's on/off flag is clear (the
// console key flips it when GlobalConfigSystem's consoleEnabled is set). In
// an open frame it takes one typed piece from TextBuffSystem: "UP"/"DOWN"
// walk the history, Backspace shortens the shown line, Enter echoes the
// shown line to the log, runs it and commits it to the history, "TAB" does
// nothing and any other text is appended. It then redraws the log pane from
// the newest `rows` lines of the log history when the log has changed since
// the last redraw, and sets the entry line with a cursor that blinks every
// open frame, shown in the first frame after the console opens. A closed
// console hides its texts and shrinks its quads.
//
// The "Console" entity is built by the level scripts with four children:
// "EntQuad" and "EntQuad2" (the quads behind the text, each with a
// "transform"), "EntText" (the log pane) and "EntText2" (the entry line),
// each of the last two with a TextComponent2 under "graphics2". What is
// missing is left alone.
//
// The component also keeps the level's local commands, searched before the
// global ones, and registers "spawn" when the level has finished loading.
class ConsoleComponent : public SimpleComponent {
    ENABLE_REFLECTOR_AND_DC(ConsoleComponent)
public:
    typedef std::map<int32_t, String> BindingMap;

    // Registers the local command "spawn" (once).
    void onLoadComplete() override;
    // One frame of input and drawing (above).
    void doFrame() override;
    // Logs "Local commands:" and one line per local command.
    void printHelp();
    // Accepted and ignored: the console has no aliases or key bindings.
    void addAlias(const String& aliasName, const String& command);
    void addBinding(int32_t key, const String& command);
    // "spawn": calls the Python callable `second_arg` of the module
    // `first_arg` with the handle of the map the player is in; the entity it
    // answers is moved to the centre of the player's cell of the map's path
    // grid. Every failure is logged and leaves whatever the callable made
    // where the callable put it.
    void spawnDict(const String& first_arg, const String& second_arg);
    // Parses one line and runs its command (local before global) with every
    // argument as a String; failures are logged:
    //   "Command not recognized." (warning), "Command found, but cannot be
    //   called." (error), "Wrong number of args in %s, try again. Should be
    //   %d, you passed %d" (warning), "Function call failed. %s" (warning).
    void executeCommand(const String& commandString);

    // Appends a copy to the local table.
    void addCommand(const ConsoleCommand& word);
    const CommandList& getLocalCommands() const { return localCommands; }
    // The first local command of that word, else the first global one, else
    // null.
    const ConsoleCommand* findWordInDict(const String& command) const;
    // The first local command whose word begins with `command`, or null.
    const ConsoleCommand* findPartWordInDict(const String& command) const;

    int32_t getRows() const { return rows; }
    void setRows(int32_t val) { rows = val; }
    int32_t getCharsPerRow() const { return charsPerRow; }
    void setCharsPerRow(int32_t val) { charsPerRow = val; }
    int32_t getAlpha() const { return alpha; }
    void setAlpha(int32_t val) { alpha = val; }

    // The console component of a level ("Console/console"), or null.
    static ConsoleComponent* findInLevel(const Object& level);

    // The text the log pane shows for the newest `rows` lines of the log
    // history, oldest first, each "Importance: message\n", or
    // "file(line): Importance: message\n" when the line has a source file.
    String buildLogPaneText() const;
    // The log count at the last redraw of the pane; -1 before the first.
    int64_t getLastLogCount() const { return lastLogCount; }

protected:
    ConsoleComponent();
    ~ConsoleComponent() override;

private:
    // The log pane: rebuilt only when the log has changed.
    void redrawLogPane(TextComponent2* logText);

    BindingMap keyBindings;
    CommandList localCommands;
    int32_t max_command;
    int32_t max_param;
    int32_t max_description;
    int32_t charsPerRow;
    int32_t rows;
    int32_t alpha;
    int64_t lastLogCount;
    bool spawnRegistered = false;
    // The entry line's blink: whether this open frame leaves the cursor
    // out, and whether the last frame was an open one.
    bool cursorHidden = false;
    bool wasOpen = false;
};
