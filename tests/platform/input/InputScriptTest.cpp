#include "platform/input/EventPump.h"
#include "platform/input/InputScript.h"
#include "platform/input/VirtualKeys.h"
#include "platform/os/PlatformFailure.h"
#include "platform/window/SdlVideo.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(InputScriptTest, ReadsEveryEventAndReportsBadLinesByNumber) {
    const std::string text =
        "# a comment line\n"
        "\n"
        "3 keydown W   # held for two rounds\n"
        "5 keyup W\n"
        "4 keydown Left Ctrl\n"
        "6 motion -12 7\n"
        "7 moveto 640 451\n"
        "7 buttondown left\n"
        "8 buttonup right\n"
        "0 keydown W\n"          // 10: rounds count from 1
        "x keydown W\n"          // 11
        "9 keydown NoSuchKey\n"  // 12
        "9 keydown\n"            // 13
        "9 jump\n"               // 14
        "9 motion 1\n"           // 15
        "9 buttondown thumb\n"   // 16
        "9 moveto 1 2 3\n"       // 17
        "9\n";                   // 18

    InputScript script;
    std::vector<std::string> errors;
    script.parse(text, "route.txt", errors);

    ASSERT_EQ(errors.size(), 9u);
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i].rfind("route.txt:" + std::to_string(10 + i) + ": ", 0), 0u) << errors[i];
    EXPECT_NE(errors[2].find("NoSuchKey"), std::string::npos);
    EXPECT_NE(errors[4].find("jump"), std::string::npos);

    // Sorted by round; lines of one round keep their order.
    const std::vector<InputScript::Step>& steps = script.steps();
    ASSERT_EQ(steps.size(), 7u);
    const InputScript::Kind kinds[] = {InputScript::Kind::KeyDown, InputScript::Kind::KeyDown,
                                       InputScript::Kind::KeyUp,   InputScript::Kind::Motion,
                                       InputScript::Kind::MoveTo,  InputScript::Kind::ButtonDown,
                                       InputScript::Kind::ButtonUp};
    const uint64_t rounds[] = {3, 4, 5, 6, 7, 7, 8};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].kind, kinds[i]) << i;
        EXPECT_EQ(steps[i].round, rounds[i]) << i;
    }
    EXPECT_EQ(steps[0].keycode, SDLK_w);
    EXPECT_EQ(steps[1].keycode, SDLK_LCTRL);
    EXPECT_EQ(steps[3].x, -12);
    EXPECT_EQ(steps[3].y, 7);
    EXPECT_EQ(steps[6].button, SDL_BUTTON_RIGHT);
}

// A file of nothing but bad lines costs a few texts, not one per line, and
// a long line is quoted by its start.
TEST(InputScriptTest, ReportsTheFirstBadLinesInFullAndCountsTheRest) {
    std::string text = "1 keydown W\n";
    for (int i = 0; i < 1000; ++i)
        text += "2 jump\n";
    text += "3 " + std::string(100000, 'x') + "\n";
    InputScript script;
    std::vector<std::string> errors;
    EXPECT_EQ(script.parse(text, "bad.txt", errors), 1001u);
    ASSERT_EQ(errors.size(), InputScript::kMaxReportedErrors);
    EXPECT_EQ(errors.back().rfind("bad.txt:21: unknown event \"jump\"", 0), 0u) << errors.back();
    EXPECT_EQ(script.steps().size(), 1u);

    errors.clear();
    script.parse("3 " + std::string(100000, 'x'), "long.txt", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_LT(errors[0].size(), 300u);
    EXPECT_NE(errors[0].find("(100002 characters)"), std::string::npos) << errors[0];
}

// A script file is read whole or refused whole, with a reason.
TEST(InputScriptTest, LoadsAFileAndRefusesWhatIsNotOne) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kivra-input-script-" + std::to_string(getpid()));
    fs::create_directories(folder);
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    };
    std::string bad;
    for (int i = 0; i < 30; ++i)
        bad += "1 jump\n";
    const std::string played = write("played.txt", bad + "2 keydown W\n2 motion 3 4\n");
    // One byte too many, of lines that would all play.
    std::string huge;
    while (huge.size() <= InputScript::kMaxFileBytes)
        huge += "1 keydown W\n";
    huge.resize(InputScript::kMaxFileBytes + 1);
    const std::string tooLarge = write("huge.txt", huge);

    struct Case {
        std::string path;
        bool loaded;
        size_t steps;
        std::string lastMessage;
    };
    const Case cases[] = {
        {played, true, 2, "10 more lines of \"" + played + "\" cannot be read and are left out (30 in all)"},
        {folder.string(), false, 0, "the input script \"" + folder.string() + "\" is a folder, not a file"},
        {tooLarge, false, 0, "the input script \"" + tooLarge + "\" is larger than 8 MiB (8388608 bytes)"},
        {(folder / "missing.txt").string(), false, 0,
         "the input script \"" + (folder / "missing.txt").string() + "\" cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        InputScript script;
        std::vector<std::string> messages;
        EXPECT_EQ(script.load(c.path, messages), c.loaded);
        EXPECT_EQ(script.steps().size(), c.steps);
        ASSERT_EQ(messages.size(), c.loaded ? InputScript::kMaxReportedErrors + 1 : 1u);
        EXPECT_EQ(messages.back(), c.lastMessage);
    }
    fs::remove_all(folder);
}

