// The sound library on its own: voices are pooled while events are not, and
// stale handles do nothing.

#include "platform/audio/AudioLibrary.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(AudioLibraryTest, SixtyFourVoicesServeAnyNumberOfEvents) {
    // mkdtemp replaces the six X's in place and creates the folder, or returns null, so the assert
    // stops the test before anything is written.
    char pattern[] = "/tmp/kivra-audiolib-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::path media = pattern;
    {
        // One second of a quiet square wave, 8-bit PCM WAV.
        std::vector<unsigned char> data(8000);
        // 8-bit PCM is unsigned, so 116 and 140 sit 12 either side of the 128 midpoint; the value
        // flips every 20 samples, a 40-sample period, which is 200 Hz at 8000 samples a second.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (i / 20) % 2 ? 140 : 116;
        std::ofstream o(media / "hum.wav", std::ios::binary);
        // Each helper writes the value's bytes in host order, straight into the stream.
        auto u32 = [&](uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
        o.write("RIFF", 4);
        // The RIFF size counts 36 header bytes after this field ("WAVE", the 24-byte fmt chunk,
        // the 8-byte data header) plus 8000 sample bytes.
        u32(36 + 8000);
        o.write("WAVEfmt ", 8);
        // fmt chunk: 16 bytes long, format 1 (PCM), 1 channel, 8000 Hz, 8000 bytes a second (8000
        // × 1 channel × 1 byte), block align 1, 8 bits; the comma operator keeps the writes in
        // order.
        u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
        o.write("data", 4);
        u32(8000);
        o.write(reinterpret_cast<const char*>(data.data()), 8000);
    }
    // Both events loop the same file; only Alarm sets a priority, which is what lets it keep its
    // voice further down.
    std::ofstream(media / "p.json") << R"({"project": "P", "groups": {"g": {
        "Hum": {"loop": true, "sounds": ["hum.wav"]},
        "Alarm": {"loop": true, "priority": 0, "sounds": ["hum.wav"]}}}})";

    std::vector<std::string> log;
    {
        // log is declared outside this scope, so it outlives lib and its callback.
        snd::AudioLibrary lib([&](snd::AudioLibrary::Severity, const std::string& m) { log.push_back(m); });
        ASSERT_TRUE(lib.open(snd::DeviceConfig{snd::DeviceKind::Loopback, 44100, 2}));
        // The 64 here is the pool size that voicesInUse stops at below.
        lib.init(64);
        // The project and its sounds are named relative to this folder, so it must be set before
        // loadProject.
        lib.setMediaPath(media.string());
        ASSERT_TRUE(lib.loadProject("p.json"));
        // A group is named as project/group.
        snd::GroupHandle g = lib.getGroup("P/g");
        ASSERT_TRUE(g.isValid());
        EXPECT_FALSE(lib.getGroup("P/none").isValid());
        EXPECT_FALSE(lib.getEvent(g, "Nope").isValid());

        std::vector<snd::EventHandle> hums;
        // 70 starts against 64 voices: the last 6 each take a voice from an older instance.
        for (int i = 0; i < 70; ++i) {
            hums.push_back(lib.getEvent(g, "Hum"));
            EXPECT_TRUE(lib.start(hums.back()));
        }
        EXPECT_EQ(lib.stats().voicesInUse, 64);
        EXPECT_EQ(lib.stats().steals, 6);
        // Each getEvent makes a new instance, so instances counts all 70 while voices stay at 64.
        EXPECT_EQ(lib.stats().instances, 70);
        // The oldest gave way; the newest sound.
        EXPECT_FALSE(lib.isPlaying(hums.front()));
        EXPECT_TRUE(lib.isPlaying(hums.back()));
        // A more important event takes a voice; a less important one never
        // takes the alarm's.
        snd::EventHandle alarm = lib.getEvent(g, "Alarm");
        // Starting the alarm takes a voice from a hum.
        lib.start(alarm);
        EXPECT_TRUE(lib.isPlaying(alarm));
        // Restarting the first 64 hums asks for voices again, and none of them may come from the
        // alarm.
        for (int i = 0; i < 64; ++i)
            lib.start(hums[static_cast<size_t>(i)]);
        EXPECT_TRUE(lib.isPlaying(alarm));
        // Every handle stays usable, sounding or not.
        EXPECT_TRUE(lib.setVolume(hums.front(), 0.5f));

        // unloadAll makes every handle stale; from here on, calls through them fail or report
        // nothing.
        lib.unloadAll();
        EXPECT_FALSE(lib.start(alarm));
        EXPECT_FALSE(lib.setPaused(hums.back(), true));
        EXPECT_EQ(lib.getParameterCount(alarm), 0);
        EXPECT_EQ(lib.stats().voicesInUse, 0);
    }
    // Runs after lib's scope has closed, so the library is gone before its files are.
    std::filesystem::remove_all(media);
}

TEST(AudioLibraryTest, WithoutADeviceOrProjectEverythingIsAcceptedAndSilent) {
    std::vector<std::string> log;
    snd::AudioLibrary lib([&](snd::AudioLibrary::Severity, const std::string& m) { log.push_back(m); });
    EXPECT_FALSE(lib.open(snd::DeviceConfig{snd::DeviceKind::None, 44100, 2}));
    lib.init(64);
    lib.setMediaPath("/nonexistent-folder");
    EXPECT_FALSE(lib.loadProject("Kivra.fev"));
    EXPECT_FALSE(lib.loadProject("Kivra.fev"));
    snd::GroupHandle g = lib.getGroup("Kivra/sfx");
    EXPECT_FALSE(g.isValid());
    snd::EventHandle e = lib.getEvent(g, "Footstep");
    EXPECT_FALSE(lib.start(e));
    lib.setListener({}, {}, {0, 0, 1}, {0, 1, 0});
    lib.update();
    std::vector<float> out(200, 1.0f);
    lib.renderLoopback(out.data(), 100);
    EXPECT_EQ(out[0], 0.0f);
    // One line for the device, one for the project, however often asked.
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
