#pragma once

#include "core/base/IStringizable.h"
#include "core/base/String.h"
#include "platform/os/MessageBox.h"

#include <cstdint>

// How hard a broken expectation is reported.
enum AssertMode : int32_t {
    AM_CRITICAL_ASSERT,  // log, message box, debugger break, then the process ends
    AM_ASSERT,           // log, message box, debugger break, then go on
    AM_VERIFY,           // a warning in the log only
    AM_COUNT,
};

// Passed along by the macros; the reporting does not depend on it.
enum AssertCategory : int32_t {
    AC_GENERAL,
    AC_ALWAYS,
};

// Reporting of failed assertions. Every report writes a stack trace of the
// reporting code and the failure line to the log; by mode it also shows a
// message box, stops in an attached debugger and ends the process.
class Assertions {
public:
    // The message forms the macros accept. The text form is taken as it
    // stands: it is never used as a format. expr and file must be static
    // text (literals); null counts as empty.
    static void prepareAssert(AssertMode mode, int32_t cat, const char* expr, const char* file, int32_t line);
    static void prepareAssert(AssertMode mode, int32_t cat, const char* expr, const char* file, int32_t line,
                              const char* message);
    static void prepareAssert(AssertMode mode, int32_t cat, const char* expr, const char* file, int32_t line,
                              const boost::format& message);
    static void prepareAssert(AssertMode mode, int32_t cat, const char* expr, const char* file, int32_t line,
                              const IStringizable& message);

    // Makes the report. Returns unless the mode is AM_CRITICAL_ASSERT, or a
    // report is already in progress (a report from inside a report ends the
    // process with exit code 1).
    static void doAssert(AssertMode mode, int32_t cat, const String& file, int32_t line, const String& expr,
                         const String& message);

    // "message[\n\nThe failing expression was:\n\texpr]\n\nat file F, line N."
    static String getMessageBoxMessage(const String& expr, String realMessage, const String& file, int32_t line);
    // "Label failed: [ expr ] message"
    static String getConsoleAssertMessage(AssertMode severity, const String& expr, const String& message,
                                          const String& file, int32_t line);

    // Ends the process at once with exit code 1; exit handlers do not run.
    [[noreturn]] static void endProcess();

    // What a report does beyond logging, swappable so tests can watch it
    // without blocking. Ending the process is not swappable.
    struct Hooks {
        bool (*isDebuggerPresent)();
        void (*breakIntoDebugger)();
        void (*showMessageBox)(const char* title, const char* text, MessageBox::Icon icon);
    };
    static Hooks defaultHooks();
    // Installs hooks (null members fall back to the defaults); returns the
    // ones they replace.
    static Hooks setHooks(const Hooks& hooks);
};

#define KV_DETAIL_REPORT(mode, cat, ...) \
    Assertions::prepareAssert((mode), (cat), nullptr, __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// Report when cond is false: critical (ends the process), error, warning.
#define KV_CRITICAL_ASSERT(cond, ...)                                      \
    do {                                                                   \
        if (!(cond)) {                                                     \
            KV_DETAIL_REPORT(AM_CRITICAL_ASSERT, AC_GENERAL, __VA_ARGS__); \
            Assertions::endProcess();                                      \
        }                                                                  \
    } while (0)
#define KV_ASSERT(cond, ...)                                      \
    do {                                                          \
        if (!(cond))                                              \
            KV_DETAIL_REPORT(AM_ASSERT, AC_GENERAL, __VA_ARGS__); \
    } while (0)
#define KV_VERIFY(cond, ...)                                      \
    do {                                                          \
        if (!(cond))                                              \
            KV_DETAIL_REPORT(AM_VERIFY, AC_GENERAL, __VA_ARGS__); \
    } while (0)

// Report always: critical (ends the process), error, warning.
#define KV_FATAL(...)                                                 \
    do {                                                              \
        KV_DETAIL_REPORT(AM_CRITICAL_ASSERT, AC_ALWAYS, __VA_ARGS__); \
        Assertions::endProcess();                                     \
    } while (0)
#define KV_ERROR(...)                                        \
    do {                                                     \
        KV_DETAIL_REPORT(AM_ASSERT, AC_ALWAYS, __VA_ARGS__); \
    } while (0)
#define KV_WARN(...)                                         \
    do {                                                     \
        KV_DETAIL_REPORT(AM_VERIFY, AC_ALWAYS, __VA_ARGS__); \
    } while (0)
