#pragma once

// The engine's side of the embedded Python interpreter: start-up, error texts,
// objects built from script patterns, Python objects seen as reflected things,
// and the guard that keeps Python errors out of the engine's loops.
//
// Nothing here needs the Python or Boost.Python headers; those stay inside
// the Python layer's own sources.

#include "core/base/ErrorCode.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "reflection/runtime/PythonObject.h"
#include "reflection/runtime/ReflectorPtr.h"
#include "reflection/runtime/Variant.h"

#include <functional>
#include <source_location>
#include <type_traits>
#include <utility>
#include <vector>

class SavedArguments;

// ---- start-up --------------------------------------------------------------

// Starts the interpreter, once per process; later calls log a warning and do
// nothing. Run it right after SystemSystem::bootstrap, from the game's
// working folder: the module search path is exactly "../scripts" and
// "../python.zip", relative to that folder, and nothing from the environment
// (PYTHONPATH, PYTHONHOME, user site) is read.
//
// In order: the interpreter starts (isolated, UTF-8 mode, no site import,
// program name "./Kivra"; a failure to start is a critical report), the
// conversions of String and Variant are registered with the binding, the
// module "_Kivra" is created and imported, the search path is set, the value
// hooks of Variant and Object are installed and the Python type provider
// (module "Kivra") is appended to Reflection() behind the records' provider.
//
// The interpreter is never finalized. At process exit the Python layer drops
// the Python objects it keeps itself and disconnects the hooks, so Python
// objects that engine statics still hold are not released into a half torn
// down process.
void initPython();

// True once initPython has started the interpreter.
bool isPythonInitialized();

// Connects the engine's seams to the running interpreter (true), or takes
// them away (false): Variant's Python value hooks (installPythonHooks) and
// the recorder of edited pattern properties (setEditedPropertyRecorder).
// initPython connects them and process exit disconnects them; code that puts
// stand-ins in their place (tests) reconnects them afterwards. Connecting
// does nothing before initPython. While disconnected, Python references held
// by the engine are neither taken nor given back.
void setPythonHooksConnected(bool connected);

// ---- errors ----------------------------------------------------------------

// The traceback text of the pending Python error, exactly as the interpreter
// prints it (the "Traceback (most recent call last):" block, then the
// exception's own line, each line ending in a line feed), taking the error:
// the indicator is clear afterwards. With no error pending: a text beginning
// "ERROR: getCurrentPythonTraceback called with Python error indicator not
// set!". When formatting fails in turn: a fixed text beginning "ERROR!!! A
// second Python exception". Never throws; call it from the main thread.
String getCurrentPythonTraceback();

// True for a plain dotted module name ("loader", "objects.GameObjects"):
// names from content must not become relative imports or paths.
bool isPlainModuleName(const String& name);

// To be called inside a catch (...) handler: the text of the exception being
// handled. A Python error (the binding's error exception) gives its traceback
// (and the pending error is taken); a C++ exception gives "C++ exception: "
// and its what(); anything else a fixed text. Never throws.
String describeCurrentException();

// To be called inside a catch (...) handler: reports the exception being
// handled as a non-critical assertion (logged as an error with a stack trace,
// message box where a display can show one), the text of
// describeCurrentException as its message, with the given source position.
void reportCurrentException(const char* file, int line);

// ---- calls from engine code into code that may run Python -----------------
//
// Engine loops (updaters, message delivery, triggers, interact, event and
// button functions, patterns, spawners) call through one of these: a Python
// error or a C++ exception escaping the call is reported with its traceback
// (reportCurrentException, at the caller's source position) and becomes
// CALL_FAILURE (detail 0); the loop goes on. Python callables themselves
// already catch their errors this way (their do_call); the guard covers
// engine members that call Python and let its error through.

// thing->do_call(args), guarded. A null thing answers NOT_CALLABLE.
ErrorReturn<Variant> callFromEngine(const ReflectorPtr& thing, SavedArguments& args,
                                    std::source_location where = std::source_location::current());

// Runs f() guarded. f answers ErrorReturn<Variant>, ErrorCode or nothing; the
// result is f's (as ErrorReturn<Variant>), or CALL_FAILURE when it threw.
template <class F>
ErrorReturn<Variant> runGuarded(F&& f, std::source_location where = std::source_location::current()) noexcept;

// ---- values handed over by scripts -------------------------------------------

// ---- script patterns ---------------------------------------------------------

// Imports `module` (a dotted module name), takes its attribute `pattern` and
// calls it with the parent as a "Handle_" and `name` as a str; answers the
// call's result as it stands.
//
// Python errors are NOT caught: a module that cannot be imported, a missing
// attribute or an error raised by the pattern leave this function as the
// binding's error exception with the Python error pending. Catch with
// catch (...) and describeCurrentException / reportCurrentException, or call
// through runGuarded. A module name that is not a plain dotted name raises
// ValueError the same way.
PythonObject loadFromPattern(const String& module, const String& pattern, const Handle<Object>& parent,
                             String name = String());

// loadFromPattern, then item 0 of its result as a handle. A result without an
// item 0, or an item 0 that is not a "Handle_", raises (TypeError or the
// indexing error) the same way.
Handle<Object> loadFromPatternToHandle(const String& module, const String& pattern, const Handle<Object>& parent,
                                       String name = String());

// ---- Python objects as reflected things ----------------------------------------

// Null for None (and for the null PythonObject). Otherwise the reflected thing
// that calls the object: one per Python object while anyone holds it (asking
// again for the same object answers the same thing; two bound methods of the
// same function on the same instance count as one object). The thing is
// reference-counted and releases the Python object when the last ReflectorPtr
// goes. Works for every object, bound methods, builtins and tuples included.
// Never throws.
ReflectorPtr getReflectorForPythonObject(const PythonObject& m);

// Makes the Python type provider forget the types it found and the unknown
// names it has logged: each name is looked up (and a miss logged) afresh.
void forgetPythonTypeLookups();

// ---- template definitions ------------------------------------------------------

namespace script_detail {
ErrorReturn<Variant> callFailureAfterException(const std::source_location& where) noexcept;
}  // namespace script_detail

template <class F>
ErrorReturn<Variant> runGuarded(F&& f, std::source_location where) noexcept {
    try {
        using R = decltype(std::forward<F>(f)());
        if constexpr (std::is_void_v<R>) {
            std::forward<F>(f)();
            return ErrorReturn<Variant>(ErrorCode::SUCCESS);
        } else if constexpr (std::is_same_v<std::remove_cvref_t<R>, ErrorCode>) {
            return ErrorReturn<Variant>(ErrorCode(std::forward<F>(f)()));
        } else {
            return std::forward<F>(f)();
        }
    } catch (...) {
        return script_detail::callFailureAfterException(where);
    }
}
