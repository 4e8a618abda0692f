#include "core/profiler/FunctionTimeProfiler.h"

#include "core/base/Logger.h"

#include <boost/format.hpp>

#include <cstdint>
#include <string_view>
#include <utility>

namespace {

// The names of profiled scopes, interned: a scope and its two records share
// one interned copy of each text without counting references, where plain
// copies would cost an atomic operation per copy and per release. A name is
// found by the address and length of its characters; the table keeps the
// String it was found under, so those characters cannot be freed and their
// address reused for another text. Scopes name a fixed set of functions and
// keys; should a program make names without end, the table stops growing at
// its limit and further names are shared the ordinary way.
class ProfilerNames {
public:
    // The last name found, per caller: a scope's key is mostly the one the
    // previous scope had.
    struct Memo {
        const char* chars = nullptr;
        size_t length = 0;
        const String* interned = nullptr;
    };

    const String& intern(const String& name, Memo& memo) {
        if (name.empty())
            return name;
        const char* chars = name.begin();
        size_t length = name.size();
        if (chars == memo.chars && length == memo.length)
            return *memo.interned;
        const String& found = intern(name);
        if (&found != &name)
            memo = Memo{chars, length, &found};
        return found;
    }

    [[gnu::always_inline]] const String& intern(const String& name) {
        const char* chars = name.begin();
        size_t length = name.size();
        size_t i = (reinterpret_cast<uintptr_t>(chars) * 0x9E3779B97F4A7C15ull) >> (64 - kBits);
        for (;;) {
            Entry& e = entries[i];
            if (e.chars == chars && e.length == length)
                return e.interned;
            if (!e.chars)
                break;
            i = (i + 1) & (kCapacity - 1);
        }
        if (used >= kCapacity / 2)
            return name;
        Entry& e = entries[i];
        e.chars = chars;
        e.length = length;
        e.source = name;
        e.interned = String::copyInterned(name);
        ++used;
        return e.interned;
    }

private:
    static constexpr unsigned kBits = 12;
    static constexpr size_t kCapacity = size_t(1) << kBits;
    struct Entry {
        const char* chars = nullptr;
        size_t length = 0;
        String source;
        String interned;
    };
    Entry entries[kCapacity];
    size_t used = 0;
};

// Never destroyed: scopes may still close during exit.
ProfilerNames* theNames = nullptr;
// A scope's key is mostly the previous scope's; its function name mostly
// not, so only the key goes through a memo.
ProfilerNames::Memo keyMemo;

[[gnu::noinline]] ProfilerNames& makeProfilerNames() {
    theNames = new ProfilerNames();
    return *theNames;
}

inline ProfilerNames& profilerNames() {
    if (!theNames) [[unlikely]]
        return makeProfilerNames();
    return *theNames;
}

}  // namespace

FunctionTimeProfiler::FunctionTimeProfiler(const String& func_, const String& profileKey_, bool verbose_)
    : beginID(-1),
      func(func_.empty() ? func_ : profilerNames().intern(func_)),
      profileKey(profilerNames().intern(profileKey_, keyMemo)),
      verbose(verbose_),
      profiler() {
    if (ProfilerSystem* p = ProfilerSystem::getProfiler()) {
        profiler = p->getTypedHandle();
        beginID = p->recordScopeBegin(profileKey, func);
    }
}

FunctionTimeProfiler::~FunctionTimeProfiler() {
    if (beginID < 0)
        return;
    // Usually the profiler the registry answers now; otherwise the handle
    // tells whether the one the scope began with still exists.
    ProfilerSystem* p = ProfilerSystem::current;
    if (!p || p->getHandle().getId() != profiler.getId()) [[unlikely]]
        p = profiler.lookup().get();
    if (!p)
        return;  // the profiler went away while the scope was open (shutdown)
    // The scope's own copies of the texts go into the end record.
    EventID endID = p->recordScopeEnd(std::move(profileKey), std::move(func), beginID);
    if (verbose)
        reportDuration(*p, endID);
}

void FunctionTimeProfiler::reportDuration(ProfilerSystem& p, EventID endID) const {
    // The rate of the source that stamped the records; read at each report, so
    // a change of time source never leaves a stale threshold behind.
    TimerTicks tps = p.ticksPerSecond();
    if (tps <= 0)
        return;
    const ProfilerSystem::EventRecord* begin = p.getRecord(beginID);
    const ProfilerSystem::EventRecord* end = p.getRecord(endID);
    if (!begin || !end)
        return;  // the scope outlived its begin record
    // The texts now live in the end record.
    const String& key = end->profileKey;
    const String& name = end->verboseDesc;
    // Wrapping subtraction: readings of two different sources may lie far apart.
    TimerTicks span =
        static_cast<TimerTicks>(static_cast<uint64_t>(end->timestamp) - static_cast<uint64_t>(begin->timestamp));
    const String source = "ProfilerSystem"_s;
    if (span < tps) {
        TimerTicks scaled;
        double milliseconds;
        if (__builtin_mul_overflow(span, TimerTicks(1000), &scaled))
            milliseconds = static_cast<double>(span) * 1000.0 / static_cast<double>(tps);
        else
            milliseconds = static_cast<double>(scaled) / static_cast<double>(tps);
        Logger().writeLine(
            Logger_::I_INFO,
            boost::format("%s/%s completed in %f ms") % key.toCString() % name.toCString() % milliseconds, source, 164);
    } else {
        double seconds = static_cast<double>(span) / static_cast<double>(tps);
        Logger().writeLine(Logger_::I_INFO,
                           boost::format("%s/%s completed in %f s") % key.toCString() % name.toCString() % seconds,
                           source, 166);
    }
}

namespace detail {

String qualifiedFunctionName(const char* prettyFunction) {
    if (!prettyFunction)
        return String();
    std::string_view text(prettyFunction);
    // The parameter list is the first "(" outside template brackets; the name
    // is what precedes it back to the last blank outside brackets (the end
    // of the return type). "operator()" keeps its own parentheses.
    int depth = 0;
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0) {
            if (text.substr(0, i).ends_with("operator") && text.substr(i).starts_with("()(")) {
                i += 1;  // skip the "()" of operator()
                continue;
            }
            open = i;
            break;
        }
    }
    std::string_view head = text.substr(0, open);
    size_t start = 0;
    depth = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            start = i + 1;
    }
    std::string_view name = head.substr(start);
    return String::copyFrom(name.data(), name.size());
}

}  // namespace detail