// A named pipe with no writer would hold an open for reading until a writer
// came: it is refused at once, as a folder is. Should the open wait all the
// same, a writer comes after two seconds, so that the test fails instead of
// hanging.
TEST(InputScriptTest, RefusesANamedPipeWithoutWaitingForAWriter) {
    namespace fs = std::filesystem;
    const fs::path fifo = fs::temp_directory_path() / ("kivra-input-fifo-" + std::to_string(getpid()));
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::atomic<bool> returned{false};
    std::thread writer([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!returned && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Without blocking: this open succeeds only while a reader waits in
        // its own open, which it then lets return.
        while (!returned) {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    InputScript script;
    std::vector<std::string> messages;
    const bool loaded = script.load(fifo.string(), messages);
    const auto took = std::chrono::steady_clock::now() - start;
    returned = true;
    writer.join();
    fs::remove(fifo);

    EXPECT_FALSE(loaded);
    EXPECT_LT(took, std::chrono::seconds(1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "the input script \"" + fifo.string() + "\" is a named pipe, not a regular file");
}

class InputScriptPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PlatformFailure::clear();
        const std::string& error = PlatformFailure::last();
        ASSERT_TRUE(SdlVideo::start()) << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
    }

    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EventPump::clearQuit();
        SdlVideo::stop();
    }

    static std::vector<PlatformEvent> drain(EventPump& pump) {
        std::vector<PlatformEvent> events;
        PlatformEvent event;
        while (pump.poll(event))
            events.push_back(event);
        return events;
    }
};

// The events reach the engine through the pump's own translation, each in
// the round it names, with the pointer's place carried between events.
TEST_F(InputScriptPumpTest, EventsArriveTranslatedInTheirRound) {
    InputScript script;
    std::vector<std::string> errors;
    script.parse(
        "1 keydown E\n"
        "2 moveto 100 50\n"
        "2 motion 5 -10\n"
        "2 buttondown left\n"
        "4 buttonup left\n"
        "4 keyup Escape\n",
        "route", errors);
    ASSERT_TRUE(errors.empty());
    EventPump pump;

    script.push(1);
    std::vector<PlatformEvent> events = drain(pump);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEvent::Type::KeyDown);
    EXPECT_EQ(events[0].key, uint32_t('E'));

    script.push(2);
    events = drain(pump);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, PlatformEvent::Type::MouseMotion);
    EXPECT_EQ(events[0].x, 100);
    EXPECT_EQ(events[0].dx, 100);
    EXPECT_EQ(events[1].x, 105);
    EXPECT_EQ(events[1].y, 40);
    EXPECT_EQ(events[1].dx, 5);
    EXPECT_EQ(events[1].dy, -10);
    EXPECT_EQ(events[2].type, PlatformEvent::Type::MouseButtonDown);
    EXPECT_EQ(events[2].button, VirtualKeys::MouseLeft);
    EXPECT_EQ(events[2].x, 105);
    EXPECT_EQ(events[2].y, 40);

    script.push(3);
    EXPECT_TRUE(drain(pump).empty());
    EXPECT_FALSE(script.finished());

    script.push(4);
    events = drain(pump);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, PlatformEvent::Type::MouseButtonUp);
    EXPECT_EQ(events[1].type, PlatformEvent::Type::KeyUp);
    EXPECT_EQ(events[1].key, VK_ESCAPE);
    EXPECT_TRUE(script.finished());
}

