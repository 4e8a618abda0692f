/*
 * Chooses one of an event's sounds on each call. In sequential mode, next counts up across calls.
 * In shuffle mode, order holds a Fisher–Yates permutation that is dealt again when the list size
 * changes or the order is used up. In random mode, the code walks the cumulative weights.
 */
#include "platform/audio/SoundPicker.h"

#include "platform/audio/SoundProject.h"
#include "platform/audio/SoundRandom.h"

#include <utility>

namespace snd {

const SoundFileDesc* SoundPicker::pick(const EventDesc& event, SoundRandom& random) {
    const auto& list = event.sounds;
    if (list.empty())
        return nullptr;
    size_t n = list.size();
    size_t chosen = 0;
    switch (event.select) {
        case SelectMode::Sequential:
            // With three sounds, successive calls give 0, 1, 2, 0, and so on.
            chosen = next++ % n;
            break;
        case SelectMode::Shuffle:
            if (order.size() != n || next >= n) {
                order.resize(n);
                for (size_t k = 0; k < n; ++k)
                    order[k] = static_cast<uint32_t>(k);
                for (size_t k = n; k > 1; --k)
                    std::swap(order[k - 1], order[random.next() % k]);
                next = 0;
            }
            chosen = order[next++];
            break;
        case SelectMode::Random: {
            float total = 0.0f;
            for (const SoundFileDesc& s : list)
                total += s.weight;
            float r = random.unit() * total;
            // Starts from the last sound. With all weights at 0, r is 0 and never below any
            // weight, so the last sound is chosen.
            chosen = n - 1;
            for (size_t k = 0; k < n; ++k) {
                // With weights 1 and 3 and r = 2.5, the first test fails, r drops to 1.5, and
                // sound 1 is chosen.
                if (r < list[k].weight) {
                    chosen = k;
                    break;
                }
                r -= list[k].weight;
            }
            break;
        }
    }
    return &list[chosen];
}

}  // namespace snd
