// The embedded interpreter: start-up, a script calling an engine member
// through _Kivra, and the engine calling a Python callable through its
// reflected thing.
//
// The interpreter starts once per process: the start-up is measured in child
// processes.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "core/object/Object.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/database/DoxyElement.h"
#include "reflection/python/PythonIntegration.h"
#include "reflection/runtime/ARInvokers.h"
#include "reflection/runtime/EnableReflector.h"
#include "reflection/runtime/SavedArguments.h"

#include "support/InterleavedPair.h"
#include "support/SourceTree.h"

#include <benchmark/benchmark.h>
#include <boost/python.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

class BenchProbe : public Object {
    ENABLE_REFLECTOR_AND_DC(BenchProbe)
public:
    BenchProbe() = default;
    int32_t add(int32_t a, int32_t b) const { return a + b; }
};

// The anchor of the script calls: the same member (two ints in, their sum
// out) exposed the usual Boost.Python way, in a module of the benchmark's own.
namespace {
struct AnchorProbe {
    int32_t add(int32_t a, int32_t b) const { return a + b; }
};
}  // namespace

BOOST_PYTHON_MODULE(_KivraBenchAnchor) {
    boost::python::class_<AnchorProbe>("AnchorProbe").def("add", &AnchorProbe::add);
}

namespace {

struct BenchTableTag;

// clang-format off
DoxyElement records[] = {
    DoxyElement("bench_add", "add", "BenchProbe::add", IReflectedThing::FUNCTION, "", "", "(null)", "(int32_t a, int32_t b) const", nullptr, 0, nullptr, 0, nullptr, 0, "bench/PythonBench.cpp(1)", nullptr, nullptr, 0, 3),
    DoxyElement("bench_class", "BenchProbe", "BenchProbe", IReflectedThing::CLASS, "", "(null)", "(null)", "(null)", nullptr, 0, nullptr, 0, nullptr, 0, "bench/PythonBench.cpp(1)", nullptr, nullptr, 0, 0),
};
// clang-format on

}  // namespace

const IReflectedThing* const BenchProbe::staticType = &records[1];

template <>
AutoReflector::LinkTable ARInvokers2::links<BenchTableTag>() {
    static const AutoReflector::DoxyLink table[] = {
        {&records[0], nullptr, nullptr, nullptr, nullptr, ARInvokers::invoker_or_null<&BenchProbe::add>()},
        {&records[1], nullptr, nullptr, nullptr, ARInvokers::constructor_invoker_factory<BenchProbe>(),
         ARInvokers::class_invoker_factory<BenchProbe>()},
    };
    return {table, std::size(table)};
}

namespace {

namespace fs = std::filesystem;

const char benchScript[] =
    "import _Kivra\n"
    "Probe = _Kivra._ReflectionInstance().get('BenchProbe')\n"
    "h = Probe(())\n"
    "add = Probe.add\n"
    "def cached(n):\n"
    "    for i in range(n):\n"
    "        add((h, i, 2))\n"
    "def lookedUp(n):\n"
    "    for i in range(n):\n"
    "        Probe.add((h, i, 2))\n"
    "def callback(handle, x):\n"
    "    return x\n"
    "import _KivraBenchAnchor\n"
    "Anchor = _KivraBenchAnchor.AnchorProbe\n"
    "a = Anchor()\n"
    "boundAdd = a.add\n"
    "def anchorCached(n):\n"
    "    for i in range(n):\n"
    "        boundAdd(i, 2)\n"
    "def anchorLookedUp(n):\n"
    "    for i in range(n):\n"
    "        Anchor.add(a, i, 2)\n";

const char folderVariable[] = "KIVRA_PYTHON_BENCH_FOLDER";

// The game's layout in a temporary folder: bin/ (the working folder),
// scripts/ with the benchmark's modules, and python.zip. Child processes use
// their parent's; the parent removes it at exit.
const fs::path& gameFolder() {
    static fs::path bin = [] {
        if (const char* inherited = std::getenv(folderVariable))
            return fs::path(inherited);
        fs::path zip = fs::path(gameTreeRoot()) / "python.zip";
        char pattern[] = "/tmp/kivra-pybench-XXXXXX";
        if (!fs::exists(zip) || !mkdtemp(pattern))
            return fs::path();
        static fs::path root = pattern;
        fs::create_directories(root / "bin");
        fs::create_directories(root / "scripts");
        std::ofstream(root / "scripts" / "bench_calls.py") << benchScript;
        std::ofstream(root / "scripts" / "bench_startup.py") << "import _Kivra\norigin = _Kivra.Vec4(0, 0, 0, 1)\n";
        fs::create_symlink(fs::absolute(zip), root / "python.zip");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(root, ignored);  // links are removed, not followed
        });
        return root / "bin";
    }();
    return bin;
}

