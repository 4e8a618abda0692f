#pragma once

#include "core/base/String.h"
#include "reflection/runtime/ReflectorPtr.h"

#include <vector>

// A plain record below the console itself, so that any layer can describe a
// command of its own; the console (tools/console) keeps the tables.
//
// One console command: the word typed first on a line, a short text naming
// its arguments and a one-line description (both shown by "help"), and the
// callable it runs. A plain record copied by value; copies share the
// callable.
//
// The callable is normally a member bound to its owner with Object::bind, so
// the console passes only the typed arguments, each as a String Variant, and
// the member's invoker converts them to its parameter types. A null callable
// is a command that cannot be called.
//
// Registering: a global command goes into ConsoleSystem::addCommand (the
// system is created on first request and outlives levels); a local one into
// the level's console component, found at "Console/console" from the level
// (ConsoleComponent::addCommand), and dies with that level. Tables are
// searched from the front, local before global, so the first command of a
// word wins. Nothing removes a command: one whose owner has died stays and
// its calls fail ("Function call failed. ...").
struct ConsoleCommand {
    ConsoleCommand() = default;
    ConsoleCommand(String command_, String param_, String description_, ReflectorPtr function_)
        : command(std::move(command_)),
          param(std::move(param_)),
          description(std::move(description_)),
          function(std::move(function_)) {}

    // Matched exactly and case-sensitively.
    String command;
    // May be empty.
    String param;
    String description;
    // Declared last so that it is released first.
    ReflectorPtr function;

    // command + " " + param + " " + description: one line of "help".
    String helpLine() const;
};

// Registration order.
typedef std::vector<ConsoleCommand> CommandList;

// A typed line taken apart: the command word is the text before the first
// blank (the whole line without one); each argument runs from one character
// after the previous blank to the next blank or the end. Only the blank
// (32) separates; there is no quoting or trimming, so two blanks in a row
// give an empty argument, a leading blank an empty word, and one trailing
// blank adds nothing.
struct ConsoleCommandLine {
    String word;
    std::vector<String> args;
};
ConsoleCommandLine parseConsoleCommandLine(const String& line);

// The first command of that word in the table, or null.
const ConsoleCommand* findConsoleCommand(const CommandList& table, const String& word);
