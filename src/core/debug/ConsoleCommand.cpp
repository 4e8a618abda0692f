/*
 * Builds the one-line help text of a console command, splits a typed line into its command word
 * and blank-separated arguments, and finds the first command of a word in a table. A line is
 * parsed first, and its word is then looked up with findConsoleCommand.
 */
#include "core/debug/ConsoleCommand.h"

#include <string_view>

String ConsoleCommand::helpLine() const {
    return command + " "_s + param + " "_s + description;
}

ConsoleCommandLine parseConsoleCommandLine(const String& line) {
    const std::string_view text = line.view();
    ConsoleCommandLine parsed;
    const size_t blank = text.find(' ');
    if (blank == std::string_view::npos) {
        parsed.word = line;
        return parsed;
    }
    parsed.word = String::copyFrom(std::string(text.substr(0, blank)));
    // Example: "tp  5" gives the word "tp" and the arguments "" and "5". A trailing blank moves
    // pos to the size, so the loop adds nothing.
    size_t pos = blank + 1;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        parsed.args.push_back(String::copyFrom(std::string(text.substr(pos, end - pos))));
        pos = end + 1;
    }
    return parsed;
}

const ConsoleCommand* findConsoleCommand(const CommandList& table, const String& word) {
    for (const ConsoleCommand& c : table)
        if (c.command.view() == word.view())
            return &c;
    return nullptr;
}
