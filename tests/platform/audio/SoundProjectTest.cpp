// The event project reader: what it keeps, what it reports and drops, and
// the game's own project.

#include "platform/audio/SoundProject.h"
#include "support/SourceTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using snd::SoundProject;

namespace {

// Collects one parse: the result, the project it filled, and the messages split by severity.
struct Parsed {
    bool ok = false;
    SoundProject project;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;

    // Matches a substring, so each case needs to name only part of the message.
    bool warned(const std::string& part) const {
        for (const std::string& w : warnings)
            if (w.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// Only files in present count as existing (by default a.wav and b.wav), so any other name is
// reported missing without touching the disk.
Parsed parse(const std::string& text, std::set<std::string> present = {"a.wav", "b.wav"}) {
    Parsed p;
    p.ok = SoundProject::parse(
        text, p.project,
        [&](SoundProject::Severity s, const std::string& m) {
            (s == SoundProject::Severity::Error ? p.errors : p.warnings).push_back(m);
        },
        [&](const std::string& f) { return present.count(f) > 0; });
    return p;
}

// Wraps the event text as event "E" in group "sfx" of project "Kivra", so each case needs to write
// only the event.
std::string withEvent(const std::string& event) {
    return R"({"project": "Kivra", "groups": {"sfx": {"E": )" + event + "}}}";
}

TEST(SoundProjectTest, ReadsGroupsEventsSoundsAndCurves) {
    // Sounds may be given as a bare file name or as an object with file, weight and volume; "2d"
    // makes the event non-positional.
    Parsed p = parse(withEvent(R"({"mode": "2d", "loop": true, "volume": 0.5, "select": "sequential",
        "sounds": ["a.wav", {"file": "b.wav", "weight": 2, "volume": 0.25}],
        "parameters": {"distance": {"min": 1, "max": 50, "initial": 2,
                                    "volume": [[1, 1], [11, 0]], "pitch": [[1, 1], [11, 2]]}}})"));
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.warnings.empty());
    ASSERT_NE(p.project.findGroup("sfx"), nullptr);
    const snd::EventDesc& e = p.project.findGroup("sfx")->events.at(0);
    EXPECT_FALSE(e.positional);
    EXPECT_TRUE(e.loop);
    EXPECT_EQ(e.select, snd::SelectMode::Sequential);
    ASSERT_EQ(e.sounds.size(), 2u);
    EXPECT_FLOAT_EQ(e.sounds[1].weight, 2.0f);
    EXPECT_TRUE(e.sounds[1].found);
    ASSERT_EQ(e.parameters.size(), 1u);
    EXPECT_FLOAT_EQ(e.parameters[0].initial, 2.0f);
    ASSERT_EQ(e.parameters[0].curves.size(), 2u);
    const snd::Curve& volume = e.parameters[0].curves[0];
    // Volume curve [[1,1],[11,0]]: below x=1 it holds at 1; at 6, halfway from 1 to 11, it gives
    // 0.5; past 11 it holds at 0.
    EXPECT_FLOAT_EQ(volume.evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(volume.evaluate(6.0f), 0.5f);
    EXPECT_FLOAT_EQ(volume.evaluate(99.0f), 0.0f);
}

// Each case carries one problem; parsing still succeeds, the named warning appears, and event E is
// kept.
TEST(SoundProjectTest, ProblemsAreReportedAndDroppedWhileTheRestStands) {
    struct Case {
        const char* event;
        const char* warning;
    } cases[] = {
        {R"({"sounds": ["a.wav"], "colour": "red"})", "unknown key 'colour'"},
        {R"({"sounds": ["gone.wav"]})", "'gone.wav' is missing"},
        {R"({"sounds": ["../../etc/passwd"]})", "not a plain name"},
        {R"({"sounds": ["/abs.wav"]})", "not a plain name"},
        {R"({"sounds": [42]})", "a file name or an object"},
        {R"({"sounds": ["a.wav"], "volume": "loud"})", "'volume' is not a number"},
        {R"({"sounds": ["a.wav"], "volume": -1})", "'volume' is out of range"},
        {R"({"sounds": ["a.wav"], "mode": "4d"})", "'mode'"},
        {R"({"sounds": ["a.wav"], "parameters": {"p": {"volume": [[2, 1], [1, 0]]}}})", "ascending x"},
        {R"({"sounds": ["a.wav"], "parameters": {"p": {"volume": [[1]]}}})", "[x, y]"},
        {R"({"sounds": ["a.wav"], "parameters": {"p": {"volume": []}}})", "non-empty"},
        {R"({"sounds": ["a.wav"], "parameters": {"p": {"pitch": [[0, 1e9]]}}})", "out of range"},
        {R"({"sounds": ["a.wav"], "parameters": {"p": {"min": 5, "max": 1}}})", "'max' is below 'min'"},
        {R"({"sounds": ["a.wav"], "parameters": {"p": 3}})", "is not an object"},
        {R"({})", "has no sound"},
    };
    // SCOPED_TRACE names the failing event text in each failure message from this loop.
    for (const Case& c : cases) {
        Parsed p = parse(withEvent(c.event));
        SCOPED_TRACE(c.event);
        ASSERT_TRUE(p.ok);
        EXPECT_TRUE(p.warned(c.warning));
        // The event itself is kept, so its name still resolves.
        ASSERT_EQ(p.project.findGroup("sfx")->events.size(), 1u);
    }
    // A bad curve drops that curve only; a missing file keeps the sound,
    // not found.
    Parsed p = parse(withEvent(R"({"sounds": ["gone.wav"], "parameters": {"p": {"volume": [[1, 0]], "pitch": "x"}}})"));
    const snd::EventDesc& e = p.project.findGroup("sfx")->events.at(0);
    ASSERT_EQ(e.sounds.size(), 1u);
    EXPECT_FALSE(e.sounds[0].found);
    ASSERT_EQ(e.parameters.size(), 1u);
    EXPECT_EQ(e.parameters[0].curves.size(), 1u);
}

// Empty text, text that is not JSON, a top-level array, no project name, no groups, groups that
// are not an object, and cut-off JSON: each gives exactly one error and fills no group.
TEST(SoundProjectTest, TextThatIsNoProjectIsAnError) {
    for (const char* text : {"", "not json", "[1, 2]", R"({"groups": {}})", R"({"project": "K"})",
                             R"({"project": "K", "groups": []})", "{\"project\": \"K\", \"groups\": {\"sfx\": {"}) {
        Parsed p = parse(text);
        SCOPED_TRACE(text);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.errors.size(), 1u);
        EXPECT_TRUE(p.project.groups.empty());
    }
}

// The game's project: every event the game plays is there, in its group,
// and the project reads without a warning once the build has made its
// sounds.
TEST(SoundProjectTest, TheGamesProjectHasEveryEventTheGamePlays) {
    // Reads the real project from the source tree and checks each sound against that folder, so
    // sounds the build has not made show up as warnings.
    std::filesystem::path folder = std::filesystem::path(gameTreeRoot()) / "assets/sound/fmod";
    std::ifstream in(folder / "Kivra.fev");
    ASSERT_TRUE(in) << "assets/sound/fmod/Kivra.fev is missing";
    std::stringstream text;
    text << in.rdbuf();
    Parsed p;
    p.ok = SoundProject::parse(
        text.str(), p.project, [&](SoundProject::Severity, const std::string& m) { p.warnings.push_back(m); },
        [&](const std::string& f) { return std::filesystem::is_regular_file(folder / f); });
    ASSERT_TRUE(p.ok);
    // Any warning fails the test, each one listed on its own.
    for (const std::string& w : p.warnings)
        ADD_FAILURE() << w;
    EXPECT_EQ(p.project.name, "Kivra");
    auto names = [&](const char* group) {
        std::set<std::string> out;
        // A missing group gives an empty set, so each expected event in it fails by name.
        if (const snd::GroupDesc* g = p.project.findGroup(group))
            for (const snd::EventDesc& e : g->events)
                out.insert(e.name);
        return out;
    };
    std::set<std::string> sfx = names("sfx"), music = names("music");
    for (const char* n :
         {"DoorOpen", "DoorLocked", "FlockWhisper", "Sprint", "WhisperSanity", "FlashLightCharge", "Footstep", "Crouch",
          "FlashlightOn", "FlashlightOff", "BlobIdle", "ShadowDie", "LightSwitch"})
        EXPECT_TRUE(sfx.count(n)) << n;
    for (const char* n : {"Ambience", "TitleMusic"})
        EXPECT_TRUE(music.count(n)) << n;
    // The parameters the engine and the game set.
    for (const snd::EventDesc& e : p.project.findGroup("sfx")->events) {
        std::set<std::string> params;
        for (const snd::ParameterDesc& d : e.parameters)
            params.insert(d.name);
        // Each check reads "if A then B": positional events need a distance parameter, Sprint
        // needs fatigue, and WhisperSanity needs volume.
        EXPECT_TRUE(!e.positional || params.count("distance")) << e.name;
        EXPECT_TRUE(e.name != "Sprint" || params.count("fatigue"));
        EXPECT_TRUE(e.name != "WhisperSanity" || params.count("volume"));
    }
}

}  // namespace
