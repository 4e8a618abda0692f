/*
 * Checks TweakSystem's watch bars through the devbar test helpers: the bars, the Vec4 bar type and
 * the console commands that start-up creates; the bar variable and group that each watched
 * property gets; and the reads and edits that the bar passes to the property. A watched property
 * becomes a variable named "var_<object id>_<property>" inside a group "obj_<object id>". Each
 * group's parent is the group of the object's parent, so the groups repeat the level's tree. Every
 * record sits in getTweakables() whether or not the bar accepted a variable for it, and
 * removeWatch and clearBar take records and variables away together. Each test starts from the
 * level that SetUp builds and makes current, and TearDown clears that level again.
 */
#include "support/DevBarTestSupport.h"
#include "support/LevelScriptsSupport.h"
#include "support/LogCapture.h"

#include "reflected/WatchProbe.h"

#include "core/level/Entity.h"
#include "platform/devbar/DevBar.h"
#include "tools/bars/TweakSystem.h"
#include "tools/console/ConsoleSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using devbartest::entry;
using devbartest::group;
using frametest::get;
using frametest::str;
using frametest::up;

// The watch bars over a level with a probe object: Level / Holder / probe
// (WatchProbe) and Level / Holder / Inner / deep (WatchProbe). The scripted
// fixture brings the interpreter, so edits can be recorded in a pattern.
class TweakSystemTest : public frametest::ScriptedLevelTest {
protected:
    // The base SetUp runs first because it provides the interpreter and the systems. The level is
    // then made current, and the watch tests look up paths such as "Holder/probe" under it.
    void SetUp() override {
        ScriptedLevelTest::SetUp();
        level = newLevel("Level");
        GameLoop()->setCurrentlyActiveCoordinator(level);
        holder = newEntity(up(level), "Holder");
        // The probe is named and parented after it is constructed, which gives it the path
        // Holder/probe; deep ends up at Holder/Inner/deep the same way.
        probe = construct<WatchProbe>(defaultAllocationCategory);
        get(probe)->setName(str("probe"));
        get(probe)->setParent(up(holder));
        inner = newEntity(up(holder), "Inner");
        deep = construct<WatchProbe>(defaultAllocationCategory);
        get(deep)->setName(str("deep"));
        get(deep)->setParent(up(inner));
        // An ASSERT failing inside SetUp stops the test before its body runs, so no test touches a
        // null tweak.
        tweak = getSystemDeref<TweakSystem>();
        ASSERT_NE(tweak, nullptr);
    }
    void TearDown() override {
        // Puts back the empty active coordinator before the base fixture tears down, undoing the
        // step in SetUp.
        GameLoop()->setCurrentlyActiveCoordinator(Handle<Coordinator>());
        ScriptedLevelTest::TearDown();
    }

    // The decimal object id that the bar names are built from; an object with id 17 watched for
    // speed gives "var_17_speed" in group "obj_17".
    static std::string id(const Handle<Object>& h) { return std::to_string(h.getId()); }
    // Each call takes a new snapshot of the watch bar, so a snapshot made before a watch or an
    // edit does not show it.
    devbar::BarInfo watchBar() { return devbartest::describe(tweak->getWatchBar()); }
    // Runs a console command as the console does: every argument a String.
    void command(const char* word, std::initializer_list<const char*> args) {
        // The command is looked up in the global list and called as a Variant function; an ASSERT
        // failure here only returns from this helper.
        ConsoleSystem* console = getSystemDeref<ConsoleSystem>();
        const ConsoleCommand* c = findConsoleCommand(console->getGlobalCommands(), str(word));
        ASSERT_NE(c, nullptr) << word;
        std::vector<Variant> values;
        for (const char* a : args)
            values.emplace_back(str(a));
        // watchObj takes one argument and watch takes two, so the argument count picks the
        // overload.
        ErrorReturn<Variant> r =
            values.size() == 1 ? c->function->call(values[0]) : c->function->call(values[0], values[1]);
        // The call reports success even when the watch fails, as the failure test shows: failures
        // only show up in the log.
        EXPECT_TRUE(r.code.succeeded()) << word;
    }

    Handle<Coordinator> level;
    Handle<Entity> holder;
    Handle<WatchProbe> probe;
    Handle<Entity> inner;
    Handle<WatchProbe> deep;
    TweakSystem* tweak = nullptr;
};

