// The embedded interpreter and the module _Kivra, started the way the game
// starts them: records bound first, then initPython from a working folder
// whose "../scripts" is tests/scripts and whose "../python.zip" is the
// project's python.zip.
//
// The interpreter starts once per process, so every Python test lives in this
// file and shares one start-up.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "ai/bt/BTComponent.h"
#include "audio/sound/SoundComponent.h"
#include "core/base/Assertions.h"
#include "core/base/IConsoleOutputProvider.h"
#include "core/base/Logger.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector.h"
#include "core/object/Object.h"
#include "core/object/ObjectMap.h"
#include "physics/shapes/BoundingVolume.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/python/PythonReflectedThing.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/IReflectedThing.h"
#include "reflection/runtime/Reflection.h"
#include "reflection/runtime/SavedArguments.h"
#include "reflection/runtime/Variant.h"
#include "render/components/PresentationComponent.h"
#include "render/scene/SceneGraph.h"
#include "support/GameFolderSupport.h"
#include "support/ScriptFolderSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// ---- a reflected class for scripts to make by name --------------------------------

class PyProbe : public Object {
    // The macro's staticType is defined further down as the address of this class's hand-built
    // record, so every reflected lookup, construction and call on PyProbe goes through the records
    // and the link table in this file.
    ENABLE_REFLECTOR_AND_DC(PyProbe)
public:
    // Reached through the constructor invoker bound for the class record, which is what
    // make<PyProbe>() and a script creating the class by name both end up calling.
    PyProbe() = default;

    float getSpeed() const { return speed; }
    void setSpeed(float s) { speed = s; }
    String getLabel() const { return label; }
    void setLabel(const String& l) { label = l; }
    Vec4 getPosition() const { return position; }
    void setPosition(const Vec4& p) { position = p; }
    int32_t add(int32_t a, int32_t b) const { return a + b; }
    Variant echo(const Variant& v) const { return v; }
    // Fixed components let a reader compare exact values; as the Variant test below shows, a
    // Quaternion reaches Python as a plain tuple of four floats rather than as an object of its
    // own.
    Quaternion getTurn() const { return Quaternion(0.5f, 0.25f, 0.125f, 1.0f); }
    // Kept for fire(), which hands it to callFromEngine; an empty pointer there answers
    // NOT_CALLABLE, as the boundary test checks.
    void setCallback(ReflectorPtr fn) { callback = fn; }
    // Nothing in this class calls it; the fixture test calls it itself through callFromEngine with
    // the root's handle and a string, the way engine code would.
    void setListener(ReflectorPtr fn) { listener = fn; }

    // What engine code does with a function a script handed it: calls it
    // with the object and a value, guarded.
    ErrorReturn<Variant> fire(const Variant& value) {
        // Two slots, filled in order: the object's own handle first, then the value. The fixture's
        // callback records them in that order, so after fire(Variant(21)) its f.calls[0] holds the
        // root's handle and 21.
        SavedArguments args(2);
        args[0] = getHandle();
        args[1] = value;
        // Guarded: a Python error raised by the callback is logged and comes back as CALL_FAILURE
        // instead of escaping into C++, which the fixture and boundary tests rely on.
        return callFromEngine(callback, args);
    }

    // An engine member that builds a child from a script pattern and lets a
    // Python error through, as engine code called from scripts does.
    Handle<Object> spawn(const String& module, const String& pattern) {
        // A failure inside the pattern is not caught here and leaves as an exception, so the guard
        // of whoever called spawn turns it into CALL_FAILURE, as the boundary test shows with the
        // pattern named broken.
        return loadFromPatternToHandle(module, pattern, getHandle(), "spawned"_s);
    }

    // Public so the tests read what a script set without going through reflection; the fixture
    // test checks speed, label and position directly after the script ran.
    float speed = 0.0f;
    String label;
    Vec4 position;
    ReflectorPtr callback;
    ReflectorPtr listener;
};

// Declares no methods of its own beyond the reflection ones; it lets the tests check that a
// derived record carries its base's members and that checked_handle_cast tells the two classes
// apart.
class PyLeaf : public PyProbe {
    ENABLE_REFLECTOR_AND_DC(PyLeaf)
public:
    PyLeaf() = default;
};

namespace {

// Only declared, never defined: it is the template argument that selects this file's
// specialization of ARInvokers2::links.
struct PyTableTag;

// Fills the fields each record here needs: an id with a py_ prefix, the short and qualified names,
// the kind, the argument text and a last value that is one for a no-argument method and one more
// than the parameter count otherwise; member and base lists stay empty until bindPythonTestRecords
// attaches them.
#define PY_REC(qname, name, kind, args, pc)                                                                      \
    DoxyElement("py_" qname, name, qname, IReflectedThing::kind, "", "", "(null)", args, nullptr, 0, nullptr, 0, \
                nullptr, 0, "tests/PythonTest.cpp(1)", nullptr, nullptr, 0, pc)

// Indices into records, in the array's order. The static_assert below checks only the count, so an
// entry inserted in one list but not the other would shift every later index silently; both must
// change together.
enum : size_t {
    P_staticType,
    P_getType,
    P_getTypedHandle,
    P_getSpeed,
    P_setSpeed,
    P_getLabel,
    P_setLabel,
    P_getPosition,
    P_setPosition,
    P_add,
    P_echo,
    P_getTurn,
    P_setCallback,
    P_setListener,
    P_fire,
    P_spawn,
    P_class,
    L_staticType,
    L_getType,
    L_getTypedHandle,
    L_class,
    RecordCount
};

// clang-format off
DoxyElement records[] = {
    PY_REC("PyProbe::staticType", "staticType", VARIABLE, "", 0),
    PY_REC("PyProbe::getType", "getType", FUNCTION, "() const", 1),
    PY_REC("PyProbe::getTypedHandle", "getTypedHandle", FUNCTION, "() const", 1),
    PY_REC("PyProbe::getSpeed", "getSpeed", FUNCTION, "() const", 1),
    PY_REC("PyProbe::setSpeed", "setSpeed", FUNCTION, "(float s)", 2),
    PY_REC("PyProbe::getLabel", "getLabel", FUNCTION, "() const", 1),
    PY_REC("PyProbe::setLabel", "setLabel", FUNCTION, "(const String &l)", 2),
    PY_REC("PyProbe::getPosition", "getPosition", FUNCTION, "() const", 1),
    PY_REC("PyProbe::setPosition", "setPosition", FUNCTION, "(const Vec4 &p)", 2),
    PY_REC("PyProbe::add", "add", FUNCTION, "(int32_t a, int32_t b) const", 3),
    PY_REC("PyProbe::echo", "echo", FUNCTION, "(const Variant &v) const", 2),
    PY_REC("PyProbe::getTurn", "getTurn", FUNCTION, "() const", 1),
    PY_REC("PyProbe::setCallback", "setCallback", FUNCTION, "(ReflectorPtr fn)", 2),
    PY_REC("PyProbe::setListener", "setListener", FUNCTION, "(ReflectorPtr fn)", 2),
    PY_REC("PyProbe::fire", "fire", FUNCTION, "(const Variant &value)", 2),
    PY_REC("PyProbe::spawn", "spawn", FUNCTION, "(const String &module, const String &pattern)", 3),
    PY_REC("PyProbe", "PyProbe", CLASS, "(null)", 0),
    PY_REC("PyLeaf::staticType", "staticType", VARIABLE, "", 0),
    PY_REC("PyLeaf::getType", "getType", FUNCTION, "() const", 1),
    PY_REC("PyLeaf::getTypedHandle", "getTypedHandle", FUNCTION, "() const", 1),
    PY_REC("PyLeaf", "PyLeaf", CLASS, "(null)", 0),
};
// clang-format on
static_assert(std::size(records) == RecordCount, "record indices");

}  // namespace

