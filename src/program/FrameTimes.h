#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The lengths of chosen frames of a scripted run, for the fixed-step clock
// (KIVRA_FIXED_STEP=1), so that a run plays a slow machine's long frames and
// its stalls at the same frames every time. KIVRA_FRAME_TIMES lists them,
// separated by commas:
//
//   <frame>:<seconds>            one frame
//   <first>-<last>:<seconds>     the frames from first to last, both included
//
// Frames are the main loop's passes counted from 1, as the input script's
// rounds and the state probe's frames are. A frame that the list does not
// name lasts 1/60 s; where two items name one frame, the later holds. The
// seconds are a finite number above 0 and at most kLongestSeconds.
class FrameTimes {
public:
    static constexpr double kLongestSeconds = 60.0;

    // The list named by the environment; null when KIVRA_FRAME_TIMES is
    // unset or empty, or cannot be read (reported in the log; none of it
    // plays).
    static std::unique_ptr<FrameTimes> fromEnvironment();

    // Reads `text` into the list. An item that cannot be read refuses the
    // whole text: false, the list empty, and `error` says which item and why.
    bool parse(std::string_view text, std::string& error);

    // The seconds that frame `frame` lasts; 0 when the list does not name it.
    double secondsOf(uint64_t frame) const;
    bool empty() const { return spans_.empty(); }

private:
    struct Span {
        uint64_t first = 0;
        uint64_t last = 0;
        double seconds = 0.0;
    };
    std::vector<Span> spans_;
};
