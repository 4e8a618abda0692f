#pragma once

#include "core/base/Hints.h"
#include "core/base/String.h"
#include "core/object/Handle.h"
#include "core/profiler/ProfilerNames.h"
#include "core/profiler/ProfilerSystem.h"

// A profiled scope: construction records a begin event with the registry's
// profiler (creating the profiler if need be), destruction records the
// matching end event. A verbose scope also logs its duration when it closes,
// "<key>/<func> completed in <n> ms" below one second, "... <n> s" from one
// second on.
//
// Put one on the stack around the work to measure:
//
//     FunctionTimeProfiler scope("Coordinator::loadMap"_s, key, true);
//
// A scope opened without a system registry records nothing; one that closes
// after its profiler is gone records nothing either. Not an engine object and
// not copyable.
class FunctionTimeProfiler {
public:
    // Inline: scopes wrap every updater call, and the call itself would cost
    // a good part of what a scope does.
    KV_ALWAYS_INLINE FunctionTimeProfiler(const String& func_, const String& profileKey_, bool verbose_ = false)
        : beginID(-1), func(nullptr), profileKey(nullptr), verbose(verbose_), ownsTexts(false), profiler() {
        ProfilerSystem* p = ProfilerSystem::getProfiler();
        if (!p) [[unlikely]]
            return;
        ProfilerNames& names = ProfilerNames::instance();
        func = names.intern(func_);
        profileKey = names.intern(profileKey_, names.keyMemo);
        if (!func || !profileKey) [[unlikely]]
            keepOwnTexts(func_, profileKey_);
        profiler = p->getHandle(p);
        beginID = p->recordScopeBegin(*profileKey, *func);
    }
    KV_ALWAYS_INLINE ~FunctionTimeProfiler() {
        if (beginID < 0) [[unlikely]]
            return;
        // Usually the profiler the registry answers now.
        ProfilerSystem* p = ProfilerSystem::current;
        if (p && p->getHandle().getId() == profiler.getId()) [[likely]]
            close(*p);
        else
            closeSlow();
    }

    FunctionTimeProfiler(const FunctionTimeProfiler&) = delete;
    FunctionTimeProfiler& operator=(const FunctionTimeProfiler&) = delete;

    // The id of the begin record; -1 when nothing was recorded.
    EventID getBeginID() const noexcept { return beginID; }

private:
    // Logs the duration from the begin record to the end record `endID`; no
    // line when either record has been spilled or no clock rate is known.
    void reportDuration(ProfilerSystem& profiler, EventID endID) const;
    KV_NOINLINE void keepOwnTexts(const String& func, const String& profileKey);
    // Records the end event with `p`, which the scope began with.
    KV_ALWAYS_INLINE void close(ProfilerSystem& p) {
        EventID endID = p.recordScopeEnd(*profileKey, *func, beginID);
        if (verbose) [[unlikely]]
            reportDuration(p, endID);
        if (ownsTexts) [[unlikely]]
            releaseTexts();
    }
    KV_NOINLINE void closeSlow();
    void releaseTexts();

    EventID beginID;
    // The texts the records share: interned copies that live for the rest of
    // the run, or, once the table of interned names is full, copies on the
    // heap that this scope owns (`ownsTexts`).
    const String* func;
    const String* profileKey;
    bool verbose;
    bool ownsTexts;
    // The profiler the begin event went to; the end event goes to the same
    // one, if it still exists.
    Handle<ProfilerSystem> profiler;
};

namespace core_detail {
// "Class::function" out of a compiler's decorated function signature
// ("void Class::function(int) const"): the name before the parameter list,
// without the return type.
String qualifiedFunctionName(const char* prettyFunction);
}  // namespace core_detail

// Profiling of whole functions: PROFILE_FN("KEY") at the top of a function
// opens a scope named after the enclosing function (its qualified name) under
// the category KEY (a string literal) until the function returns. Building
// with FN_PROFILING_ENABLED defined as 0 removes these scopes.
#ifndef FN_PROFILING_ENABLED
#define FN_PROFILING_ENABLED 1
#endif

#define KV_PROFILE_CONCAT_INNER(a, b) a##b
#define KV_PROFILE_CONCAT(a, b) KV_PROFILE_CONCAT_INNER(a, b)

#if FN_PROFILING_ENABLED
#define PROFILE_FN(key)                                                                               \
    static const String KV_PROFILE_CONCAT(kvProfiledFunctionName_, __LINE__) =                        \
        ::core_detail::qualifiedFunctionName(__PRETTY_FUNCTION__);                                    \
    static const String KV_PROFILE_CONCAT(kvProfiledKey_, __LINE__) = String::fromStaticCString(key); \
    FunctionTimeProfiler KV_PROFILE_CONCAT(kvFunctionScope_, __LINE__)(                               \
        KV_PROFILE_CONCAT(kvProfiledFunctionName_, __LINE__), KV_PROFILE_CONCAT(kvProfiledKey_, __LINE__))
#else
#define PROFILE_FN(key) \
    do {                \
    } while (0)
#endif