// These two definitions tie each class to its record: Reflection().getType("PyProbe") later yields
// exactly this pointer, as the type provider test checks.
const IReflectedThing* const PyProbe::staticType = &records[P_class];
const IReflectedThing* const PyLeaf::staticType = &records[L_class];

// Maps records to invokers: class records get a constructor factory and a class invoker, function
// records a member invoker, and the staticType variable records have no entry. The table is a
// static local, so the pointer and count handed back stay valid after the call.
template <>
AutoReflector::LinkTable ARInvokers2::links<PyTableTag>() {
    using AutoReflector::DoxyLink;
    // clang-format off
    static const DoxyLink table[] = {
        {&records[P_class], nullptr, nullptr, nullptr, ARInvokers::constructor_invoker_factory<PyProbe>(), ARInvokers::class_invoker_factory<PyProbe>()},
        {&records[P_getType], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::getType>()},
        {&records[P_getTypedHandle], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::getTypedHandle>()},
        {&records[P_getSpeed], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::getSpeed>()},
        {&records[P_setSpeed], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::setSpeed>()},
        {&records[P_getLabel], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::getLabel>()},
        {&records[P_setLabel], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::setLabel>()},
        {&records[P_getPosition], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::getPosition>()},
        {&records[P_setPosition], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::setPosition>()},
        {&records[P_add], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::add>()},
        {&records[P_echo], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::echo>()},
        {&records[P_getTurn], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::getTurn>()},
        {&records[P_setCallback], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::setCallback>()},
        {&records[P_setListener], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::setListener>()},
        {&records[P_fire], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::fire>()},
        {&records[P_spawn], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyProbe::spawn>()},
        {&records[L_class], nullptr, nullptr, nullptr, ARInvokers::constructor_invoker_factory<PyLeaf>(), ARInvokers::class_invoker_factory<PyLeaf>()},
        {&records[L_getType], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyLeaf::getType>()},
        {&records[L_getTypedHandle], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&PyLeaf::getTypedHandle>()},
    };
    // clang-format on
    return {table, std::size(table)};
}

namespace {

// Own members first, then the base's, without the ones redeclared by name.
std::vector<DoxyRef> memberList(std::initializer_list<size_t> own, const DoxyElement& base) {
    // Own members come first, so for a redeclared name the derived entry is the one kept. For
    // PyLeaf, the probe's staticType, getType and getTypedHandle are left out in favour of the
    // leaf's three, and the rest of the probe's list, Object's members included, follows.
    std::vector<DoxyRef> list;
    for (size_t i : own)
        list.push_back(
            {&records[i], records[i].name, IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL});
    // Each base member is compared by name against every own member with strcmp, so the work grows
    // with the product of the two lists' sizes; the remaining base members keep the base's order.
    for (size_t i = 0; i < base.memberCount; ++i) {
        bool redeclared = false;
        for (size_t j : own)
            redeclared = redeclared || std::strcmp(records[j].name, base.members[i].obj->name) == 0;
        if (!redeclared)
            list.push_back(base.members[i]);
    }
    return list;
}

// Builds the member and base lists the records lack and registers the records with reflection; the
// suite start-up calls it before initPython.
void bindPythonTestRecords() {
    // call_once makes every later call a no-op, so the static vectors below are built once and the
    // records are registered once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        // Runs before Object's record is read below, whose member and base lists are copied into
        // the probe's lists.
        AutoReflector::initAutoReflector();
        // The cast relies on Object::staticType pointing at a DoxyElement, since its members and
        // allBases fields are read directly.
        const DoxyElement& object = *static_cast<const DoxyElement*>(Object::staticType);
        DoxyElement& probe = records[P_class];
        DoxyElement& leaf = records[L_class];

        // Static because the records keep only raw pointers into these vectors through data();
        // locals would be freed when the lambda returns and leave each record pointing at released
        // memory.
        static std::vector<DoxyRef> probeMembers = memberList(
            {P_staticType, P_getType, P_getTypedHandle, P_getSpeed, P_setSpeed, P_getLabel, P_setLabel, P_getPosition,
             P_setPosition, P_add, P_echo, P_getTurn, P_setCallback, P_setListener, P_fire, P_spawn},
            object);
        static std::vector<DoxyRef> probeBases = {
            {&object, "Object", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL}};
        // Direct base first, then Object's own ancestors in the order its record lists them, so
        // the nearest base comes first.
        static std::vector<DoxyRef> probeAllBases = [&] {
            std::vector<DoxyRef> all = probeBases;
            all.insert(all.end(), object.allBases, object.allBases + object.allBaseCount);
            return all;
        }();
        static std::vector<DoxyRef> leafBases = {
            {&probe, "PyProbe", IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL}};
        // Likewise for the leaf: PyProbe, then Object, then whatever Object's record lists as its
        // ancestors.
        static std::vector<DoxyRef> leafAllBases = [&] {
            std::vector<DoxyRef> all = leafBases;
            all.insert(all.end(), probeAllBases.begin(), probeAllBases.end());
            return all;
        }();

        // Stores pointer and count together; the vectors must not grow afterwards, since a
        // reallocation would leave the stored data() pointer stale.
        auto attach = [](DoxyElement& r, const std::vector<DoxyRef>& members, const std::vector<DoxyRef>& bases,
                         const std::vector<DoxyRef>& allBases) {
            r.members = members.data();
            r.memberCount = members.size();
            r.bases = bases.data();
            r.baseCount = bases.size();
            r.allBases = allBases.data();
            r.allBaseCount = allBases.size();
        };
        // Must come before leafMembers is built: memberList reads probe.members and
        // probe.memberCount, which would still be empty and give the leaf only its own three
        // members.
        attach(probe, probeMembers, probeBases, probeAllBases);
        // The leaf inherits the probe's list, Object's members included.
        static std::vector<DoxyRef> leafMembers = memberList({L_staticType, L_getType, L_getTypedHandle}, probe);
        attach(leaf, leafMembers, leafBases, leafAllBases);

        // The invokers are attached before the records are registered, so a record found by name
        // already carries them.
        AutoReflector::bindLinks(ARInvokers2::links<PyTableTag>());
        AutoReflector::registerRecords(records, std::size(records));
    });
}

// ---- helpers ---------------------------------------------------------------------------

AllocationCategory& pyCategory() {
    // One allocation category for every object these tests construct, made on first use.
    static AllocationCategory category;
    return category;
}

template <class T>
Handle<Object> make() {
    // Goes through the class record's constructor invoker rather than new, as a script creating
    // the class by name would.
    return T::staticType->construct(pyCategory());
}

// An owned Python reference for the tests.
struct Ref {
    PyObject* p = nullptr;
    Ref() = default;
    explicit Ref(PyObject* owned) : p(owned) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& r) noexcept : p(r.p) { r.p = nullptr; }
    Ref& operator=(Ref&& r) noexcept {
        // Swapping hands the old reference to the source, which releases it when it is destroyed.
        std::swap(p, r.p);
        return *this;
    }
    // Py_XDECREF accepts null, so an empty or released Ref destroys without effect.
    ~Ref() { Py_XDECREF(p); }
    PyObject* get() const { return p; }
    // The caller now owns the reference; this Ref no longer releases it.
    PyObject* release() {
        PyObject* o = p;
        p = nullptr;
        return o;
    }
    explicit operator bool() const { return p != nullptr; }
};