// Both bars open iconified with a refresh rate of 0. The Vec4 type is registered under that name
// with a size of 16 bytes, which is four 4-byte floats.
TEST_F(TweakSystemTest, StartUpMakesTheBarsTheStructAndTheCommands) {
    for (const char* name : {"watch", "perf"}) {
        devbar::BarInfo bar;
        ASSERT_TRUE(devbar::describeBar(devbar::findBar(name), bar)) << name;
        EXPECT_TRUE(bar.iconified);
        EXPECT_EQ(bar.refresh, 0.0f);
    }
    EXPECT_EQ(devbar::findType("Vec4"), tweak->getVec4Type());
    EXPECT_EQ(devbar::typeSize(tweak->getVec4Type()), 16u);
    const CommandList& commands = getSystemDeref<ConsoleSystem>()->getGlobalCommands();
    const ConsoleCommand* watch = findConsoleCommand(commands, "watch"_s);
    const ConsoleCommand* watchObj = findConsoleCommand(commands, "watchObj"_s);
    ASSERT_TRUE(watch && watchObj);
    EXPECT_EQ(watch->param, "'object' 'property'"_s);
    EXPECT_EQ(watch->description, "Adds properties to AntTweakBar watch bar."_s);
    EXPECT_EQ(watchObj->param, "'object'"_s);
    EXPECT_EQ(watchObj->description, "Adds object to AntTweakBar watch bar."_s);
    // This compares the addresses of the two entries, so it checks that watch comes earlier than
    // watchObj in the command list.
    EXPECT_LT(watch, watchObj);
}

// A float gets a step of 0.02. The group label is the object's name followed by its class in
// braces, and the group hangs under the holder's group.
TEST_F(TweakSystemTest, WatchCommandNamesGroupsAndStepsTheVariable) {
    LogCapture log;
    command("watch", {"Holder/probe", "speed"});
    const std::string var = "var_" + id(up(probe)) + "_speed";
    const devbar::BarInfo bar = watchBar();
    const devbar::EntryInfo* e = entry(bar, var);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, TW_TYPE_FLOAT);
    EXPECT_EQ(e->label, "speed");
    EXPECT_FLOAT_EQ(e->step, 0.02f);
    EXPECT_EQ(e->group, "obj_" + id(up(probe)));
    const devbar::GroupInfo* g = group(bar, e->group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->label, "probe {WatchProbe}");
    EXPECT_EQ(g->parent, "obj_" + id(up(holder)));
    EXPECT_EQ(log.count("watching property speed of object ", Logger_::I_INFO), 1u);

    // The bar reads the property through its getter, every time.
    float shown = 0;
    get(probe)->speed = 4.25f;
    // The value is set after the watch was added, so the bar shows it only because the getter is
    // called on each read.
    ASSERT_TRUE(devbar::readVar(tweak->getWatchBar(), var, &shown));
    EXPECT_EQ(shown, 4.25f);
}

// watchObject adds every property of the probe, and the table maps each property to the bar type
// its value kind gets. "fixed" is still a float even though it has no setter.
TEST_F(TweakSystemTest, EachValueKindGetsItsBarType) {
    tweak->watchObject(up(probe));
    const std::string prefix = "var_" + id(up(probe)) + "_";
    struct Case {
        const char* property;
        int type;
    };
    const Case cases[] = {
        {"speed", TW_TYPE_FLOAT},    {"count", TW_TYPE_INT64},         {"lit", TW_TYPE_BOOLCPP},
        {"label", TW_TYPE_CDSTRING}, {"offset", tweak->getVec4Type()}, {"turn", TW_TYPE_QUAT4F},
        {"fixed", TW_TYPE_FLOAT},
    };
    const devbar::BarInfo bar = watchBar();
    for (const Case& c : cases) {
        const devbar::EntryInfo* e = entry(bar, prefix + c.property);
        ASSERT_NE(e, nullptr) << c.property;
        EXPECT_EQ(e->type, c.type) << c.property;
    }
    // A Vec4 steps each member; a handle has no bar type: a record, no variable.
    EXPECT_EQ(entry(bar, prefix + "offset")->memberSteps.size(), 4u);
    EXPECT_EQ(entry(bar, prefix + "target"), nullptr);
    bool targetRecorded = false;
    // A handle property is still recorded, but with an empty variable name and TW_TYPE_UNDEF. If
    // more than one record matches, the last one decides the result.
    for (const TweakSystem::Tweakable& t : tweak->getTweakables())
        if (t.propName == "target"_s)
            targetRecorded = t.varName.empty() && t.valType == TW_TYPE_UNDEF;
    EXPECT_TRUE(targetRecorded);

    // 64-bit values keep their high bits both ways.
    int64_t count = 0;
    ASSERT_TRUE(devbar::readVar(tweak->getWatchBar(), prefix + "count", &count));
    // 5 << 33 is 42949672960, which needs more than 32 bits, so a value cut to 32 bits would fail
    // here.
    EXPECT_EQ(count, int64_t(5) << 33);
    // (7 << 40) + 3 is 7696581394435. The +3 also checks that the low bits survive the write.
    const int64_t bigger = (int64_t(7) << 40) + 3;
    ASSERT_TRUE(devbar::editVar(tweak->getWatchBar(), prefix + "count", &bigger));
    EXPECT_EQ(get(probe)->count, bigger);
}

