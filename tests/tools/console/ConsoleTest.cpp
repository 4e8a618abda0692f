// The developer console: command lines taken apart and dispatched (local
// before global) with their error reports, the entered-line history, the
// built-in commands, the typed-text editing and drawing of the console
// component, and "spawn", in a level built by the game's own scripts.

#include "support/LevelScriptsSupport.h"

#include "ai/path/SquareGrid.h"
#include "core/input/TextBuffSystem.h"
#include "core/level/Entity.h"
#include "core/level/TransformComponent.h"
#include "reflected/ConsoleProbe.h"
#include "render/text/TextComponent2.h"
#include "tools/console/ConsoleComponent.h"
#include "tools/console/ConsoleSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace frametest;
// A list of std::strings, used to compare parsed arguments, recorded calls and log messages in one
// step.
typedef std::vector<std::string> Lines;

namespace {

// Copies a String's view into a std::string, so that gtest can compare and print it.
std::string text(const String& s) {
    return std::string(s.view());
}

// The line is split at every single blank. "ls  c:/" therefore gives "ls", "" and "c:/", and "x a
// " gives "a" and "". A trailing blank with nothing after it adds no argument, as "help " shows.
TEST(ConsoleCommandLineTest, OnlyTheBlankSeparatesAndNothingIsTrimmed) {
    struct Case {
        const char* line;
        const char* word;
        Lines args;
    };
    const std::vector<Case> cases = {
        {"help", "help", {}},
        {"help ", "help", {}},  // one trailing blank adds nothing
        {"spawn a b", "spawn", {"a", "b"}},
        {"ls  c:/", "ls", {"", "c:/"}},  // two blanks: an empty argument
        {" ls", "", {"ls"}},             // a leading blank: an empty word
        {"a\tb c", "a\tb", {"c"}},       // tabs belong to the word
        {"x a  ", "x", {"a", ""}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ConsoleCommandLine parsed = parseConsoleCommandLine(str(c.line));
        EXPECT_EQ(text(parsed.word), c.word);
        Lines args;
        for (const String& a : parsed.args)
            args.push_back(text(a));
        EXPECT_EQ(args, c.args);
    }
}

// The fixture loads ConsoleLevel, which holds a console component, and fetches the console and
// text-input systems that the tests drive directly.
class ConsoleTest : public ScriptedLevelTest {
protected:
    void SetUp() override {
        ScriptedLevelTest::SetUp();
        // ConsoleLevel is made current so that commands which act on the current level, such as
        // ls, spawn and changeLevel, see it.
        level = makeCurrent("ConsoleLevel");
        ASSERT_TRUE(level.lookup());
        console = ConsoleComponent::findInLevel(*get(level));
        ASSERT_NE(console, nullptr);
        system = getSystemDeref<ConsoleSystem>();
        typed = getSystemDeref<TextBuffSystem>();
        ASSERT_NE(system, nullptr);
        ASSERT_NE(typed, nullptr);
    }

    // Going by these two helpers, a true getOnOff() is the closed state. Each helper toggles only
    // when needed, so calling it twice does no harm.
    void open() {
        if (typed->getOnOff())
            typed->setOnOff();
    }
    void close() {
        if (!typed->getOnOff())
            typed->setOnOff();
    }
    void type(const std::string& s) {
        // Each character is cast to unsigned char first, so a byte above 127 is not passed as a
        // negative code.
        for (char c : s)
            typed->add(static_cast<unsigned char>(c));
    }
    // One piece per frame: the text, then Enter.
    void enter(const std::string& line) {
        type(line);
        console->doFrame();
        // The same code 13 that the tests use as Enter.
        typed->add(13);
        console->doFrame();
    }

    Entity* child(const char* name) {
        // Children are found under "Console/". The result is null if the path does not resolve.
        return checked_handle_cast<Entity>(get(level)->getDescendantByPath(str("Console/") + str(name))).lookup().get();
    }
    TextComponent2* textOf(const char* name) {
        return child(name)->getComponentAs<TextComponent2>(str("graphics2")).lookup().get();
    }
    Vec4 quadScale(const char* name) {
        return child(name)->getComponentAs<TransformComponent>(str("transform")).lookup().get()->getScale();
    }
    std::string entryLine() { return text(textOf("EntText2")->getText()); }
    std::string pane() { return text(textOf("EntText")->getText()); }

    ConsoleProbe* newProbe() {
        // The handle is kept in owned as well as returned as a raw pointer.
        Handle<ConsoleProbe> h = construct<ConsoleProbe>(defaultAllocationCategory);
        owned.push_back(up(h));
        return get(h);
    }

    Handle<Coordinator> level;
    ConsoleComponent* console = nullptr;
    ConsoleSystem* system = nullptr;
    TextBuffSystem* typed = nullptr;
};

// Each line is run, and the calls the probe records are compared, together with whether exactly
// one report of the given level was logged. Local commands are searched before global ones, which
// is why the local "help" hides the global one. Only the first "take" registered is used, so "take
// hello" reaches takeText. Word matching is case-sensitive.
TEST_F(ConsoleTest, CommandsAreFoundLocalFirstAndTheirFailuresReported) {
    ConsoleProbe* probe = newProbe();
    console->addCommand(ConsoleCommand(str("take"), str("text"), str("takes text"), probe->bind(str("takeText"))));
    console->addCommand(ConsoleCommand(str("nothing"), String(), String(), probe->bind(str("takeNothing"))));
    console->addCommand(ConsoleCommand(str("refuse"), String(), String(), probe->bind(str("refuse"))));
    console->addCommand(ConsoleCommand(str("all"), String(), String(), probe->bind(str("takeAll"))));
    console->addCommand(ConsoleCommand(str("null"), String(), String(), ReflectorPtr()));
    // Hides the global "help".
    console->addCommand(ConsoleCommand(str("help"), String(), String(), probe->bind(str("takeNothing"))));
    // The first of a word wins.
    console->addCommand(ConsoleCommand(str("take"), String(), String(), probe->bind(str("takeNothing"))));
    // This probe is destroyed after its command is bound, so the command "dead" points to an
    // object that no longer exists.
    ConsoleProbe* dead = newProbe();
    console->addCommand(ConsoleCommand(str("dead"), String(), String(), dead->bind(str("takeNothing"))));
    dead->murder();
    cremateDeadObjects();

    struct Case {
        const char* line;
        Lines calls;
        const char* report;  // null: nothing reported
        Logger_::Importance level;
    };
    const std::vector<Case> cases = {
        {"take hello", {"takeText [hello]"}, nullptr, Logger_::I_INFO},
        {"take 5", {"takeText [5]"}, nullptr, Logger_::I_INFO},
        {"nothing ", {"takeNothing"}, nullptr, Logger_::I_INFO},
        {"help", {"takeNothing"}, nullptr, Logger_::I_INFO},
        {"take", {}, "Wrong number of args in take, try again. Should be 1, you passed 0", Logger_::I_WARNING},
        {"take a b", {}, "Wrong number of args in take, try again. Should be 1, you passed 2", Logger_::I_WARNING},
        {"ls  c:/", {}, "Wrong number of args in ls, try again. Should be 1, you passed 2", Logger_::I_WARNING},
        {"spawn x", {}, "Wrong number of args in spawn, try again. Should be 2, you passed 1", Logger_::I_WARNING},
        {"bogus", {}, "Command not recognized.", Logger_::I_WARNING},
        {"Take x", {}, "Command not recognized.", Logger_::I_WARNING},
        {" take x", {}, "Command not recognized.", Logger_::I_WARNING},
        {"null", {}, "Command found, but cannot be called.", Logger_::I_ERROR},
        {"refuse", {"refuse"}, "Function call failed. ", Logger_::I_WARNING},
        // Every argument travels as text; a number or bool parameter reads
        // the value the text spells, and text that spells none fails the call.
        {"all 1 2.5 true x", {"takeAll 1 2.500000 true [x]"}, nullptr, Logger_::I_INFO},
        {"all -3 1e2 0 5", {"takeAll -3 100.000000 false [5]"}, nullptr, Logger_::I_INFO},
        {"all abc 2.5 true x", {}, "Cannot read \"abc\" as a number for parameter 1.", Logger_::I_WARNING},
        {"all 1 2.5 maybe x", {}, "Function call failed. ", Logger_::I_WARNING},
        {"dead", {}, "Function call failed. ", Logger_::I_WARNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        probe->calls.clear();
        // A new capture for each case keeps the counts separate from one case to the next.
        LogLines log;
        console->executeCommand(str(c.line));
        EXPECT_EQ(probe->calls, c.calls);
        if (c.report)
            EXPECT_EQ(log.count(c.report, c.level), 1u);
        else
            EXPECT_EQ(log.count("", Logger_::I_WARNING) + log.count("", Logger_::I_ERROR), 0u);
    }
    EXPECT_EQ(boxes().size(), 0u);
}

TEST_F(ConsoleTest, TheHistoryKeepsTheNewestThousandLinesAndRecallsCopies) {
    // Empty: nothing to walk to.
    system->setCurrentEntryLine(str("draft"));
    system->prevHistoryEntry();
    EXPECT_EQ(system->getCurrentHistoryIndex(), -1);
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "draft");

    // After 1001 commits only the newest 1000 lines are kept; line1 is dropped, and index 0 holds
    // the newest line.
    for (int i = 1; i <= 1001; ++i) {
        system->setCurrentEntryLine(str(("line" + std::to_string(i)).c_str()));
        system->commitEntryLine();
    }
    EXPECT_EQ(system->getHistorySize(), 1000u);
    EXPECT_EQ(text(system->getHistoryEntry(0)), "line1001");
    EXPECT_EQ(text(system->getHistoryEntry(999)), "line2");
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "");

    // Walking stops at both ends.
    for (int i = 0; i < 1005; ++i)
        system->prevHistoryEntry();
    EXPECT_EQ(system->getCurrentHistoryIndex(), 999);
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "line2");
    for (int i = 0; i < 1005; ++i)
        system->nextHistoryEntry();
    EXPECT_EQ(system->getCurrentHistoryIndex(), -1);