// Runs Python source in a namespace of its own ("probe_ns"), or evaluates an
// expression there. On a Python error the test fails with its traceback.
class Namespace {
public:
    // A fresh dictionary per Namespace keeps the names one test defines away from every other
    // test.
    Namespace() : globals(PyDict_New()) {
        // PyRun_String needs __builtins__ in the globals for names such as len and for import
        // statements; the dictionary takes its own reference, as PyEval_GetBuiltins returns a
        // borrowed one.
        PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins());
        Ref name(PyUnicode_FromString("probe_ns"));
        // Functions defined here take this as their module name, which is why the callable test
        // expects the qualified name probe_ns::add.
        PyDict_SetItemString(globals.get(), "__name__", name.get());
    }
    void exec(const char* source) {
        Ref r(PyRun_String(source, Py_file_input, globals.get(), globals.get()));
        // getCurrentPythonTraceback also clears the error indicator, as the traceback test checks,
        // so the test goes on and TearDown finds nothing pending.
        if (!r)
            ADD_FAILURE() << std::string(getCurrentPythonTraceback().view());
    }
    Ref eval(const char* expression) {
        // Py_eval_input accepts one expression only; a statement passed here fails with a
        // SyntaxError, reported like any other error.
        Ref r(PyRun_String(expression, Py_eval_input, globals.get(), globals.get()));
        if (!r)
            ADD_FAILURE() << expression << "\n" << std::string(getCurrentPythonTraceback().view());
        return r;
    }
    // The Ref gives up its reference and PythonObject::steal takes it over, so the count is
    // neither raised nor dropped; an error yields an empty PythonObject.
    PythonObject object(const char* expression) { return PythonObject::steal(eval(expression).release()); }
    std::string str(const char* expression) {
        Ref r = eval(expression);
        // A failed evaluation answers the marker text, and a value whose str() or UTF-8 form fails
        // answers another, so a comparison against them fails visibly instead of crashing.
        if (!r)
            return "<error>";
        Ref s(PyObject_Str(r.get()));
        const char* utf8 = s ? PyUnicode_AsUTF8(s.get()) : nullptr;
        return utf8 ? utf8 : "<unprintable>";
    }
    bool truth(const char* expression) {
        Ref r = eval(expression);
        // PyObject_IsTrue answers -1 on error, so only an exact 1 counts as true.
        return r && PyObject_IsTrue(r.get()) == 1;
    }
    void set(const char* name, const PythonObject& value) {
        // An empty PythonObject is stored as None; the dictionary takes its own reference, so
        // value need not outlive the call.
        PyDict_SetItemString(globals.get(), name, value.get() ? value.get() : Py_None);
    }

private:
    Ref globals;
};

// Every log line written while it lives.
class LogRecorder : public IConsoleOutputProvider {
public:
    struct Line {
        Logger_::Importance level;
        std::string message;
    };
    std::vector<Line> lines;

    // Added in the constructor and removed in the destructor, so only lines written while the
    // recorder is in scope are kept.
    LogRecorder() { Logger().addOutputProvider(this); }
    ~LogRecorder() override { Logger().removeOutputProvider(this); }
    // Only level and text are kept; the last two arguments are ignored.
    void writeLine(Logger_::Importance level, const String& message, const String&, int32_t) override {
        lines.push_back({level, std::string(message.view())});
    }
    // Counts lines at exactly this level whose text contains part; the bool adds as 0 or 1, and a
    // match at another level does not count.
    size_t count(Logger_::Importance level, const std::string& part) const {
        size_t n = 0;
        for (const Line& l : lines)
            n += l.level == level && l.message.find(part) != std::string::npos;
        return n;
    }
};

std::filesystem::path testsFolder() {
    return projectRoot() / "tests";
}

// ---- the shared start-up ------------------------------------------------------------------

class PythonTest : public ::testing::Test {
protected:
    // Runs for each suite built on this fixture, PythonModuleCheck included, but the static flag
    // starts the interpreter only on the first call.
    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        // Saved on every call so TearDownTestSuite can return to whatever folder the process was
        // in.
        previousFolder = fs::current_path();
        static bool started = false;
        if (!started) {
            started = true;
            // On failure the path is empty and startupError says why; started stays true, so no
            // later suite retries, and every SetUp then fails with that text.
            fs::path root = makeGameFolder("kivra-python", gameRoot() / "python.zip", startupError);
            if (root.empty())
                return;
            bin = root / "bin";
            // The link makes ../scripts, seen from bin, lead to the tests' own scripts folder.
            fs::create_directory_symlink(testsFolder() / "scripts", root / "scripts");
            // The working folder must be bin before initPython, since the search path entries are
            // relative to it.
            fs::current_path(bin);

            bindPythonTestRecords();
            initPython();
            // Keep compiled files out of the source tree.
            PySys_SetObject("dont_write_bytecode", Py_True);
        }
        // Every suite, the first included, re-enters bin and drops modules imported from other
        // game folders, so imports resolve against this suite's scripts.
        if (!bin.empty()) {
            fs::current_path(bin);
            scriptfolder::forgetScriptModules();
        }
        // Other suites of this binary put stand-ins in the engine's Python
        // seams (or expect none there): connected for this suite only.
        setPythonHooksConnected(true);
    }

    // The search path is relative to the working folder, and what the
    // interpreter imported stays: other suites of this binary run it from
    // other game folders, so each forgets its scripts as it comes and goes.
    static void TearDownTestSuite() {
        // Undoes SetUpTestSuite in reverse order; modules are forgotten only when the interpreter
        // runs and this suite's folder exists.
        setPythonHooksConnected(false);
        if (isPythonInitialized() && !bin.empty())
            scriptfolder::forgetScriptModules();
        std::filesystem::current_path(previousFolder);
    }

    void SetUp() override {
        // With a failed start nothing else can work; GTEST_FAIL ends SetUp and Google Test then
        // skips the test body.
        if (!startupError.empty())
            GTEST_FAIL() << startupError;
        // Replacement hooks so a failed assertion never waits on a debugger or a dialog; message
        // box bodies are collected instead, and tests count them.
        Assertions::Hooks h = Assertions::defaultHooks();
        h.isDebuggerPresent = [] { return false; };
        h.breakIntoDebugger = [] {};
        h.showMessageBox = [](const char*, const char* body, MessageBox::Icon) { boxes.push_back(body); };
        // setHooks answers the hooks in force before, kept so TearDown can put them back.
        oldHooks = Assertions::setHooks(h);
        boxes.clear();
    }

    void TearDown() override {
        Assertions::setHooks(oldHooks);
        // Each test must leave no error set; the clear after it stops one test's leftover from
        // failing the next test's checks too.
        EXPECT_EQ(PyErr_Occurred(), nullptr) << "a Python error was left pending";
        PyErr_Clear();
    }

    // Inline statics shared by every test of both suites: the start-up error, the folder to return
    // to, bin, and the collected message boxes.
    static inline std::string startupError;
    static inline std::filesystem::path previousFolder;
    static inline std::filesystem::path bin;
    static inline std::vector<std::string> boxes;
    Assertions::Hooks oldHooks{};
};

}  // namespace

// ---- start-up ---------------------------------------------------------------------------------

TEST_F(PythonTest, StartsIsolatedWithTheGamesSearchPath) {
    Namespace ns;
    ns.exec("import sys");
    // Exactly two relative entries with the scripts folder first, so a module there wins over one
    // of the same name in the archive.
    EXPECT_EQ(ns.str("sys.path"), "['../scripts', '../python.zip']");
    EXPECT_TRUE(ns.truth("'_Kivra' in sys.builtin_module_names and '_Kivra' in sys.modules"));
    // No site module, isolated mode and UTF-8 mode: the interpreter ignores the user's site folder
    // and Python's environment variables.
    EXPECT_TRUE(ns.truth("'site' not in sys.modules and sys.flags.isolated == 1 and sys.flags.utf8_mode == 1"));
    // The standard library comes from the archive; the scripts folder wins
    // over it.
    EXPECT_TRUE(ns.truth("'python.zip' in __import__('json').__file__"));
    EXPECT_TRUE(ns.truth("__import__('colorsys').SHADOWED_BY_SCRIPTS"));

    // A second start changes nothing.
    LogRecorder log;
    // Provider count taken before a second initPython; a second registration would raise it.
    size_t providers = Reflection().getProviders().size();
    initPython();
    EXPECT_EQ(Reflection().getProviders().size(), providers);
    // One warning containing "already running" is the only trace the second call leaves.
    EXPECT_EQ(log.count(Logger_::I_WARNING, "already running"), 1u);
    EXPECT_EQ(ns.str("sys.path"), "['../scripts', '../python.zip']");
}

