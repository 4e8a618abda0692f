#pragma once

// Pure-tone WAV files for the sound tests and benchmarks: each event of a
// test project plays its own frequency, so it can be told apart in the
// output.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tonefiles {

constexpr int rate = 44100;
constexpr double pi = 3.14159265358979323846;

// A mono 16-bit WAV of `seconds` of sine: `hz` for the first `switchAt`
// seconds and `hz2` after (switchAt < 0: one tone throughout).
inline void writeTone(const std::filesystem::path& file, double hz, double seconds, double amplitude = 0.5,
                      double switchAt = -1.0, double hz2 = 0.0) {
    int n = static_cast<int>(seconds * rate);
    std::vector<int16_t> s(static_cast<size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        double f = (switchAt >= 0.0 && i >= switchAt * rate) ? hz2 : hz;
        phase += 2.0 * pi * f / rate;
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(phase)));
    }
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(file, std::ios::binary);
    uint32_t bytes = static_cast<uint32_t>(n * 2);
    o.write("RIFF", 4);
    u32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, rate);
    u32(o, rate * 2);
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, bytes);
    o.write(reinterpret_cast<const char*>(s.data()), bytes);
}

}  // namespace tonefiles
