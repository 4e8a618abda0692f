/*
 * Shuffles the list in place, swapping each position from the second on with a drawn position at
 * or before it.
 */
#include "ai/bt/BTShuffle.h"

#include "core/math/Random.h"

#include <utility>

namespace ai_detail {

void shuffleTasks(BTTask::TaskList& list) {
    const size_t n = list.size();
    for (size_t i = 1; i < n; ++i) {
        uint64_t r = static_cast<uint64_t>(rand15() & 0x7FFF);
        uint64_t range = 0x7FFF;
        // One 15-bit draw covers i up to 32,766; a larger i widens r by another 15 bits for each
        // loop.
        while (range < i + 1) {
            r = (r << 15) | static_cast<uint64_t>(rand15() & 0x7FFF);
            range = (range << 15) | 0x7FFF;
        }
        size_t j = static_cast<size_t>(r % (i + 1));
        if (j != i)
            std::swap(list[i], list[j]);
    }
}

}  // namespace ai_detail