// ---- the whole road: a script builds objects, the engine calls it back -------------------------

TEST_F(PythonTest, AFixtureModuleBuildsAndDrivesEngineObjects) {
    // The probe acts as the level; the fixture's build pattern adds a child named root under it.
    Handle<Object> level = make<PyProbe>();
    PythonObject result;
    try {
        // A script error leaves loadFromPattern as a C++ exception, described here so the failure
        // shows its text.
        result = loadFromPattern("fixture_objects"_s, "build"_s, level, "root"_s);
    } catch (...) {
        FAIL() << std::string(describeCurrentException().view());
    }
    ASSERT_TRUE(result);
    Namespace ns;
    ns.set("result", result);

    // The objects as the engine sees them.
    Handle<Object> rootHandle = level.lookup()->getChild("root"_s);
    // checked_handle_cast gives an empty handle if root is no PyProbe, so the pointer is null and
    // the ASSERT stops the test before any dereference.
    PyProbe* root = checked_handle_cast<PyProbe>(rootHandle).lookup().get();
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->speed, 1.5f);
    EXPECT_EQ(root->label.view(), "lamp");
    EXPECT_TRUE(root->position == Vec4(1, 2, 3, 0));
    ASSERT_EQ(root->getChildren().size(), 3u);
    EXPECT_EQ(root->getChildren()[2].lookup()->getName().view(), "leaf2");
    // The first child must be a PyLeaf; the cast gives an invalid handle for a plain PyProbe.
    EXPECT_TRUE(checked_handle_cast<PyLeaf>(root->getChildren()[0]).isValid());

    // What the script read back.
    EXPECT_TRUE(ns.truth("result[0]._getType().name == 'PyProbe'"));
    EXPECT_EQ(ns.str("result[1:]"), "[1.5, 'lamp', ['leaf0', 'leaf1', 'leaf2'], 42]");

    // The function the script handed over, called by the engine.
    ErrorReturn<Variant> fired = root->fire(Variant(21));
    ASSERT_TRUE(fired.code.succeeded());
    // A Python int comes back as a 64-bit integer variant; get<int32_t> narrows it since 42 fits.
    ASSERT_EQ(fired.value.getType(), Variant::VT_INT64);
    EXPECT_EQ(fired.value.get<int32_t>().value, 42);
    ns.exec("import fixture_objects as f");
    // The callback saw one call, with 21 and a handle equal to the one the script returned first.
    EXPECT_TRUE(ns.truth("len(f.calls) == 1 and f.calls[0][1] == 21 and f.calls[0][0] == result[0]"));

    // A bound method works the same way.
    SavedArguments args(2);
    args[0] = rootHandle;
    args[1] = "ping"_s;
    // Called the way fire() calls, with the root's handle and a string; the fixture's listener
    // answers "heard " followed by the argument and records it.
    ErrorReturn<Variant> heard = callFromEngine(root->listener, args);
    ASSERT_TRUE(heard.code.succeeded());
    EXPECT_EQ((heard.value.get<String>().value).view(), "heard ping");
    EXPECT_EQ(ns.str("f.listener.heard"), "['ping']");
}

// ---- the module, checked from inside the interpreter ------------------------------------------

class PythonModuleCheck : public PythonTest, public ::testing::WithParamInterface<const char*> {};

// Must name every check_ function of module_checks; EveryModuleCheckIsRun compares the two, so a
// check added in Python without an entry here fails that test.
const char* const moduleChecks[] = {
    "check_module_names",
    "check_handles",
    "check_reflected_calls",
    "check_values_cross_unchanged",
    "check_properties",
    "check_children_view",
    "check_children_iterator_copies",
    "check_children_change_while_iterating",
    "check_vec4",
    "check_errors_from_engine_code_reach_the_script",
    "check_type_provider",
};

TEST_P(PythonModuleCheck, Passes) {
    Namespace ns;
    ns.exec("import module_checks");
    // A check raises on failure; eval turns the exception into a test failure with its traceback.
    ns.eval((std::string("module_checks.") + GetParam() + "()").c_str());
}

// The check's name becomes the test name, so each must be a valid Google Test name of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Python, PythonModuleCheck, ::testing::ValuesIn(moduleChecks),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(PythonTest, EveryModuleCheckIsRun) {
    Namespace ns;
    ns.exec("import module_checks");
    // Builds a Python list literal of the names: after the first two entries it reads
    // ['check_module_names', 'check_handles' and a closing bracket follows; size() > 1 means
    // something already follows the opening bracket.
    std::string listed = "[";
    for (const char* name : moduleChecks)
        listed += std::string(listed.size() > 1 ? ", '" : "'") + name + "'";
    listed += "]";
    // Both sides are sorted, so only the set of names matters, not the array's order.
    EXPECT_EQ(ns.str("sorted(n for n in dir(module_checks) if n.startswith('check_'))"),
              ns.str(("sorted(" + listed + ")").c_str()));
}

// ---- error texts ------------------------------------------------------------------------------------

TEST_F(PythonTest, TracebacksAreTheInterpretersText) {
    Namespace ns;
    // Saved to check that formatting a traceback puts sys.stderr back as it found it.
    ns.exec("import sys\nstderrBefore = sys.stderr");

    EXPECT_EQ(getCurrentPythonTraceback().view(),
              "ERROR: getCurrentPythonTraceback called with Python error indicator not set!");

    ns.exec("def fail():\n    raise ValueError('bad value')\n");
    {
        Ref fail(ns.eval("fail"));
        // Calling through the C API leaves the error set, as a failed call from engine code would.
        Ref r(PyObject_CallNoArgs(fail.get()));
        ASSERT_FALSE(r);
    }
    std::string tb = std::string(getCurrentPythonTraceback().view());
    // rfind from position 0 tests a prefix: the text must start with the traceback header.
    EXPECT_EQ(tb.rfind("Traceback (most recent call last):\n", 0), 0u) << tb;
    EXPECT_NE(tb.find("in fail"), std::string::npos) << tb;
    EXPECT_TRUE(tb.ends_with("\nValueError: bad value\n")) << tb;
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    EXPECT_TRUE(ns.truth("sys.stderr is stderrBefore"));

    // Set from C: not normalized, no traceback.
    PyErr_SetString(PyExc_KeyError, "missing");
    // An error set from C carries no traceback object, so only the type and value are shown.
    EXPECT_EQ(getCurrentPythonTraceback().view(), "KeyError: 'missing'\n");

    // Formatting fails in turn: the fixed text, the real stream restored.
    ns.exec("realIo = sys.modules['io']\nsys.modules['io'] = object()");
    PyErr_SetString(PyExc_RuntimeError, "first");
    // Captured around the one call only, so the text checked is just what the failed formatting
    // printed.
    testing::internal::CaptureStderr();
    std::string second = std::string(getCurrentPythonTraceback().view());
    std::string shown = testing::internal::GetCapturedStderr();
    // io is put back before the checks, so a failing EXPECT does not leave later tests without it.
    ns.exec("sys.modules['io'] = realIo");
    EXPECT_EQ(second.rfind("ERROR!!! A second Python exception was raised while retrieving the error information.", 0),
              0u)
        << second;
    EXPECT_NE(shown.find("AttributeError"), std::string::npos) << shown;
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    EXPECT_TRUE(ns.truth("sys.stderr is sys.__stderr__"));
}

// ---- Python objects as reflected things --------------------------------------------------------