    // Recalling entry 2 and editing it edits a copy; committing stores it.
    for (int i = 0; i < 3; ++i)
        system->prevHistoryEntry();
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "line999");
    // Setting the line moves the index back to -1, so the edit goes to a new line and the stored
    // entry is left as it was.
    system->setCurrentEntryLine(system->getCurrentHistoryEntry() + str("x"));
    EXPECT_EQ(system->getCurrentHistoryIndex(), -1);
    system->commitEntryLine();
    EXPECT_EQ(text(system->getHistoryEntry(0)), "line999x");
    // The new line pushes each earlier entry down by one, so line999 moves from index 2 to 3.
    EXPECT_EQ(text(system->getHistoryEntry(3)), "line999");
    // An empty line is committed too.
    system->commitEntryLine();
    EXPECT_EQ(text(system->getHistoryEntry(0)), "");
}

TEST_F(ConsoleTest, TypedTextEditsTheLineAndEnterRunsIt) {
    open();
    type("hlep");
    console->doFrame();
    EXPECT_EQ(entryLine(), "hlep|");  // the first open frame shows the cursor
    console->doFrame();
    EXPECT_EQ(entryLine(), "hlep");  // the next does not

    // Code 8 deletes the last character, and code 9 is ignored.
    typed->add(8);  // Backspace
    console->doFrame();
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "hle");
    typed->add(9);  // Tab: nothing
    console->doFrame();
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "hle");

    LogLines log;
    // Enter echoes the line, runs it and commits it, all within a single frame.
    typed->add(13);
    console->doFrame();
    // Echoed without a source position, run, committed.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].message, "hle");
    EXPECT_EQ(log.lines[0].level, Logger_::I_INFO);
    EXPECT_EQ(log.lines[0].file, "");
    EXPECT_EQ(log.count("Command not recognized.", Logger_::I_WARNING), 1u);
    EXPECT_EQ(text(system->getHistoryEntry(0)), "hle");
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "");
    // The echo and the report are in the pane in the same frame.
    EXPECT_NE(pane().find("Information: hle\n"), std::string::npos);
    EXPECT_NE(pane().find("Warning: Command not recognized.\n"), std::string::npos);

    // Backspace on an empty line leaves it empty.
    typed->add(8);
    console->doFrame();
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "");

    // UP recalls, Backspace makes the shortened entry the edited line.
    enter("help");
    typed->add(501);
    console->doFrame();
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "help");
    typed->add(501);
    console->doFrame();
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "hle");
    typed->add(503);
    console->doFrame();
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "help");
    // Deleting a character from a recalled entry produces a new line at index -1. The stored
    // "help" is not changed.
    typed->add(8);
    console->doFrame();
    EXPECT_EQ(system->getCurrentHistoryIndex(), -1);
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "hel");
    EXPECT_EQ(text(system->getHistoryEntry(0)), "help");

    // Typed text that spells a key word stays text.
    system->setCurrentEntryLine(String());
    type("UP");
    console->doFrame();
    console->doFrame();
    EXPECT_EQ(text(system->getCurrentHistoryEntry()), "UP");
}

