// Which sound of an event plays at each start: in turn, shuffled in rounds,
// or at random by weight.

#include "platform/audio/SoundPicker.h"
#include "platform/audio/SoundProject.h"
#include "platform/audio/SoundRandom.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds an event with one sound per weight, named s0.wav, s1.wav and so on; only the select mode
// and the weights are set.
snd::EventDesc pickerEvent(snd::SelectMode mode, const std::vector<float>& weights) {
    snd::EventDesc event;
    event.select = mode;
    for (size_t i = 0; i < weights.size(); ++i) {
        snd::SoundFileDesc sound;
        sound.file = "s" + std::to_string(i) + ".wav";
        sound.weight = weights[i];
        event.sounds.push_back(sound);
    }
    return event;
}

}  // namespace

TEST(SoundPickerTest, InTurnCyclesAndShuffledPlaysEverySoundOncePerRound) {
    snd::SoundRandom random;
    const snd::EventDesc inTurn = pickerEvent(snd::SelectMode::Sequential, {1, 1, 1});
    snd::SoundPicker turns;
    // Picks are compared as addresses into inTurn.sounds, so the picker returns pointers into the
    // event it is given; 7 starts give 0, 1, 2, 0, 1, 2, 0.
    for (int start = 0; start < 7; ++start)
        EXPECT_EQ(turns.pick(inTurn, random), &inTurn.sounds[static_cast<size_t>(start % 3)]) << start;

    const snd::EventDesc shuffled = pickerEvent(snd::SelectMode::Shuffle, {1, 1, 1, 1, 1});
    snd::SoundPicker shuffle;
    // Each round of 5 picks must cover all 5 sounds; the picker object carries the round from one
    // call to the next.
    for (int round = 0; round < 4; ++round) {
        std::set<const snd::SoundFileDesc*> seen;
        for (size_t k = 0; k < shuffled.sounds.size(); ++k)
            seen.insert(shuffle.pick(shuffled, random));
        EXPECT_EQ(seen.size(), shuffled.sounds.size()) << "round " << round;
    }
}

TEST(SoundPickerTest, AtRandomFollowsTheWeightsAndNeverPicksAWeightlessSound) {
    snd::SoundRandom random;
    // Weights 3, 0 and 1 add up to 4, so the expected shares are 3/4 = 0.75 and 1/4 = 0.25; over
    // 4000 starts a margin of 0.04 is allowed.
    const snd::EventDesc event = pickerEvent(snd::SelectMode::Random, {3, 0, 1});
    snd::SoundPicker picker;
    std::map<const snd::SoundFileDesc*, int> counts;
    const int starts = 4000;
    for (int start = 0; start < starts; ++start)
        ++counts[picker.pick(event, random)];
    EXPECT_EQ(counts.count(&event.sounds[1]), 0u);
    EXPECT_NEAR(counts[&event.sounds[0]] / double(starts), 0.75, 0.04);
    EXPECT_NEAR(counts[&event.sounds[2]] / double(starts), 0.25, 0.04);

    // An event with no sounds gives null rather than a pointer.
    const snd::EventDesc silent = pickerEvent(snd::SelectMode::Random, {});
    EXPECT_EQ(picker.pick(silent, random), nullptr);
}
