#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A read-only look at the running game for scripted runs of the program
// (KIVRA_PROBE=<folder>). After every pass of the main loop it writes what a
// test wants to check:
//
//   <folder>/state.jsonl     one JSON object a frame: the level and its loop
//                            state, the player (position, eyes, flashlight,
//                            batteries, crouch, both sanities, whether a
//                            creature touches it, whether it has won, field
//                            of view), the doors of the level, its creatures
//                            (place and behaviour), its title line, its
//                            picture's dissolve and lamps (name, shining,
//                            colour), the tutorial's prompts on the screen
//                            (name, text line, seconds left), and the
//                            frame's span of samples in sound.wav
//   <folder>/frame-<n>.png   the picture of frame n, for each n listed in
//                            KIVRA_PROBE_SHOTS (comma-separated)
//   <folder>/sound.wav       with the sound on the loopback device
//                            (KIVRA_AUDIO=loopback): each frame's length of
//                            sound, 16-bit stereo at 44.1 kHz
//
// It reads the game and nothing else: no component, message or timer is
// touched. The loopback device is the one exception by nature: its sound is
// made when it is asked for, as a sound card would ask for it while the
// frame runs.
class StateProbe {
public:
    // The probe named by the environment; null when KIVRA_PROBE is unset or
    // its folder cannot be written (reported in the log).
    static std::unique_ptr<StateProbe> fromEnvironment();

    StateProbe(const std::string& folder, std::set<uint64_t> shots);
    ~StateProbe();
    StateProbe(const StateProbe&) = delete;
    StateProbe& operator=(const StateProbe&) = delete;

    bool isOpen() const { return state_ != nullptr; }

    // After each game frame: the frame's line, picture and sound.
    void afterFrame();

private:
    // The frame's sound into sound.wav; answers the span [first, first+count).
    void recordSound(double frameSeconds, uint64_t& first, uint64_t& count);
    void finishSound();

    std::string folder_;
    std::set<uint64_t> shots_;
    uint64_t frame_ = 0;
    std::FILE* state_ = nullptr;
    std::FILE* sound_ = nullptr;
    double soundSeconds_ = 0.0;  // game-loop time covered by sound so far
    uint64_t soundFrames_ = 0;   // sample frames written
    std::vector<float> mix_;
    std::vector<int16_t> pcm_;
};