TEST_F(ConsoleTest, AClosedConsoleHidesItselfAndReadsNothing) {
    open();
    console->doFrame();
    EXPECT_TRUE(textOf("EntText")->getVisible());
    EXPECT_TRUE(textOf("EntText2")->getVisible());
    EXPECT_EQ(quadScale("EntQuad").y, 0.5f);
    EXPECT_EQ(quadScale("EntQuad2").y, 0.02f);
    EXPECT_EQ(quadScale("EntQuad").x, 1.0f);

    // While the console is closed, the text is hidden and both quads are scaled flat, so nothing
    // of it is drawn.
    close();
    type("ls");
    console->doFrame();
    EXPECT_FALSE(textOf("EntText")->getVisible());
    EXPECT_FALSE(textOf("EntText2")->getVisible());
    EXPECT_EQ(quadScale("EntQuad").x, 0.0f);
    EXPECT_EQ(quadScale("EntQuad2").y, 0.0f);
    EXPECT_EQ(typed->getPendingCount(), 1u);  // not read

    // Reopening redraws the pane when something was logged meanwhile.
    KV_LOG(Logger_::I_INFO, "while closed");
    open();
    console->doFrame();
    EXPECT_NE(pane().find("while closed"), std::string::npos);
}

// The cursor blinks every open frame, and each opening starts the blink over:
// the console shows the cursor the moment it appears, whichever phase it was
// closed in.
TEST_F(ConsoleTest, EachOpeningShowsTheCursorInItsFirstFrame) {
    // frames(n) runs n frames and returns the entry line after each one, so the blink phase can be
    // read off frame by frame.
    system->setCurrentEntryLine(str("ls"));
    auto frames = [&](int n) {
        Lines shown;
        for (int i = 0; i < n; ++i) {
            console->doFrame();
            shown.push_back(entryLine());
        }
        return shown;
    };
    open();
    // The cursor is shown, hidden, then shown again: it changes on every open frame.
    EXPECT_EQ(frames(3), (Lines{"ls|", "ls", "ls|"}));
    close();
    frames(1);
    open();  // closed after a frame with the cursor
    // The console was closed after one frame, in which the cursor was shown. After reopening, the
    // cursor still shows first.
    EXPECT_EQ(frames(2), (Lines{"ls|", "ls"}));
    close();
    frames(2);
    open();  // closed after a frame without it
    // The console was closed after two frames, the second without the cursor. After reopening, the
    // cursor still shows first.
    EXPECT_EQ(frames(1), (Lines{"ls|"}));
}

