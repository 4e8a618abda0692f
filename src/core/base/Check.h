#pragma once

// Check, report, return: the one shape for refusing a call.
//
//     KV_CHECK_LOG(cond, importance, result, format, args...)
//     KV_CHECK_WARN(cond, result, format, args...)
//     KV_CHECK_ERROR(cond, result, format, args...)
//
// When `cond` is false the macro reports formatText(format, args...) and
// returns `result` from the calling function (leave `result` empty in a
// function that returns nothing). The text names the operation and the
// object it was asked of, e.g.
//     KV_CHECK_LOG(type, Logger_::I_ERROR, Handle<System>(),
//                  "Cannot get system \"%s\": no class of that name.", name);
//
// Which one:
// - A log line (KV_CHECK_LOG) when the refused input comes from outside the
//   code: a script, content, the player, the operating system. Refusing it is
//   the sound behaviour and the line is the whole story; a stack trace would
//   only point at the engine's own call site. Pick the importance by what the
//   caller loses: I_WARNING when the call is simply ignored, I_ERROR when
//   something asked for is not done.
// - An assertion report (KV_CHECK_WARN: a warning report; KV_CHECK_ERROR: an
//   error report, a message box where a display can show one) when the
//   failed check means the engine's own code broke an expectation: the stack
//   trace is what finds the caller to fix.
// A failure that must end the process is KV_CRITICAL_ASSERT / KV_FATAL.

#include "core/base/Assertions.h"
#include "core/base/FormatText.h"
#include "core/base/Logger.h"

#define KV_CHECK_LOG(cond, importance, result, ...)        \
    do {                                                   \
        if (!(cond)) {                                     \
            KV_LOG((importance), formatText(__VA_ARGS__)); \
            return result;                                 \
        }                                                  \
    } while (0)

#define KV_CHECK_WARN(cond, result, ...)      \
    do {                                      \
        if (!(cond)) {                        \
            KV_WARN(formatText(__VA_ARGS__)); \
            return result;                    \
        }                                     \
    } while (0)

#define KV_CHECK_ERROR(cond, result, ...)      \
    do {                                       \
        if (!(cond)) {                         \
            KV_ERROR(formatText(__VA_ARGS__)); \
            return result;                     \
        }                                      \
    } while (0)
