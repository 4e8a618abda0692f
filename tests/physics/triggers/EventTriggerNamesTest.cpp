// The names of an event trigger come from level scripts as a Python
// sequence; they reach the volume through its reflected setter.

#include "support/LevelScriptsSupport.h"

#include "physics/triggers/EventTriggerVolume.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/SavedArguments.h"

#include <string>
#include <vector>

using namespace frametest;

namespace {

class EventTriggerNamesTest : public ScriptedLevelTest {
protected:
    // setEventEntityNames called by name, as a script calls it, with the
    // Python value of `expression`.
    ErrorCode setNames(Handle<EventTriggerVolume> trigger, const char* expression) {
        PyObject* globals = PyDict_New();
        PyObject* value = PyRun_String(expression, Py_eval_input, globals, globals);
        Py_DECREF(globals);
        EXPECT_NE(value, nullptr) << expression;
        ReflectorPtr member = get(trigger)->getType()->getMember(str("setEventEntityNames"));
        EXPECT_TRUE(member);
        SavedArguments args(2);
        args[0] = Variant(trigger);
        args[1] = Variant(PythonObject::steal(value));
        return member->do_call(args).code;
    }

    std::vector<std::string> names(Handle<EventTriggerVolume> trigger) {
        std::vector<std::string> out;
        for (const String& n : get(trigger)->getEventEntityNameList())
            out.push_back(std::string(n.view()));
        return out;
    }
};

TEST_F(EventTriggerNamesTest, SequencesAppendInOrderAndABadItemKeepsTheNamesBeforeIt) {
    Handle<Coordinator> level = newLevel();
    Handle<Entity> e = newEntity(up(level), "Trigger");
    Handle<EventTriggerVolume> trigger = get(e)->addComponent<EventTriggerVolume>(str("boundingVolume"));
    ASSERT_TRUE(trigger.lookup());

    EXPECT_TRUE(setNames(trigger, "['a', 'b']").succeeded());
    EXPECT_TRUE(setNames(trigger, "('c',)").succeeded());
    EXPECT_EQ(names(trigger), (std::vector<std::string>{"a", "b", "c"}));

    LogLines log;
    EXPECT_FALSE(setNames(trigger, "['d', 5, 'e']").succeeded());
    EXPECT_FALSE(setNames(trigger, "7").succeeded());
    EXPECT_EQ(names(trigger), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(log.count("setEventEntityNames", Logger_::I_ERROR), 2u);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

}  // namespace