TEST_F(ConsoleTest, ThePaneShowsTheNewestRowsAndRedrawsOnlyOnAChange) {
    open();
    system->clear();
    Logger().writeLine(Logger_::I_INFO, str("one"));
    Logger().writeLine(Logger_::I_WARNING, str("two"), str("Here.cpp"), 12);
    Logger().writeLine(Logger_::I_ERROR, str("three"));
    console->doFrame();
    // Each row is written as "Level: message", with "file(line): " in front when a source position
    // is given, as in the warning here.
    EXPECT_EQ(pane(), "Information: one\nHere.cpp(12): Warning: two\nError: three\n");
    // The console keeps the logger's count at its last redraw, and a difference in that count is
    // what triggers the next redraw.
    EXPECT_EQ(console->getLastLogCount(), int64_t(Logger().getLogCount()));

    // Nothing logged: the pane is left alone.
    textOf("EntText")->setText(str("untouched"));
    console->doFrame();
    EXPECT_EQ(pane(), "untouched");

    for (int i = 1; i <= 50; ++i)
        Logger().writeLine(Logger_::I_INFO, str(std::string("n").append(std::to_string(i)).c_str()));
    console->doFrame();
    std::string expected;
    for (int i = 31; i <= 50; ++i)
        expected += "Information: n" + std::to_string(i) + "\n";
    // Only the newest 20 rows are shown: out of 50, rows 31 through 50 (50 - 20 + 1 = 31).
    EXPECT_EQ(pane(), expected);
    EXPECT_EQ(textOf("EntText")->getHorizontalAnchorPoint(), FlatGraphicsComponent::H_LEFT);
    EXPECT_EQ(textOf("EntText")->getVerticalAnchorPoint(), FlatGraphicsComponent::V_TOP);
    EXPECT_EQ(textOf("EntText")->getMaxWidth(), 1.0f);

    // "clear" empties the history itself: every view redraws an empty pane.
    enter("clear");
    EXPECT_EQ(Logger().getHistory().size(), 0u);
    EXPECT_EQ(pane(), "");
}

