#include "core/profiler/FunctionTimeProfiler.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"

#include <cstdint>
#include <string_view>

void FunctionTimeProfiler::keepOwnTexts(const String& func_, const String& profileKey_) {
    // The table is full: the scope shares the caller's texts the ordinary way.
    func = new String(func_);
    profileKey = new String(profileKey_);
    ownsTexts = true;
}

void FunctionTimeProfiler::closeSlow() {
    // The registry answers another profiler now (or none): the scope's own
    // may still exist.
    if (ProfilerSystem* p = profiler.lookup().get())
        close(*p);
    else
        releaseTexts();  // the profiler went away while the scope was open (shutdown)
}

void FunctionTimeProfiler::releaseTexts() {
    if (ownsTexts) {
        delete func;
        delete profileKey;
        ownsTexts = false;
    }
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
        Logger().writeLine(Logger_::I_INFO, formatText("%s/%s completed in %f ms", key, name, milliseconds), source,
                           164);
    } else {
        double seconds = static_cast<double>(span) / static_cast<double>(tps);
        Logger().writeLine(Logger_::I_INFO, formatText("%s/%s completed in %f s", key, name, seconds), source, 166);
    }
}

namespace core_detail {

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

}  // namespace core_detail
