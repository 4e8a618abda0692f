// The names of an event trigger come from level scripts as a Python
// sequence; they reach the volume through its reflected setter, which
// answers a wrong item as the other name-list setters do: with TypeError.

#include "support/LevelScriptsSupport.h"

#include "physics/triggers/EventTriggerVolume.h"
#include "reflection/runtime/PythonObject.h"

#include <string>
#include <vector>

using namespace frametest;

namespace {

class EventTriggerNamesTest : public ScriptedLevelTest {
protected:
    // What a script sees when it calls setEventEntityNames with the Python
    // value of `expression`: "no error", or the exception's class and text.
    std::string setNames(Handle<EventTriggerVolume> trigger, const char* expression) {
        PythonObject handle;
        EXPECT_TRUE(pythonHooks().fromVariant(Variant(trigger), handle));
        PyObject* globals = PyDict_New();
        PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
        PyDict_SetItemString(globals, "trigger", handle.get());
        const std::string source = std::string(
                                       "import engine\n"
                                       "try:\n"
                                       "    engine.Obj(trigger).setEventEntityNames(") +
                                   expression +
                                   ")\n"
                                   "    outcome = 'no error'\n"
                                   "except Exception as e:\n"
                                   "    outcome = type(e).__name__ + ': ' + str(e)\n";
        PyObject* done = PyRun_String(source.c_str(), Py_file_input, globals, globals);
        EXPECT_NE(done, nullptr) << expression;
        Py_XDECREF(done);
        PyErr_Clear();
        PyObject* outcome = PyDict_GetItemString(globals, "outcome");
        const char* text = outcome ? PyUnicode_AsUTF8(outcome) : nullptr;
        std::string result = text ? text : "<no outcome>";
        Py_DECREF(globals);
        return result;
    }

    std::vector<std::string> names(Handle<EventTriggerVolume> trigger) {
        std::vector<std::string> out;
        for (const String& n : get(trigger)->getEventEntityNameList())
            out.push_back(std::string(n.view()));
        return out;
    }
};

TEST_F(EventTriggerNamesTest, SequencesAppendInOrderAndABadItemRaisesTypeErrorKeepingTheNamesBeforeIt) {
    Handle<Coordinator> level = newLevel();
    Handle<Entity> e = newEntity(up(level), "Trigger");
    Handle<EventTriggerVolume> trigger = get(e)->addComponent<EventTriggerVolume>(str("boundingVolume"));
    ASSERT_TRUE(trigger.lookup());

    EXPECT_EQ(setNames(trigger, "['a', 'b']"), "no error");
    EXPECT_EQ(setNames(trigger, "('c',)"), "no error");
    EXPECT_EQ(names(trigger), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_EQ(setNames(trigger, "['d', 5, 'e']"), "TypeError: item 1 of the list is not a string");
    EXPECT_EQ(setNames(trigger, "7").rfind("TypeError: ", 0), 0u) << "not a sequence";
    EXPECT_EQ(names(trigger), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

}  // namespace