void bindRecords() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const DoxyRef members[] = {
            {&records[0], "add", IReflectedThing::PUBLIC, 0, 1, 0, 0, 0, IReflectedThing::NON_VIRTUAL}};
        static const DoxyRef bases[] = {{static_cast<const DoxyElement*>(Object::staticType), "Object",
                                         IReflectedThing::PUBLIC, 0, 0, 0, 0, 0, IReflectedThing::NON_VIRTUAL}};
        AutoReflector::initAutoReflector();
        records[1].members = members;
        records[1].memberCount = 1;
        records[1].bases = records[1].allBases = bases;
        records[1].baseCount = records[1].allBaseCount = 1;
        AutoReflector::bindLinks(ARInvokers2::links<BenchTableTag>());
        AutoReflector::registerRecords(records, std::size(records));
    });
}

// Starts the interpreter in this process (once) and imports the module.
PyObject* benchModule() {
    static PyObject* module = []() -> PyObject* {
        if (gameFolder().empty())
            return nullptr;
        bindRecords();
        fs::current_path(gameFolder());
        PyImport_AppendInittab("_KivraBenchAnchor", &PyInit__KivraBenchAnchor);
        initPython();
        PySys_SetObject("dont_write_bytecode", Py_True);
        return PyImport_ImportModule("bench_calls");
    }();
    return module;
}

// ---- start-up ----------------------------------------------------------------------------

// Measured in a fresh process: this binary run again with only the child
// benchmark below registered (the environment variable names the pipe to
// report through). A forked copy of a large process is no fair measure: on a
// virtual machine its copy-on-write page faults alone cost more than the
// start-up.
const char childVariable[] = "KIVRA_PYTHON_STARTUP_FD";

// In the child: initPython and the import of one script module, reported as
// seconds through the pipe.
void BM_PythonStartupChild(benchmark::State& state) {
    int fd = std::atoi(std::getenv(childVariable));
    for (auto _ : state) {
        fs::current_path(gameFolder());
        auto start = std::chrono::steady_clock::now();
        initPython();
        PyObject* m = PyImport_ImportModule("bench_startup");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!m)
            seconds = -1.0;
        if (write(fd, &seconds, sizeof seconds) != sizeof seconds)
            state.SkipWithError("pipe");
    }
}

const int childRegistration = [] {
    if (std::getenv(childVariable))
        benchmark::RegisterBenchmark("BM_PythonStartupChild", &BM_PythonStartupChild)->Iterations(1);
    return 0;
}();