TEST_F(ConsoleTest, HelpListsTheGlobalThenTheLocalCommands) {
    {
        LogLines log;
        console->executeCommand(str("help"));
        Lines got;
        for (const auto& l : log.lines)
            got.push_back(l.message);
        // Each line is the word, the parameter and the description, joined by single blanks. clear
        // and help have no parameter, which leaves two blanks. A blank line separates the global
        // list from the local one.
        Lines expected = {"== COMMAND LIST ==",
                          "Global Commands:",
                          "clear  Clears the screen.",
                          "help  Displays all commands.",
                          "ls path to object List the children of an object.",
                          "changeLevel level name Discard the current coordinator and load a new level in its place",
                          "reload python module reload the specified module. WARNING: some references may not be "
                          "updated.",
                          "",
                          "Local commands:",
                          "spawn 'level' 'name' Adds object into the world."};
        EXPECT_EQ(got, expected);
    }
    // A level without a console, then no level at all.
    Handle<Coordinator> plain = makeCurrent("LevelA");
    LogLines log;
    system->printHelp();
    EXPECT_EQ(log.lines.back().message, "No local console available.");
    GameLoop()->setCurrentlyActiveCoordinator(Handle<Coordinator>());
    system->printHelp();
    EXPECT_EQ(log.lines.back().message, "No coordinator available.");
    EXPECT_EQ(log.count("Global Commands:"), 2u);
}

