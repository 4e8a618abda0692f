#include "core/base/StackTrace.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"

#include <boost/stacktrace.hpp>

#include <algorithm>
#include <mutex>
#include <string>

namespace {
// The symbol reader is not safe for concurrent use: every look-up runs under
// this one lock.
std::mutex& symbolLock() {
    static std::mutex lock;
    return lock;
}

constexpr std::size_t kMaxFunctionName = 1999;

// FNV-1a over the addresses' bytes, folded to 32 bits.
uint32_t hashAddresses(const StackTrace::Frame* frames, unsigned count) {
    uint32_t h = 2166136261u;
    for (unsigned i = 0; i < count; ++i) {
        uint64_t address = frames[i].address;
        for (int b = 0; b < 8; ++b) {
            h ^= static_cast<uint32_t>(address & 0xFF);
            h *= 16777619u;
            address >>= 8;
        }
    }
    return h;
}
}

StackTrace::StackTrace(unsigned skip) {
    // Boost's constructor is inlined into this one, so its frame 0 is this
    // constructor and its skip counts exactly as ours does.
    boost::stacktrace::stacktrace captured(skip, kMaxCapturedFrames);

    unsigned count = 0;
    for (const boost::stacktrace::frame& f : captured) {
        if (count >= kMaxCapturedFrames)
            break;
        frames[count].address = reinterpret_cast<uintptr_t>(f.address());
        frames[count].dataRetrieved = false;
        ++count;
    }
    numFrames = static_cast<uint16_t>(count);
    hash = hashAddresses(frames, count);
}

void StackTrace::resolve(Frame& frame) {
    std::lock_guard<std::mutex> guard(symbolLock());
    if (frame.dataRetrieved)
        return;

    // Captured addresses are return addresses, which point past the call and
    // may belong to the next source line (or past the end of a function that
    // never returns); look up the call instruction itself.
    const uintptr_t callSite = frame.address ? frame.address - 1 : 0;
    boost::stacktrace::frame f(reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(callSite));

    std::string name = f.name();
    if (name.empty())
        frame.function = "Unknown function"_s;
    else
        frame.function = String::copyFrom(name.data(), std::min(name.size(), kMaxFunctionName));

    std::string file = f.source_file();
    if (file.empty()) {
        frame.file = "Unknown file"_s;
        frame.line = 0;
    } else {
        frame.file = String::copyFrom(file);
        frame.line = static_cast<int32_t>(f.source_line());
    }
    frame.dataRetrieved = true;
}

ErrorReturn<StackTrace::Frame> StackTrace::getFrame(unsigned frame) const {
    if (frame >= numFrames)
        return ErrorReturn<Frame>(Frame(), ErrorCode::OUT_OF_BOUNDS);
    if (!frames[frame].dataRetrieved)
        resolve(frames[frame]);
    return ErrorReturn<Frame>(frames[frame]);
}

String StackTrace::toString() const {
    std::string text;
    for (unsigned i = 0; i < numFrames; ++i) {
        Frame f = getFrame(i).value;
        text += std::string(formatText("%s(%d): %s\n", f.file, f.line, f.function).view());
    }
    return String::copyFrom(text);
}

void StackTrace::dumpToConsole() {
    const String self = String::fromStaticCString(__FILE__);
    Logger().writeLine(Logger_::I_STACKTRACE, "-- Begin stack trace:"_s, self, 44);
    for (unsigned i = 0; i < numFrames; ++i) {
        Frame f = getFrame(i).value;
        Logger().writeLine(Logger_::I_STACKTRACE, f.function, f.file, f.line);
    }
    Logger().writeLine(Logger_::I_STACKTRACE, "-- End stack trace:"_s, self, 50);
}