void BM_PythonStartup(benchmark::State& state) {
    if (gameFolder().empty()) {
        state.SkipWithError("needs python.zip");
        return;
    }
    double wholeProcess = 0.0;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        std::string variable = std::string(childVariable) + "=" + std::to_string(pipeFds[1]);
        std::string folder = std::string(folderVariable) + "=" + gameFolder().string();
        std::string exe = fs::read_symlink("/proc/self/exe").string();
        char filter[] = "--benchmark_filter=^BM_PythonStartupChild/";
        char* argv[] = {exe.data(), filter, nullptr};
        char* envp[] = {variable.data(), folder.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        auto spawned = std::chrono::steady_clock::now();
        pid_t child = 0;
        int spawnError = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        double seconds = -1.0;
        ssize_t got = spawnError == 0 ? read(pipeFds[0], &seconds, sizeof seconds) : -1;
        close(pipeFds[0]);
        int status = 0;
        if (spawnError == 0)
            waitpid(child, &status, 0);
        wholeProcess += std::chrono::duration<double>(std::chrono::steady_clock::now() - spawned).count();
        if (got != sizeof seconds || seconds < 0.0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child could not start Python");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["whole_process_ms"] = 1000.0 * wholeProcess / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PythonStartup)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// ---- calls across the boundary ----------------------------------------------------------

void scriptCalls(benchmark::State& state, const char* function) {
    PyObject* module = benchModule();
    if (!module) {
        state.SkipWithError("the benchmark module did not load");
        return;
    }
    PyObject* fn = PyObject_GetAttrString(module, function);
    const int callsPerIteration = 1000;
    for (auto _ : state) {
        PyObject* r = PyObject_CallFunction(fn, "i", callsPerIteration);
        if (!r) {
            state.SkipWithError("the script failed");
            PyErr_Clear();
            break;
        }
        Py_DECREF(r);
    }
    Py_XDECREF(fn);
    state.counters["per_call"] = benchmark::Counter(
        callsPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A script calling an engine member with two arguments: add((h, i, 2)),
// the member's record kept in a variable.
void BM_ScriptCallsEngineMember(benchmark::State& state) {
    scriptCalls(state, "cached");
}
BENCHMARK(BM_ScriptCallsEngineMember);

// The same with the member looked up on the class record at every call.
void BM_ScriptCallsEngineMemberLookedUp(benchmark::State& state) {
    scriptCalls(state, "lookedUp");
}
BENCHMARK(BM_ScriptCallsEngineMemberLookedUp);

// The engine calling a Python function through its reflected thing, with a
// handle and a number.
void BM_EngineCallsPythonCallable(benchmark::State& state) {
    PyObject* module = benchModule();
    if (!module) {
        state.SkipWithError("the benchmark module did not load");
        return;
    }
    PyObject* callback = PyObject_GetAttrString(module, "callback");
    ReflectorPtr thing = getReflectorForPythonObject(PythonObject::steal(callback));
    Handle<Object> h = BenchProbe::staticType->construct(defaultAllocationCategory);
    SavedArguments args(2);
    args[0] = h;
    args[1] = 7;
    for (auto _ : state) {
        ErrorReturn<Variant> r = thing->do_call(args);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_EngineCallsPythonCallable);

// ---- the pairs ---------------------------------------------------------------------------

// Ours and the anchor as two script functions of the benchmark module, each
// making n calls.
void scriptCallPair(benchmark::State& state, const char* ours, const char* anchor, double goal) {
    PyObject* module = benchModule();
    if (!module) {
        state.SkipWithError("the benchmark module did not load");
        return;
    }
    PyObject* oursFn = PyObject_GetAttrString(module, ours);
    PyObject* anchorFn = PyObject_GetAttrString(module, anchor);
    bool failed = false;
    auto run = [&](PyObject* fn, int64_t n) {
        PyObject* r = PyObject_CallFunction(fn, "L", static_cast<long long>(n));
        if (!r) {
            failed = true;
            PyErr_Clear();
        }
        Py_XDECREF(r);
    };
    bench_pair::runInterleaved(
        state, [&](int64_t n) { run(oursFn, n); }, [&](int64_t n) { run(anchorFn, n); }, 10000, goal);
    if (failed)
        state.SkipWithError("a script failed");
    Py_XDECREF(oursFn);
    Py_XDECREF(anchorFn);
}

// add((h, i, 2)) with the member's record kept, against the Boost.Python
// bound member boundAdd(i, 2).
void BM_ScriptCallsEngineMemberVsBoostPython(benchmark::State& state) {
    scriptCallPair(state, "cached", "anchorCached", 1.2);
}
BENCHMARK(BM_ScriptCallsEngineMemberVsBoostPython);

// Probe.add((h, i, 2)), the member looked up by name at every call, against
// Anchor.add(a, i, 2).
void BM_ScriptCallsLookedUpMemberVsBoostPython(benchmark::State& state) {
    scriptCallPair(state, "lookedUp", "anchorLookedUp", 1.5);
}
BENCHMARK(BM_ScriptCallsLookedUpMemberVsBoostPython);

// The engine calling a Python function with a handle and a number through its
// reflected thing, against PyObject_Call from C with the same two arguments
// made into Python objects (the handle's id as an int) and the int result read.
void BM_EngineCallsPythonVsPyObjectCall(benchmark::State& state) {
    PyObject* module = benchModule();
    if (!module) {
        state.SkipWithError("the benchmark module did not load");
        return;
    }
    PyObject* callback = PyObject_GetAttrString(module, "callback");
    Py_INCREF(callback);
    ReflectorPtr thing = getReflectorForPythonObject(PythonObject::steal(callback));
    Handle<Object> h = BenchProbe::staticType->construct(defaultAllocationCategory);
    SavedArguments args(2);
    args[0] = h;
    args[1] = 7;
    bench_pair::runInterleaved(
        state,
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                ErrorReturn<Variant> r = thing->do_call(args);
                benchmark::DoNotOptimize(r);
            }
        },
        [&](int64_t n) {
            for (int64_t i = 0; i < n; ++i) {
                PyObject* tuple = PyTuple_New(2);
                PyTuple_SET_ITEM(tuple, 0, PyLong_FromUnsignedLong(h.getId()));
                PyTuple_SET_ITEM(tuple, 1, PyLong_FromLong(7));
                PyObject* r = PyObject_Call(callback, tuple, nullptr);
                long long value = r ? PyLong_AsLongLong(r) : 0;
                benchmark::DoNotOptimize(value);
                Py_XDECREF(r);
                Py_DECREF(tuple);
            }
        },
        10000, 1.5);
    Py_DECREF(callback);
    if (Object* obj = h.lookup().get())
        obj->murder();
}
BENCHMARK(BM_EngineCallsPythonVsPyObjectCall);

}  // namespace