TEST_F(ConsoleTest, LsListsTheChildrenOfALevelOrSystemPath) {
    auto names = [](const LogLines& log) {
        Lines got;
        for (const auto& l : log.lines)
            got.push_back(l.message);
        return got;
    };
    {
        LogLines log;
        console->executeCommand(str("ls c:/"));
        Lines expected;
        // "c:/" lists the current level's children in the level's own order.
        for (const Handle<Object>& h : get(level)->getChildren())
            expected.push_back(text(h.lookup()->getName()));
        EXPECT_EQ(names(log), expected);
        EXPECT_NE(std::find(expected.begin(), expected.end(), "Console"), expected.end());
    }
    {
        LogLines log;
        console->executeCommand(str("ls s:/"));
        Lines expected;
        // "s:/" lists the children of the system root. Children that no longer exist are skipped,
        // because lookup returns null for them.
        for (const Handle<Object>& h : SystemSystem::getInstance()->getChildren())
            if (Object* o = h.lookup().get())
                expected.push_back(text(o->getName()));
        EXPECT_EQ(names(log), expected);
        EXPECT_GE(expected.size(), 3u);
    }
    // A path without a prefix, a path that does not exist and an unknown prefix each give the same
    // warning.
    for (const char* bad : {"Console", "c:/NoSuchThing", "x:/"}) {
        SCOPED_TRACE(bad);
        LogLines log;
        console->executeCommand(str("ls ") + str(bad));
        EXPECT_EQ(log.count("Unable to find object to list children.", Logger_::I_WARNING), 1u);
    }
}

TEST_F(ConsoleTest, ChangeLevelReplacesTheLevelAtOnceOrKeepsIt) {
    LogLines log;
    open();
    // Run from the old level's own frame, as typed.
    type("changeLevel LevelB");
    GameLoop()->doFrame();
    typed->add(13);
    GameLoop()->doFrame();
    Coordinator* now = get(GameLoop()->getCurrentlyActiveCoordinator());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(text(now->getLevelName()), "LevelB");
    // The old level is gone once the frame that ran the command has ended.
    EXPECT_FALSE(level.lookup());  // destroyed when that frame ended
    EXPECT_EQ(log.count("LoadingScreen"), 0u);

    Handle<Coordinator> console2 = makeCurrent("ConsoleLevel");
    // A level whose script raises an error, a missing level and a path that leaves the level
    // folder each leave the current level active, and that level is not marked as dying.
    for (const char* bad : {"BrokenLevel", "NoSuchLevel", "../LevelA"}) {
        SCOPED_TRACE(bad);
        ConsoleComponent::findInLevel(*get(console2))->executeCommand(str("changeLevel ") + str(bad));
        EXPECT_EQ(GameLoop()->getCurrentlyActiveCoordinator(), console2);
        EXPECT_FALSE(get(console2)->isDying());
    }
    EXPECT_EQ(log.count("did not load; the current level stays", Logger_::I_ERROR), 3u);
    EXPECT_GE(log.count("RuntimeError: the level script is broken"), 1u);
}

