/*
 * Reports failed assertions. The prepareAssert overloads turn their message forms into a String
 * and pass it to doAssert. doAssert dumps a stack trace, logs a console line and then, by
 * severity, shows a message box, breaks into an attached debugger and ends the process. The
 * debugger and message-box actions go through a replaceable hook table, which setHooks fills slot
 * by slot, falling back to the defaults for null entries. A flag set for the length of a report
 * turns a report raised from within reporting into an immediate break and exit.
 */
#include "core/base/Assertions.h"
#include "platform/os/Process.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"
#include "core/base/ScopedFlag.h"
#include "core/base/StackTrace.h"
#include "platform/os/Debugger.h"

#include <boost/format.hpp>

#include <unistd.h>
#include <cstdio>

namespace {
void showBox(const char* title, const char* text, MessageBox::Icon icon) {
    MessageBox::show(title, text, icon);
}

// Constant-initialised, so reports from static initialisers work too.
constinit Assertions::Hooks hooks = {&Debugger::isPresent, &Debugger::breakInto, &showBox};

// Set while a report is being made, so a report raised by the reporting
// itself (logging, the message box) is caught instead of recursing. The
// engine reports from its one thread.
bool reportInProgress = false;

// The text is wrapped as a static string, while the message overloads copy theirs.
String linkOrEmpty(const char* text) {
    return String::fromStaticCString(text);
}

const char* modeLabel(AssertMode mode) {
    switch (mode) {
        case AM_CRITICAL_ASSERT:
            return "Critical assertion";
        case AM_ASSERT:
            return "Assertion";
        case AM_VERIFY:
            return "Minor assertion";
        // An unknown mode gives an empty label.
        default:
            return "";
    }
}

void breakIfDebugged() {
    if (hooks.isDebuggerPresent())
        hooks.breakIntoDebugger();
}
}

Assertions::Hooks Assertions::defaultHooks() {
    return Hooks{&Debugger::isPresent, &Debugger::breakInto, &showBox};
}

// Returns the table that was in force, so a caller can restore it by passing it back.
Assertions::Hooks Assertions::setHooks(const Hooks& replacement) {
    const Hooks defaults = defaultHooks();
    const Hooks previous = hooks;
    // A null slot restores that slot's default instead of storing null, so the hooks are never
    // called through a null pointer.
    hooks.isDebuggerPresent =
        replacement.isDebuggerPresent ? replacement.isDebuggerPresent : defaults.isDebuggerPresent;
    hooks.breakIntoDebugger =
        replacement.breakIntoDebugger ? replacement.breakIntoDebugger : defaults.breakIntoDebugger;
    hooks.showMessageBox = replacement.showMessageBox ? replacement.showMessageBox : defaults.showMessageBox;
    return previous;
}

void Assertions::prepareAssert(AssertMode mode, int32_t cat, const char* expr, const char* file, int32_t line) {
    doAssert(mode, cat, linkOrEmpty(file), line, linkOrEmpty(expr), String());
}

void Assertions::prepareAssert(AssertMode mode, int32_t cat, const char* expr, const char* file, int32_t line,
                               const char* message) {
    doAssert(mode, cat, linkOrEmpty(file), line, linkOrEmpty(expr), String::copyFromCString(message));
}

void Assertions::prepareAssert(AssertMode mode, int32_t cat, const char* expr, const char* file, int32_t line,
                               const boost::format& message) {
    doAssert(mode, cat, linkOrEmpty(file), line, linkOrEmpty(expr), String::copyFrom(message));
}

void Assertions::prepareAssert(AssertMode mode, int32_t cat, const char* expr, const char* file, int32_t line,
                               const IStringizable& message) {
    doAssert(mode, cat, linkOrEmpty(file), line, linkOrEmpty(expr), message.toString());
}

String Assertions::getMessageBoxMessage(const String& expr, String realMessage, const String& file, int32_t line) {
    String expressionPart;
    if (!expr.empty())
        expressionPart = formatText("\n\nThe failing expression was:\n\t%s", expr);
    return formatText("%s%s\n\nat file %s, line %i.", realMessage, expressionPart, file, line);
}

String Assertions::getConsoleAssertMessage(AssertMode severity, const String& expr, const String& message,
                                           const String& file, int32_t line) {
    // File and line are left out of this text; doAssert hands them to writeLine separately.
    return formatText("%s failed: [ %s ] %s", modeLabel(severity), expr, message);
}

// Every assertion that ends the process exits with status 1.
void Assertions::endProcess() {
    Process::exitNow(1);
}

void Assertions::doAssert(AssertMode mode, int32_t cat, const String& file, int32_t line, const String& expr,
                          const String& message) {
    const String text = message.empty() ? "<no message>"_s : message;

    // Checked before the flag scope opens, so logging or a message box that asserts again cannot
    // recurse into another report.
    if (reportInProgress) {
        breakIfDebugged();
        endProcess();
    }

    ScopedFlag scope(reportInProgress);

    StackTrace trace;
    trace.dumpToConsole();

    switch (mode) {
        // Critical: logged as critical, shown with an abort note, then an optional debugger break
        // and exit.
        case AM_CRITICAL_ASSERT: {
            Logger().writeLine(Logger_::I_CRITICAL, getConsoleAssertMessage(mode, expr, text, file, line), file, line);
            const String boxText = getMessageBoxMessage(expr, text, file, line) + " The game will now abort."_s;
            hooks.showMessageBox("Critical assertion failed!", boxText.toCString(), MessageBox::ICON_ERROR);
            breakIfDebugged();
            endProcess();
        }

        // Logged as an error and shown in a box; after an optional debugger break, execution
        // continues.
        case AM_ASSERT: {
            Logger().writeLine(Logger_::I_ERROR, getConsoleAssertMessage(mode, expr, text, file, line), file, line);
            const String boxText = getMessageBoxMessage(expr, text, file, line);
            hooks.showMessageBox("Assertion failed!", boxText.toCString(), MessageBox::ICON_WARNING);
            breakIfDebugged();
            break;
        }

        // Verify only logs a warning: no box, no break, no exit.
        case AM_VERIFY:
            Logger().writeLine(Logger_::I_WARNING, getConsoleAssertMessage(mode, expr, text, file, line), file, line);
            break;

        default:
            break;
    }
}