// Motions that would take the pointer past the range leave it at the edge,
// and each event still carries its own whole movement; a move back from the
// edge carries the distance it covers.
TEST_F(InputScriptPumpTest, MotionsSaturateThePointerWithoutOverflow) {
    std::string text;
    for (int i = 0; i < 2200; ++i)  // 2.2e9 pixels: past int32
        text += "1 motion 1000000 -1000000\n";
    text += "2 moveto -1000000 1000000\n";
    InputScript script;
    std::vector<std::string> errors;
    script.parse(text, "far", errors);
    ASSERT_TRUE(errors.empty());
    EventPump pump;

    script.push(1);
    std::vector<PlatformEvent> events = drain(pump);
    ASSERT_EQ(events.size(), 2200u);
    for (const PlatformEvent& e : {events[1], events.back()}) {
        EXPECT_EQ(e.x, InputScript::kMaxPixels);
        EXPECT_EQ(e.y, -InputScript::kMaxPixels);
        EXPECT_EQ(e.dx, 1000000);
        EXPECT_EQ(e.dy, -1000000);
    }

    script.push(2);
    events = drain(pump);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, -InputScript::kMaxPixels);
    EXPECT_EQ(events[0].dx, -2000000);
    EXPECT_EQ(events[0].dy, 2000000);
}

// SDL's queue holds some 65000 events. A script with 70000 in each of two
// rounds loses the rest of each round: the first 20 of the script's are
// reported in full, then one line a round counts the others.
TEST_F(InputScriptPumpTest, EventsTheQueueCannotTakeAreReportedInAFewLines) {
    std::string text;
    for (int round = 1; round <= 2; ++round)
        for (int i = 0; i < 70000; ++i)
            text += std::to_string(round) + " motion 1 1\n";
    InputScript script;
    std::vector<std::string> errors;
    script.parse(text, "flood", errors);
    ASSERT_TRUE(errors.empty());

    size_t queued = 0;
    testing::internal::CaptureStderr();
    for (uint64_t round = 1; round <= 2; ++round) {
        script.push(round);
        queued += size_t(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(script.finished());

    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), InputScript::kMaxReportedErrors + 2) << output.substr(0, 2000);
    for (size_t i = 0; i < InputScript::kMaxReportedErrors; ++i)
        EXPECT_EQ(lines[i].rfind("InputScript: an event of round 1 could not be queued", 0), 0u) << lines[i];
    // The two counts add up to every event that was not queued.
    const size_t lost = 140000 - queued;
    ASSERT_GT(queued, 0u);
    size_t more[2] = {0, 0};
    size_t inAll[2] = {0, 0};
    for (int round = 1; round <= 2; ++round) {
        const std::string& line = lines[InputScript::kMaxReportedErrors + size_t(round) - 1];
        SCOPED_TRACE(line);
        ASSERT_EQ(
            std::sscanf(line.c_str(), "InputScript: %zu more events up to round %*d could not be queued (%zu in all",
                        &more[round - 1], &inAll[round - 1]),
            2);
        EXPECT_NE(line.find("up to round " + std::to_string(round) + " "), std::string::npos);
    }
    EXPECT_EQ(inAll[1], lost);
    EXPECT_EQ(InputScript::kMaxReportedErrors + more[0] + more[1], lost);
}

}  // namespace