TEST_F(ConsoleTest, ReloadRunsAModuleAgain) {
    // The module is imported and its list is changed, so a real reload shows up as an empty list
    // again.
    PyRun_SimpleString("import ConsoleSpawns\nConsoleSpawns.made.append(1)\n");
    LogLines log;
    console->executeCommand(str("reload ConsoleSpawns"));
    EXPECT_EQ(log.count("", Logger_::I_WARNING), 0u);
    PyObject* module = PyImport_ImportModule("ConsoleSpawns");
    ASSERT_NE(module, nullptr);
    PyObject* made = PyObject_GetAttrString(module, "made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(PyList_Size(made), 0);  // a fresh list from the module's code
    Py_DECREF(made);
    Py_DECREF(module);

    console->executeCommand(str("reload NoSuchModule"));
    EXPECT_EQ(log.count("No module named 'NoSuchModule'", Logger_::I_WARNING), 1u);
    // A path is refused before any import is attempted.
    console->executeCommand(str("reload ../scripts"));
    EXPECT_EQ(log.count("is not a module name", Logger_::I_WARNING), 1u);
    EXPECT_EQ(boxes().size(), 0u);
}

TEST_F(ConsoleTest, SpawnPutsTheNewObjectAtThePlayersCellOrSaysWhyNot) {
    Entity* player = checked_handle_cast<Entity>(get(level)->getDescendantByPath(str("Player"))).lookup().get();
    ASSERT_NE(player, nullptr);
    SquareGrid* grid =
        checked_handle_cast<SquareGrid>(get(level)->getDescendantByPath(str("room/.MapData_mainPathGrid/grid")))
            .lookup()
            .get();
    ASSERT_NE(grid, nullptr);
    const Vec4 playerAt = player->getComponentAs<TransformComponent>(str("transform")).lookup()->getPosition();
    // The centre of the grid cell that contains the player; a spawned object should land on this
    // point.
    const Vec4 centre = grid->getCellFromPoint(playerAt).getWorldCoords();

    {
        LogLines log;
        console->executeCommand(str("spawn ConsoleSpawns crate"));
        EXPECT_EQ(log.count("", Logger_::I_WARNING) + log.count("", Logger_::I_ERROR), 0u);
        Entity* crate =
            checked_handle_cast<Entity>(get(level)->getDescendantByPath(str("room/SpawnedCrate"))).lookup().get();
        ASSERT_NE(crate, nullptr);
        const Vec4 at = crate->getComponentAs<TransformComponent>(str("transform")).lookup()->getPosition();
        EXPECT_FLOAT_EQ(at.x, centre.x);
        EXPECT_FLOAT_EQ(at.z, centre.z);
        // Within 1 unit of the player on x and z, so the snapping moved the crate to the player's
        // cell and not somewhere else.
        EXPECT_NEAR(at.x, playerAt.x, 1.0f);
        EXPECT_NEAR(at.z, playerAt.z, 1.0f);
    }

    struct Case {
        const char* line;
        const char* report;
        Logger_::Importance level;
    };
    // Each callable in ConsoleSpawns fails in a different way: it returns no transform, returns
    // something that is not an Entity, raises an error, exits, or is missing. A bad module name
    // and a path are also refused. Each case logs exactly one report.
    const std::vector<Case> cases = {
        {"spawn ConsoleSpawns bare", "spawned object had no transform component", Logger_::I_WARNING},
        {"spawn ConsoleSpawns number", "spawned object was not an Entity", Logger_::I_WARNING},
        {"spawn ConsoleSpawns raises", "RuntimeError: the spawn function is broken", Logger_::I_ERROR},
        {"spawn ConsoleSpawns exits", "SystemExit", Logger_::I_ERROR},
        {"spawn ConsoleSpawns missing", "has no attribute 'missing'", Logger_::I_ERROR},
        {"spawn NoSuchModule crate", "No module named 'NoSuchModule'", Logger_::I_ERROR},
        {"spawn ../x crate", "Not a module name", Logger_::I_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogLines log;
        console->executeCommand(str(c.line));
        EXPECT_EQ(log.count(c.report, c.level), 1u);
    }

    // Without the path grid the object stays where the callable put it.
    get(grid->getParent())->murder();
    cremateDeadObjects();
    {
        LogLines log;
        console->executeCommand(str("spawn ConsoleSpawns crate"));
        EXPECT_EQ(log.count("Could not find the map's path grid", Logger_::I_WARNING), 1u);
    }
    // Without the player's transform, then without the player.
    player->getComponent(str("transform")).lookup()->murder();
    cremateDeadObjects();
    {
        LogLines log;
        console->executeCommand(str("spawn ConsoleSpawns crate"));
        EXPECT_EQ(log.count("The player does not have a transform component", Logger_::I_WARNING), 1u);
    }
    player->murder();
    cremateDeadObjects();
    {
        LogLines log;
        console->executeCommand(str("spawn ConsoleSpawns crate"));
        EXPECT_EQ(log.count("Could not find the player.", Logger_::I_WARNING), 1u);
    }
    // None of the spawn cases added anything to boxes().
    EXPECT_EQ(boxes().size(), 0u);
}

}  // namespace