TEST_F(PythonTest, PythonCallablesAreCountedReflectedThings) {
    Namespace ns;
    ns.exec(
        "import sys\n"
        "def add(a, b):\n    return a + b\n"
        "class Greeter:\n"
        "    greeting = 'hi'\n"
        "    def greet(self, who):\n        return self.greeting + ' ' + who\n"
        "g = Greeter()\n");
    // Live count and reference count are taken before any reflector exists, so both can be
    // compared once they are gone.
    const size_t liveBefore = PythonReflectedThing::liveCount();
    const std::string refsBefore = ns.str("sys.getrefcount(add)");

    EXPECT_FALSE(getReflectorForPythonObject(PythonObject()));
    EXPECT_FALSE(getReflectorForPythonObject(ns.object("None")));
    {
        ReflectorPtr a = getReflectorForPythonObject(ns.object("add"));
        ReflectorPtr b = getReflectorForPythonObject(ns.object("add"));
        ASSERT_TRUE(a);
        // Asking twice for the same function yields the same pointer, not two wrappers.
        EXPECT_EQ(a, b);
        EXPECT_EQ(a->getName().view(), "add");
        EXPECT_EQ(a->getQualifiedName().view(), "probe_ns::add");
        EXPECT_EQ(a->toString().view(), "");
        EXPECT_EQ(a->getKind(), IReflectedThing::FUNCTION);
        EXPECT_FALSE(a->construct_a(DefaultAllocator(), pyCategory()).isValid());
        // The arguments arrive as Python ints and the sum comes back as a variant read as int32.
        ErrorReturn<Variant> r = a->call(2, 3);
        ASSERT_TRUE(r.code.succeeded());
        EXPECT_EQ(r.value.get<int32_t>().value, 5);

        // Bound methods, made anew at every access, are one thing.
        ReflectorPtr m1 = getReflectorForPythonObject(ns.object("g.greet"));
        ReflectorPtr m2 = getReflectorForPythonObject(ns.object("g.greet"));
        EXPECT_EQ(m1, m2);
        ErrorReturn<Variant> greeting = m1->call("you"_s);
        EXPECT_EQ((greeting.value.get<String>().value).view(), "hi you");

        // Objects that take no attributes work too.
        ReflectorPtr tuple = getReflectorForPythonObject(ns.object("(1, 2)"));
        ReflectorPtr builtin = getReflectorForPythonObject(ns.object("len"));
        ASSERT_TRUE(tuple && builtin);
        // A tuple has no __name__, so its name is empty.
        EXPECT_EQ(tuple->getName().view(), "");
        EXPECT_EQ(builtin->call("abc"_s).value.get<int32_t>().value, 3);

        // Members: attributes, null without an error when missing.
        ReflectorPtr cls = getReflectorForPythonObject(ns.object("Greeter"));
        EXPECT_EQ(cls->getMember("greet"_s)->getName().view(), "greet");
        // A missing attribute gives a null member and leaves no Python error, as the check after
        // getProperty confirms.
        EXPECT_FALSE(cls->getMember("absent"_s));
        // A class attribute found as a member is still not a property here, so getProperty fails
        // with NO_SUCH_PROPERTY.
        EXPECT_EQ(cls->getProperty("greeting"_s).code.getCode(), ErrorCode::NO_SUCH_PROPERTY);
        EXPECT_EQ(PyErr_Occurred(), nullptr);
        EXPECT_GT(PythonReflectedThing::liveCount(), liveBefore);
    }
    // Released with the last pointer, and the Python references with them.
    EXPECT_EQ(PythonReflectedThing::liveCount(), liveBefore);
    // The reference count of add matches the text taken before, so each wrapper released the
    // reference it held.
    EXPECT_EQ(ns.str("sys.getrefcount(add)"), refsBefore);
}

