#pragma once

// Levels built by the game's own Python modules. The interpreter starts once
// per process (the Python tests share it); the suites using this fixture run
// from a game folder whose "../scripts" holds the game's scripts/ with the
// test levels of tests/scripts-levels/ laid beside them, and whose
// "../python.zip" is the project's standard library. Each suite imports
// those scripts afresh (what another suite imported or changed is forgotten).
// Every new system is configured by the real "serialization" module.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "support/FrameTestSupport.h"
#include "support/GameFolderSupport.h"
#include "support/ScriptFolderSupport.h"

#include "core/system/GameLoopSystem.h"
#include "platform/gl/GfxDevice.h"
#include "program/GameScripts.h"
#include "reflection/database/AutoReflector.h"
#include "reflection/python/PythonIntegration.h"
#include "render/device/GraphicsSystem2.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace frametest {

class ScriptedLevelTest : public FrameTest {
protected:
    static std::filesystem::path sourceRoot() { return projectRoot(); }

    // Links every file of `from` into `to`, folders merged; a name taken
    // already is an error.
    static bool overlay(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
        namespace fs = std::filesystem;
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            fs::path target = to / entry.path().filename();
            if (entry.path().filename() == "__pycache__")
                continue;
            if (entry.is_directory()) {
                fs::create_directories(target);
                if (!overlay(entry.path(), target, error))
                    return false;
            } else if (fs::exists(target)) {
                error = "two scripts named " + target.string();
                return false;
            } else {
                fs::create_symlink(entry.path(), target);
            }
        }
        return true;
    }

    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        previousFolder = fs::current_path();
        static bool prepared = false;
        if (!prepared) {
            prepared = true;
            fs::path root = makeGameFolder("kivra-levels", gameRoot() / "python.zip", startupError);
            if (root.empty())
                return;
            workFolder = root / "bin";
            // The game's content, for levels that draw (their graphics manager
            // starts the renderer, which loads its effects).
            fs::create_directory_symlink(gameRoot() / "assets", root / "assets");
            fs::create_directory(root / "scripts");
            if (!overlay(sourceRoot() / "scripts", root / "scripts", startupError) ||
                !overlay(sourceRoot() / "tests" / "scripts-levels", root / "scripts", startupError))
                return;
            fs::current_path(workFolder);
            AutoReflector::initAutoReflector();
            if (!isPythonInitialized())
                initPython();
            // Keep compiled files out of the source tree.
            PySys_SetObject("dont_write_bytecode", Py_True);
        }
        if (workFolder.empty())
            return;
        fs::current_path(workFolder);
        scriptfolder::forgetScriptModules();
        // Other suites of this binary put stand-ins in the engine's Python
        // seams: connected for this suite only.
        setPythonHooksConnected(true);
    }

    static void TearDownTestSuite() {
        setPythonHooksConnected(false);
        if (isPythonInitialized() && !workFolder.empty())
            scriptfolder::forgetScriptModules();
        std::filesystem::current_path(previousFolder);
    }

    void SetUp() override {
        if (!startupError.empty())
            GTEST_FAIL() << startupError;
        previousConfigurator = SystemSystem::setSystemConfigurator(&configureSystemThroughScripts);
        FrameTest::SetUp();
    }

    void TearDown() override {
        if (GameLoopSystem* loop = GameLoop())
            if (Coordinator* current = loop->getCurrentlyActiveCoordinator().lookup().get())
                if (!current->isDying())
                    current->murder();
        FrameTest::TearDown();
        SystemSystem::setSystemConfigurator(previousConfigurator);
        EXPECT_EQ(PyErr_Occurred(), nullptr) << "a Python error was left pending";
        PyErr_Clear();
    }

    // loadLevel, with the level murdered after the test.
    Handle<Coordinator> load(const char* name) {
        Handle<Coordinator> level = loadLevel(str(name));
        if (level.isValid())
            owned.push_back(up(level));
        if (!drawsLevels())
            standDeviceLost();
        return level;
    }

    // Whether the levels of this fixture are drawn. A level that is not
    // drawn runs every manager of its frame but the drawing passes, which
    // skip their work while the graphics device is lost: rasterising frames
    // that no test looks at would cost most of such a test's time.
    virtual bool drawsLevels() const { return false; }

    // The graphics device lost until the next test's systems: drawing
    // passes skip their frames as they do on any lost device.
    static void standDeviceLost() {
        GraphicsSystem2* graphics = GraphicsSystem2::current();
        if (!graphics || !graphics->getDevice())
            return;
        graphics->getDevice()->simulateLoss(-1);
        graphics->lostDevice();
    }

    // A level as the game's current one.
    Handle<Coordinator> makeCurrent(const char* name) {
        Handle<Coordinator> level = load(name);
        GameLoop()->setCurrentlyActiveCoordinator(level);
        return level;
    }

    static inline std::string startupError;
    static inline std::filesystem::path previousFolder;
    static inline std::filesystem::path workFolder;
    SystemSystem::SystemConfigurator previousConfigurator = nullptr;
};

// A scripted level test whose levels draw: they open SDL's offscreen window.
class DrawnLevelTest : public ScriptedLevelTest {
protected:
    bool drawsLevels() const override { return true; }
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ScriptedLevelTest::SetUp();
    }
};

}  // namespace frametest