TEST_F(TweakSystemTest, QuaternionsAndTextCrossInTheBarsOrder) {
    tweak->watchValue(up(probe), "turn"_s);
    tweak->watchValue(up(probe), "label"_s);
    TwBar* bar = tweak->getWatchBar();
    const std::string turn = "var_" + id(up(probe)) + "_turn";
    get(probe)->turn = Quaternion(0.5f, 0.1f, 0.2f, 0.3f);
    float q[4] = {};
    ASSERT_TRUE(devbar::readVar(bar, turn, q));
    EXPECT_EQ((std::vector<float>{q[0], q[1], q[2], q[3]}), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}));
    const float edited[4] = {0.0f, 0.6f, 0.0f, 0.8f};  // x, y, z, s
    ASSERT_TRUE(devbar::editVar(bar, turn, edited));
    // Writing back follows the same order: bar index 3 (0.8) goes to r and index 1 (0.6) goes to
    // j.
    EXPECT_EQ(get(probe)->turn.r, 0.8f);
    EXPECT_EQ(get(probe)->turn.j, 0.6f);

    const std::string label = "var_" + id(up(probe)) + "_label";
    // The text starts as "x", so a read that leaves it alone cannot pass as a read of the empty
    // label.
    std::string text = "x";
    ASSERT_TRUE(devbar::readVar(bar, label, nullptr, &text));
    EXPECT_EQ(text, "");
    const char* typed = "lamp";
    // A CDSTRING edit passes the address of a const char* rather than the characters themselves.
    ASSERT_TRUE(devbar::editVar(bar, label, &typed));
    EXPECT_EQ(get(probe)->label, "lamp"_s);
}

// The pattern is a Python object that owns an _editedProps set. An edit made through the bar must
// both call the setter and add the property's name to that set.
TEST_F(TweakSystemTest, EditsGoThroughTheSetterAndAreMarkedForSaving) {
    PyObject* globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyObject* done = PyRun_String("class P:\n    def __init__(self):\n        self._editedProps = set()\np = P()\n",
                                  Py_file_input, globals, globals);
    ASSERT_NE(done, nullptr);
    Py_DECREF(done);
    // PyDict_GetItemString returns a borrowed reference, so the INCREF gives steal an owned
    // reference to take.
    PyObject* pattern = PyDict_GetItemString(globals, "p");
    Py_INCREF(pattern);
    get(probe)->setPattern(PythonObject::steal(pattern));

    tweak->watchObject(up(probe));
    TwBar* bar = tweak->getWatchBar();
    const float speed = 9.0f;
    ASSERT_TRUE(devbar::editVar(bar, "var_" + id(up(probe)) + "_speed", &speed));
    EXPECT_EQ(get(probe)->speed, 9.0f);
    PyObject* edited = PyRun_String("sorted(p._editedProps)", Py_eval_input, globals, globals);
    ASSERT_NE(edited, nullptr);
    PyObject* shown = PyObject_Str(edited);
    EXPECT_STREQ(PyUnicode_AsUTF8(shown), "['speed']");
    Py_DECREF(shown);
    Py_DECREF(edited);
    get(probe)->setPattern(PythonObject());
    Py_DECREF(globals);

    // A property without a setter cannot be written; the bar says why.
    LogCapture log;
    const float fixed = 1.0f;
    // The result of editVar is ignored; the test only needs the warning that is logged for a
    // property without a setter.
    devbar::editVar(bar, "var_" + id(up(probe)) + "_fixed", &fixed);
    EXPECT_EQ(log.count("setPropertyValue on probe:fixed failed.", Logger_::I_WARNING), 1u);
}