TEST_F(PythonTest, APythonErrorInACallbackIsReportedAndFails) {
    Namespace ns;
    ns.exec(
        "import sys\n"
        "def divide(a, b):\n    return a / b\n"
        "def leave():\n    sys.exit(3)\n"
        "def huge():\n    return 2 ** 70\n");
    LogRecorder log;
    struct Case {
        const char* callable;
        std::vector<Variant> args;
        const char* inTraceback;
    };
    // One case per kind of failure: an exception in the body, a missing argument, SystemExit, and
    // a result, 2 ** 70, whose conversion back raises OverflowError.
    const Case cases[] = {
        {"divide", {Variant(1), Variant(0)}, "ZeroDivisionError: division by zero"},
        {"divide", {Variant(1)}, "TypeError"},
        {"leave", {}, "SystemExit: 3"},  // reported, and the process goes on
        {"huge", {}, "OverflowError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inTraceback);
        ReflectorPtr fn = getReflectorForPythonObject(ns.object(c.callable));
        // Sized to the case, so divide with one argument gets a single slot and Python raises
        // TypeError for the missing one.
        SavedArguments args(c.args.size());
        for (size_t i = 0; i < c.args.size(); ++i)
            args[i] = c.args[i];
        // The log keeps lines from earlier cases, so the count is compared against its value
        // before this call.
        size_t errorsBefore = log.count(Logger_::I_ERROR, c.inTraceback);
        ErrorReturn<Variant> r = fn->do_call(args);
        // CALL_FAILURE with a zero HRESULT and an invalid variant is how each of these failed
        // calls answers.
        EXPECT_EQ(r.code.getCode(), ErrorCode::CALL_FAILURE);
        EXPECT_EQ(r.code.getHRESULT(), 0);
        EXPECT_EQ(r.value.getType(), Variant::VT_INVALID);
        EXPECT_EQ(log.count(Logger_::I_ERROR, c.inTraceback), errorsBefore + 1);
        EXPECT_EQ(PyErr_Occurred(), nullptr);
    }
    // One message box per failed call; SetUp cleared the list, so only these cases count, and the
    // first holds the full traceback.
    EXPECT_EQ(boxes.size(), std::size(cases));
    EXPECT_NE(boxes[0].find("Traceback (most recent call last):"), std::string::npos);
}

TEST_F(PythonTest, EngineCallSitesStopPythonErrorsAtTheBoundary) {
    LogRecorder log;
    Handle<Object> probe = make<PyProbe>();
    // Found through the class record's member list built in bindPythonTestRecords.
    ReflectorPtr spawn = PyProbe::staticType->getMember("spawn"_s);
    ASSERT_TRUE(spawn);

    // An engine member that lets a Python error through, called from an
    // engine loop: reported, CALL_FAILURE, nothing escapes.
    SavedArguments args(3);
    // The object the member runs on comes first, then module and pattern.
    args[0] = probe;
    args[1] = "patterns"_s;
    args[2] = "broken"_s;
    ErrorReturn<Variant> r = callFromEngine(spawn, args);
    EXPECT_EQ(r.code.getCode(), ErrorCode::CALL_FAILURE);
    // Logged once, by the guard in callFromEngine, while the exception from spawn stops there.
    EXPECT_EQ(log.count(Logger_::I_ERROR, "ZeroDivisionError"), 1u);
    EXPECT_EQ(PyErr_Occurred(), nullptr);

    args[2] = "lamp"_s;
    r = callFromEngine(spawn, args);
    ASSERT_TRUE(r.code.succeeded());
    // The returned handle names the child as spawn set it.
    EXPECT_EQ((r.value.get<Handle<Object>>().value.lookup()->getName()).view(), "spawned");

    // An empty reflector is refused without any call being attempted.
    EXPECT_EQ(callFromEngine(ReflectorPtr(), args).code.getCode(), ErrorCode::NOT_CALLABLE);

    // Any code, any exception.
    r = runGuarded([]() -> ErrorCode { throw std::runtime_error("gears stuck"); });
    EXPECT_EQ(r.code.getCode(), ErrorCode::CALL_FAILURE);
    EXPECT_EQ(log.count(Logger_::I_ERROR, "C++ exception: gears stuck"), 1u);
    // An ErrorCode the code returns passes through unchanged, and code returning nothing counts as
    // success.
    EXPECT_EQ(runGuarded([] { return ErrorCode(ErrorCode::UNKNOWN_KEY); }).code.getCode(), ErrorCode::UNKNOWN_KEY);
    int ran = 0;
    EXPECT_TRUE(runGuarded([&] { ++ran; }).code.succeeded());
    EXPECT_EQ(ran, 1);
    // Two boxes, one for the broken pattern and one for the thrown exception; the successful calls
    // show none.
    EXPECT_EQ(boxes.size(), 2u);
}

// ---- values across the boundary, seen from the engine -------------------------------------------

TEST_F(PythonTest, VariantsArriveAsTheirPythonTypes) {
    Namespace ns;
    // Type name and repr in one string show what each variant became in Python and its value.
    ns.exec("def kind(v):\n    return type(v).__name__ + ' ' + repr(v)\n");
    ReflectorPtr kind = getReflectorForPythonObject(ns.object("kind"));
    Handle<Object> probe = make<PyProbe>();
    // A string built with an explicit length keeps its zero byte, shown by repr as an escape; a
    // Quaternion becomes a plain tuple; an empty ReflectorPtr becomes None, like an empty variant.
    const std::pair<Variant, std::string> cases[] = {
        {Variant(), "NoneType None"},
        {Variant(static_cast<int64_t>(-5)), "int -5"},
        {Variant(true), "bool True"},
        {Variant(0.25), "float 0.25"},
        {Variant(String::copyFrom("a\0b", 3)), "str 'a\\x00b'"},
        {Variant(Vec4(1, 2, 3, 4)), "Vec4 Vec4(1, 2, 3, 4)"},
        {Variant(Quaternion(1, 0, 0.5f, 0)), "tuple (1.0, 0.0, 0.5, 0.0)"},
        {Variant(ReflectorPtr()), "NoneType None"},
    };
    for (const auto& [value, expected] : cases) {
        ErrorReturn<Variant> r = kind->call(value);
        EXPECT_EQ((r.value.get<String>().value).view(), expected);
    }
    // Object handles reach Python as Handle_ objects; only the type name at the start is checked.
    EXPECT_EQ((kind->call(probe).value.get<String>().value).view().rfind("Handle_ ", 0), 0u);
    EXPECT_EQ(std::string((kind->call(ReflectorPtr(PyProbe::staticType)).value.get<String>().value).view())
                  .rfind("IReflectedThing ", 0),
              0u);

    // A Python value the engine holds: read through the hooks.
    Variant seven(ns.object("7"));
    ASSERT_EQ(seven.getType(), Variant::VT_PYTHON);
    EXPECT_EQ(seven.get<int32_t>().value, 7);
    EXPECT_EQ(seven.get<double>().value, 7.0);
    EXPECT_EQ((Variant(ns.object("[1, 'x']")).get<String>().value).view(), "[1, 'x']");
    // A four-item tuple converts to Vec4; three items, a string among them, an int beyond 32 bits
    // or text give NOT_CONVERTIBLE and leave no Python error set.
    ErrorReturn<Vec4> v = Variant(ns.object("(1, 2, 3, 4)")).get<Vec4>();
    EXPECT_TRUE(v.code.succeeded() && v.value == Vec4(1, 2, 3, 4));
    EXPECT_EQ(Variant(ns.object("(1, 2, 3)")).get<Quaternion>().code.getCode(), ErrorCode::NOT_CONVERTIBLE);
    EXPECT_EQ(Variant(ns.object("('a', 2, 3, 4)")).get<Vec4>().code.getCode(), ErrorCode::NOT_CONVERTIBLE);
    EXPECT_EQ(Variant(ns.object("2 ** 40")).get<int32_t>().code.getCode(), ErrorCode::NOT_CONVERTIBLE);
    EXPECT_EQ(Variant(ns.object("'text'")).get<int32_t>().code.getCode(), ErrorCode::NOT_CONVERTIBLE);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    // Reading a Python function back as a ReflectorPtr yields the very reflector
    // getReflectorForPythonObject gave for it.
    ErrorReturn<ReflectorPtr> fn = Variant(ns.object("kind")).get<ReflectorPtr>();
    EXPECT_EQ(fn.value, kind);
    ErrorReturn<PythonObject> five = Variant(5).get<PythonObject>();
    ASSERT_TRUE(five.code.succeeded());
    EXPECT_EQ(PyLong_AsLong(five.value.get()), 5);
}

TEST_F(PythonTest, HandlesReachingScriptsHoldTheirOwnValueWhetherKeptOrDropped) {
    // The engine may refill a handle object that nothing holds any more; one
    // a script kept, or can still reach through a weak reference, keeps the
    // value it arrived with.
    Namespace ns;
    ns.exec(
        "import weakref\n"
        "kept = []\n"
        "def keep(h):\n    kept.append(h)\n"
        "def drop(h):\n    return h\n"
        "watched = []\n"
        "def watch(h):\n    h.note = 'mine'\n    watched.append((weakref.ref(h), h == h))\n"
        "def sameAsKept(h, i):\n    return h == kept[i]\n"
        "def sameAsWatched(h):\n    w = watched[0][0]()\n    return w is None or w == h\n");
    ReflectorPtr keep = getReflectorForPythonObject(ns.object("keep"));
    ReflectorPtr drop = getReflectorForPythonObject(ns.object("drop"));
    ReflectorPtr watch = getReflectorForPythonObject(ns.object("watch"));
    ReflectorPtr sameAsKept = getReflectorForPythonObject(ns.object("sameAsKept"));
    ReflectorPtr sameAsWatched = getReflectorForPythonObject(ns.object("sameAsWatched"));
    // Four probes: 0 and 1 kept, 2 watched through a weak reference, 3 only ever dropped.
    std::vector<Handle<Object>> probes;
    for (int i = 0; i < 4; ++i)
        probes.push_back(make<PyProbe>());

    // Kept before the first round of drops, each of which passes a handle to Python and back
    // unchanged.
    ASSERT_TRUE(keep->call(probes[0]).code.succeeded());
    for (const Handle<Object>& p : probes) {
        ErrorReturn<Variant> back = drop->call(p);  // dropped by the script at once
        ASSERT_TRUE(back.code.succeeded());
        EXPECT_EQ(back.value.get<Handle<Object>>().value, p);
    }
    ASSERT_TRUE(keep->call(probes[1]).code.succeeded());
    // watch sets an attribute on the handle object and keeps only a weak reference to it.
    ASSERT_TRUE(watch->call(probes[2]).code.succeeded());
    // A second round of drops gives the engine the chance to refill handle objects no script
    // holds.
    for (const Handle<Object>& p : probes)
        ASSERT_TRUE(drop->call(p).code.succeeded());

    // Each kept handle still equals its own probe and kept[0] differs from probe 3, so no kept
    // object was refilled with another value.
    EXPECT_TRUE(sameAsKept->call(probes[0], 0).value.get<bool>().value);
    EXPECT_TRUE(sameAsKept->call(probes[1], 1).value.get<bool>().value);
    EXPECT_FALSE(sameAsKept->call(probes[3], 0).value.get<bool>().value);
    // The watched object is either gone or still equal to probe 2.
    EXPECT_TRUE(sameAsWatched->call(probes[2]).value.get<bool>().value);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

// ---- the type provider -----------------------------------------------------------------------------

TEST_F(PythonTest, TypeNamesTheRecordsLackComeFromTheModuleKivra) {
    // Other tests of this program may have filled the provider's bounded
    // memory of logged misses.
    forgetPythonTypeLookups();
    LogRecorder log;
    // A type with a record is answered by the records, not by the Python provider.
    EXPECT_EQ(Reflection().getType("PyProbe"_s).get(), PyProbe::staticType);

    // ScriptType has no record, so the answer comes from the module _Kivra.
    ReflectorPtr scripted = Reflection().getType("ScriptType"_s);
    ASSERT_TRUE(scripted);
    const size_t live = PythonReflectedThing::liveCount();
    // Fifty further lookups must return the same pointer and, per the count checked next, create
    // no further wrappers.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Reflection().getType("ScriptType"_s), scripted);
    EXPECT_EQ(PythonReflectedThing::liveCount(), live);
    EXPECT_EQ(scripted->call(1, 2).value.get<int32_t>().value, 2);

    // Unknown everywhere: null like any other provider, no Python error,
    // one debug line however often it is asked.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Reflection().getType("NoSuchTypeAnywhere2"_s));
    EXPECT_FALSE(Reflection().getType("NothingHere"_s));
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    // Three misses of the same name log a single debug line.
    EXPECT_EQ(log.count(Logger_::I_DEBUG, "NoSuchTypeAnywhere2"), 1u);

    // An error that was pending before the lookup is still pending after it.
    PyErr_SetString(PyExc_KeyError, "kept");
    // The lookup leaves the caller's KeyError set; reading its traceback below also clears it, so
    // TearDown finds nothing pending.
    EXPECT_FALSE(Reflection().getType("NoSuchTypeAnywhere2"_s));
    EXPECT_EQ(getCurrentPythonTraceback().view(), "KeyError: 'kept'\n");
}

// ---- the enumerations ---------------------------------------------------------------------------------

TEST_F(PythonTest, ScriptsNameEveryEnumeratorByTheGeneratedTables) {
    Namespace ns;
    // The game's own engine module: this suite's search path holds the test
    // scripts, and the test must not rely on another suite having imported it.
    const std::string scripts = (projectRoot() / "scripts").string();
    // The game's scripts folder is added only for the import and removed after it, since the
    // start-up test checks sys.path exactly; engine stays in sys.modules afterwards.
    ns.exec(("import sys\nsys.path.insert(0, r'" + scripts + "')\nimport engine\nsys.path.remove(r'" + scripts + "')\n")
                .c_str());
    // Every table of the database, each enumerator with the engine's value.
    const AutoReflector::Database& database = AutoReflector::engineDatabase();
    // An empty database would let the loop below pass without checking anything.
    ASSERT_GT(database.enumCount, 0u);
    for (size_t t = 0; t < database.enumCount; ++t) {
        const EnumNameTable& table = database.enums[t];
        for (size_t i = 0; i < table.count; ++i) {
            // Builds an expression such as engine.enumeration('Outer::Kind').NAME for each entry
            // and compares Python's printed value with the decimal text of the table's value.
            const std::string expression =
                std::string("engine.enumeration('") + table.qualifiedName + "')." + table.entries[i].name;
            EXPECT_EQ(ns.str(expression.c_str()), std::to_string(table.entries[i].value)) << expression;
        }
    }
    // By their own names where that is unique, as the scripts use them.
    EXPECT_EQ(ns.str("engine.Layer.SCREEN"), std::to_string(SceneGraph::SCREEN));
    EXPECT_EQ(ns.str("engine.VolumeType.BV_WALL"), std::to_string(BV_WALL));
    EXPECT_EQ(ns.str("engine.VolumeType.nameOf(3)"), "BV_WALL");
    // A name two enumerations share is asked for by the qualified name.
    EXPECT_FALSE(ns.truth("hasattr(engine, 'Direction')"));
    EXPECT_TRUE(ns.truth("engine.enumeration('PlayerPhysics::Direction') is not None"));
    EXPECT_TRUE(ns.truth("engine.Obj is not None and engine.Vec4(1, 2, 3).z == 3.0"));
    // An unknown enumeration raises NameError with the message checked below.
    ns.exec(
        "try:\n    engine.enumeration('NoSuchEnumeration')\n    missing = None\n"
        "except NameError as e:\n    missing = str(e)\n");
    EXPECT_EQ(ns.str("missing"), "The engine has no enumeration named 'NoSuchEnumeration'");
}

// ---- patterns ------------------------------------------------------------------------------------------

TEST_F(PythonTest, PatternsBuildObjectsAndTheirErrorsPropagate) {
    Handle<Object> parent = make<PyProbe>();
    // The child is created under parent with the given name.
    Handle<Object> bulb = loadFromPatternToHandle("patterns"_s, "lamp"_s, parent, "bulb"_s);
    ASSERT_TRUE(bulb.lookup());
    EXPECT_EQ(bulb.lookup()->getParent(), parent);
    EXPECT_EQ(bulb.lookup()->getName().view(), "bulb");
    // Without a name the pattern sees an empty one, which the module records after bulb.
    loadFromPatternToHandle("patterns"_s, "lamp"_s, parent);
    Namespace ns;
    ns.exec("import patterns");
    EXPECT_EQ(ns.str("patterns.names_seen[-2:]"), "['bulb', '']");

    struct Case {
        const char* module;
        const char* pattern;
        const char* error;
    };
    // Each case fails at a different step: inside the pattern, in what it answers, when finding
    // the pattern or module, or in the module name itself, which must not be a path or end with a
    // dot.
    const Case cases[] = {
        {"patterns", "broken", "ZeroDivisionError"},
        {"patterns", "notAHandle", "TypeError: Item 0 of what pattern patterns.notAHandle answered is not a Handle_"},
        {"patterns", "nothing", "TypeError"},
        {"patterns", "absent", "AttributeError"},
        {"no_such_module", "lamp", "ModuleNotFoundError"},
        {"../patterns", "lamp", "ValueError: Not a module name: '../patterns'"},
        {"patterns.", "lamp", "ValueError: Not a module name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module + std::string(".") + c.pattern);
        std::string described;
        try {
            // fromStaticCString suits the cases' string literals, which live for the whole
            // program.
            loadFromPatternToHandle(String::fromStaticCString(c.module), String::fromStaticCString(c.pattern), parent);
            ADD_FAILURE() << "no error";
        } catch (...) {
            described = std::string(describeCurrentException().view());
        }
        // describeCurrentException gives the Python error's text, searched for each expected
        // fragment.
        EXPECT_NE(described.find(c.error), std::string::npos) << described;
        EXPECT_EQ(PyErr_Occurred(), nullptr);
    }
}

// ---- module functions and patterns' edited properties -------------------------------------------------

TEST_F(PythonTest, ModuleFunctionsWriteToTheLogAndTheDebugger) {
    LogRecorder log;
    Namespace ns;
    // The escape in the Python source makes a non-ASCII character, which must reach the log as
    // UTF-8, spelled out in bytes in the expected text.
    ns.exec("import _Kivra\n_Kivra.writeLog('from a script \\u00e9')");
    EXPECT_EQ(log.count(Logger_::I_INFO, "from a script \xc3\xa9"), 1u);

    testing::internal::CaptureStderr();
    // OutputDebugString(None) writes nothing, so the captured text is only the first call's.
    ns.exec("_Kivra.OutputDebugString('to the debugger')\n_Kivra.OutputDebugString(None)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the debugger");
    // raises answers the exception it caught, so isinstance checks its class.
    EXPECT_TRUE(
        ns.truth("isinstance(__import__('module_checks').raises(TypeError, _Kivra.OutputDebugString, 5), "
                 "TypeError)"));
    // The binding's own argument error, as for every other mismatched call.
    EXPECT_TRUE(
        ns.truth("type(__import__('module_checks').raises(TypeError, _Kivra.OutputDebugString, 5)).__name__ == "
                 "'ArgumentError'"));
    // writeLog refuses bytes with a TypeError.
    EXPECT_TRUE(
        ns.truth("isinstance(__import__('module_checks').raises(TypeError, _Kivra.writeLog, b'x'), "
                 "TypeError)"));
}

TEST_F(PythonTest, EditedPropertiesAreRecordedInThePattern) {
    Namespace ns;
    // A pattern object with an _editedProps set, the attribute setPropertyValue adds names to.
    ns.exec("class Pattern:\n    def __init__(self):\n        self._editedProps = set()\np = Pattern()\n");
    Handle<Object> probe = make<PyProbe>();
    probe.lookup()->setPattern(ns.object("p"));
    // The third argument decides whether the name is recorded: speed with true is, label with
    // false is not.
    EXPECT_TRUE(probe.lookup()->setPropertyValue("speed"_s, Variant(2.0f), true).succeeded());
    EXPECT_TRUE(probe.lookup()->setPropertyValue("label"_s, Variant(String()), false).succeeded());
    EXPECT_EQ(ns.str("sorted(p._editedProps)"), "['speed']");

    // A pattern without the set: logged, answered as a failure, nothing left
    // pending.
    LogRecorder log;
    // A plain object has no _editedProps, so recording the name fails.
    probe.lookup()->setPattern(ns.object("object()"));
    EXPECT_FALSE(probe.lookup()->setPropertyValue("speed"_s, Variant(3.0f), true).succeeded());
    // Logged as critical with the AttributeError text while the call answers a failure.
    EXPECT_EQ(log.count(Logger_::I_CRITICAL, "AttributeError"), 1u);
    EXPECT_EQ(PyErr_Occurred(), nullptr);
}

namespace {

// A sound component's list setters take names from a script: the first item
// that is no string raises TypeError back to the script, and the names
// before it stay added.
TEST_F(PythonTest, SoundListsRaiseOnAnItemThatIsNoStringAndKeepTheNamesBefore) {
    Handle<Object> h = make<SoundComponent>();
    PythonObject handle;
    // The hooks turn the handle into the Python object a script would receive.
    ASSERT_TRUE(pythonHooks().fromVariant(Variant(h), handle));
    Namespace ns;
    ns.set("h", handle);
    // Reflected members take one tuple whose first item is the object, followed by the arguments.
    ns.exec(
        "import _Kivra\n"
        "S = _Kivra._ReflectionInstance().get('SoundComponent')\n"
        "def outcome(member, items):\n"
        "    try:\n"
        "        member((h, items))\n"
        "    except TypeError as e:\n"
        "        return str(e)\n"
        "    return 'no error'\n"
        "effects = outcome(S.setSoundList, ['Beep', 'Step', 3, 'Late'])\n"
        "music = outcome(S.setMusicList, ('Tune',))\n"
        "notAList = outcome(S.setMusicList, 7)\n");
    // Items are counted from zero: 'Beep' is 0, 'Step' 1, and 3 is item 2.
    EXPECT_EQ(ns.str("effects"), "item 2 of the list is not a string");
    EXPECT_EQ(ns.str("music"), "no error");
    EXPECT_NE(ns.str("notAList"), "no error");
    SoundComponent* c = checked_handle_cast<SoundComponent>(h).lookup().get();
    ASSERT_NE(c, nullptr);
    // Beep and Step were added before the error; Late, after it, never is.
    EXPECT_EQ(c->getSoundEffects().size(), 2u);
    EXPECT_EQ(c->getSoundEffects().count("Step"_s), 1u);
    EXPECT_EQ(c->getSoundEffects().count("Late"_s), 0u);
    EXPECT_EQ(c->getMusic().count("Tune"_s), 1u);
    // The component is killed and dead objects removed so it does not outlive the test.
    c->murder();
    cremateDeadObjects();
}

// A text argument read from a Python object whose str() raises: the call
// fails with the script's own error, the engine member is not run, and a
// str() that works gives its text.
TEST_F(PythonTest, AnArgumentWhoseStrRaisesFailsTheCallWithTheScriptsError) {
    Handle<Object> h = make<PyProbe>();
    PythonObject handle;
    ASSERT_TRUE(pythonHooks().fromVariant(Variant(h), handle));
    Namespace ns;
    ns.set("h", handle);
    // Broken's str raises while Fine's returns text; the setter is called with each in turn.
    ns.exec(
        "import _Kivra\n"
        "P = _Kivra._ReflectionInstance().get('PyProbe')\n"
        "class Broken:\n"
        "    def __str__(self):\n"
        "        raise ValueError('no text for you')\n"
        "class Fine:\n"
        "    def __str__(self):\n"
        "        return 'from str'\n"
        "try:\n"
        "    P.setLabel((h, Broken()))\n"
        "    broken = 'no error'\n"
        "except ValueError as e:\n"
        "    broken = 'ValueError: ' + str(e)\n"
        "except Exception as e:\n"
        "    broken = type(e).__name__ + ': ' + str(e)\n"
        "P.setLabel((h, Fine()))\n");
    // The script sees its own ValueError, not one made up by the binding.
    EXPECT_EQ(ns.str("broken"), "ValueError: no text for you");
    // The label holds Fine's text, which the second call set.
    EXPECT_EQ(checked_handle_cast<PyProbe>(h).lookup()->label.view(), "from str");
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    // Read by engine code outside a script call: a failed read, nothing left
    // pending.
    PythonObject broken = ns.object("Broken()");
    // Outside a script call the same failure is only an unsuccessful read, with no error left set.
    EXPECT_FALSE(Variant(broken).get<String>().code.succeeded());
    EXPECT_EQ(PyErr_Occurred(), nullptr);
    h.lookup()->murder();
    cremateDeadObjects();
}

// The slide show's and the behaviour tree's name lists read the same way: the
// item that is no string raises TypeError to the script, the names before it
// stay.
TEST_F(PythonTest, SlideAndBehaviourListsRaiseOnAnItemThatIsNoString) {
    Handle<Object> show = make<PresentationComponent>();
    Handle<Object> bt = make<BTComponent>();
    PythonObject showHandle, btHandle;
    ASSERT_TRUE(pythonHooks().fromVariant(Variant(show), showHandle));
    ASSERT_TRUE(pythonHooks().fromVariant(Variant(bt), btHandle));
    Namespace ns;
    ns.set("show", showHandle);
    ns.set("bt", btHandle);
    ns.exec(
        "import _Kivra\n"
        "R = _Kivra._ReflectionInstance()\n"
        "def outcome(member, args):\n"
        "    try:\n"
        "        member(args)\n"
        "    except TypeError as e:\n"
        "        return str(e)\n"
        "    return 'no error'\n"
        "slides = outcome(R.get('PresentationComponent').setSlideList, (show, ['a.dds', 'b.dds', None]))\n"
        "more = outcome(R.get('PresentationComponent').setSlideList, (show, ('c.dds',)))\n"
        "notAList = outcome(R.get('PresentationComponent').setSlideList, (show, 7))\n"
        "trees = outcome(R.get('BTComponent').setBehaviors, (bt, ['Wander', 3]))\n");
    // None is item 2 of the slide list; 3 is item 1 of the behaviour list.
    EXPECT_EQ(ns.str("slides"), "item 2 of the list is not a string");
    EXPECT_EQ(ns.str("more"), "no error");
    EXPECT_NE(ns.str("notAList"), "no error");
    EXPECT_EQ(ns.str("trees"), "item 1 of the list is not a string");
    PresentationComponent* p = checked_handle_cast<PresentationComponent>(show).lookup().get();
    ASSERT_NE(p, nullptr);
    std::vector<std::string> names;
    for (const String& n : p->getSlideList())
        names.push_back(std::string(n.view()));
    // a.dds and b.dds from the failed call stay and c.dds joins them, so the second call adds to
    // the list instead of replacing it.
    EXPECT_EQ(names, (std::vector<std::string>{"a.dds", "b.dds", "c.dds"}));
    // Both components are killed before the dead objects are removed in one pass.
    show.lookup()->murder();
    bt.lookup()->murder();
    cremateDeadObjects();
}

}  // namespace
