/*
 * Reads KIVRA_FRAME_TIMES into spans of frame numbers, each with a length in seconds, and answers
 * a frame's length from them. parse splits on commas, colons and dashes and refuses the whole text
 * on any bad item; secondsOf searches from the last span.
 */
#include "program/FrameTimes.h"

#include "core/base/FormatText.h"
#include "core/base/Logger.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The whole of `text` as a frame number, counted from 1.
bool readFrame(std::string_view text, uint64_t& out) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    // The whole text must be consumed, so "12x" or an empty item fails; 0 is refused because
    // frames count from 1.
    return error == std::errc() && stop == end && out > 0;
}

bool readSeconds(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out, std::chars_format::general);
    // "0.5" passes, while "nan", "inf", "0" and "120" fail, the last being above the 60-second
    // cap.
    return error == std::errc() && stop == end && std::isfinite(out) && out > 0.0 && out <= FrameTimes::kLongestSeconds;
}

}  // namespace

std::unique_ptr<FrameTimes> FrameTimes::fromEnvironment() {
    const char* text = std::getenv("KIVRA_FRAME_TIMES");
    if (!text || !*text)
        return nullptr;
    auto times = std::make_unique<FrameTimes>();
    std::string error;
    if (!times->parse(text, error)) {
        KV_LOG(Logger_::I_ERROR,
               formatText("KIVRA_FRAME_TIMES cannot be read, and every frame lasts 1/60 s: %s", error.c_str()));
        return nullptr;
    }
    KV_LOG(Logger_::I_INFO, formatText("Chosen frames last as KIVRA_FRAME_TIMES says: %s.", text));
    return times;
}

bool FrameTimes::parse(std::string_view text, std::string& error) {
    spans_.clear();
    size_t start = 0;
    // The <= also reads an empty last item, so a trailing comma as in "5:0.1," is refused as an
    // unreadable empty item.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        start = comma + 1;
        const size_t colon = item.find(':');
        const std::string_view frames = item.substr(0, std::min(colon, item.size()));
        const size_t dash = frames.find('-');
        Span span;
        // An item without a colon fails here, before any frame is read.
        bool read =
            colon != std::string_view::npos && readFrame(frames.substr(0, std::min(dash, frames.size())), span.first);
        span.last = span.first;
        // For "3-7:0.5" first is 3 and last 7; a reversed range such as "7-3" is refused.
        if (read && dash != std::string_view::npos)
            read = readFrame(frames.substr(dash + 1), span.last) && span.last >= span.first;
        if (!read) {
            error = "\"" + std::string(item) + "\" is not <frame>:<seconds> nor <first>-<last>:<seconds>";
            spans_.clear();
            return false;
        }
        if (!readSeconds(item.substr(colon + 1), span.seconds)) {
            error = "\"" + std::string(item) + "\": the seconds are not a number above 0 and at most " +
                    std::to_string(int(kLongestSeconds));
            spans_.clear();
            return false;
        }
        spans_.push_back(span);
    }
    return true;
}

double FrameTimes::secondsOf(uint64_t frame) const {
    // Searching from the back lets the later item win: with "1-10:0.1,5:2", frame 5 gives 2 and
    // frame 6 gives 0.1.
    for (auto span = spans_.rbegin(); span != spans_.rend(); ++span)
        if (span->first <= frame && frame <= span->last)
            return span->seconds;
    return 0.0;
}