TEST_F(TweakSystemTest, WatchObjWatchesTheWholeSubtreeInNestedGroups) {
    // watchObj walks the whole subtree under Holder, so deep, which is two levels down, is watched
    // as well.
    command("watchObj", {"Holder"});
    const devbar::BarInfo bar = watchBar();
    EXPECT_NE(entry(bar, "var_" + id(up(probe)) + "_speed"), nullptr);
    EXPECT_NE(entry(bar, "var_" + id(up(deep)) + "_turn"), nullptr);
    const devbar::GroupInfo* g = group(bar, "obj_" + id(up(deep)));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->label, "deep {WatchProbe}");
    EXPECT_EQ(g->parent, "obj_" + id(up(inner)));
    // The chain deep → Inner → Holder matches the entities' parents.
    EXPECT_EQ(group(bar, "obj_" + id(up(inner)))->parent, "obj_" + id(up(holder)));
}

TEST_F(TweakSystemTest, FailuresAreLoggedAndAddNothing) {
    LogCapture log;
    // Each of the three calls fails in a different way: an unknown object path, an unknown
    // property, and watchObj with an unknown path. Each failure logs exactly one warning.
    command("watch", {"Nobody/here", "speed"});
    command("watch", {"Holder/probe", "nope"});
    command("watchObj", {"Nobody"});
    EXPECT_EQ(log.count("Unable to watch value: Invalid object handle.", Logger_::I_WARNING), 1u);
    EXPECT_EQ(log.count("Unable to watch value: No getter found for property nope.", Logger_::I_WARNING), 1u);
    EXPECT_EQ(log.count("Unable to watch object: invalid handle.", Logger_::I_WARNING), 1u);
    EXPECT_TRUE(tweak->getTweakables().empty());
    EXPECT_TRUE(watchBar().entries.empty());

    // The same property twice on one bar: the bar refuses the second
    // variable; the first keeps working.
    tweak->watchValue(up(probe), "speed"_s);
    tweak->watchValue(up(probe), "speed"_s);
    // Two watches of one property still give a single bar entry.
    EXPECT_EQ(watchBar().entries.size(), 1u);
    float shown = 0;
    EXPECT_TRUE(devbar::readVar(tweak->getWatchBar(), "var_" + id(up(probe)) + "_speed", &shown));

    // A dead object's variable stays; reading leaves the shown value alone.
    const std::string var = "var_" + id(up(probe)) + "_speed";
    get(probe)->murder();
    // After the object is destroyed, its variable stays on the bar, and both the read and the edit
    // still return true.
    cremateDeadObjects();
    shown = -1;
    EXPECT_TRUE(devbar::readVar(tweak->getWatchBar(), var, &shown));
    const float nine = 9;
    EXPECT_TRUE(devbar::editVar(tweak->getWatchBar(), var, &nine));
}

TEST_F(TweakSystemTest, RemovingAWatchTakesItsVariableFromTheBarItIsOn) {
    tweak->watchValue(up(probe), "speed"_s);
    // This second bar, created separately, shows that removeWatch and watchValueOnBar work on any
    // bar, not only the watch bar.
    TwBar* own = TwNewBar("SelectedObjectProperties");
    tweak->watchValueOnBar(up(deep), "speed"_s, own);
    const size_t before = tweak->getTweakables().size();

    tweak->removeWatch(up(probe), "speed"_s);
    EXPECT_TRUE(watchBar().entries.empty());
    // On another bar (the editor's): the variable leaves that bar before
    // its record goes, so nothing is left pointing at a freed record.
    tweak->removeWatch(up(deep), "speed"_s);
    devbar::BarInfo ownBar;
    ASSERT_TRUE(devbar::describeBar(own, ownBar));
    EXPECT_TRUE(ownBar.entries.empty());
    // Each of the two removals took exactly one record.
    EXPECT_EQ(tweak->getTweakables().size(), before - 2);

    // Never watched: no record goes, and the bar refuses the removal.
    tweak->watchValue(up(probe), "lit"_s);
    tweak->removeWatch(up(probe), "speed"_s);
    // Only the record for lit is left. Removing speed, which was not watched at this point, took
    // nothing.
    EXPECT_EQ(tweak->getTweakables().size(), 1u);
    LogCapture log;
    tweak->removeWatch(Handle<Object>(), "speed"_s);
    EXPECT_EQ(log.count("Unable to remove watch: Invalid object handle.", Logger_::I_WARNING), 1u);

    // Clearing a bar forgets the watches it showed.
    tweak->watchObjectOnBar(up(deep), own);
    tweak->clearBar(own);
    ASSERT_TRUE(devbar::describeBar(own, ownBar));
    EXPECT_TRUE(ownBar.entries.empty());
    // clearBar dropped the records for deep's properties, and the record for lit, which sits on
    // the watch bar, remains.
    EXPECT_EQ(tweak->getTweakables().size(), 1u);
}

}  // namespace
