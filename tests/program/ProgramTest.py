#!/usr/bin/env python3
"""Runs the real program headless in a folder laid out like the game's:

    <tmp>/bin/Kivra         the program, started with bin/ as working folder
    <tmp>/scripts/          the game's own modules, with the files of
                            tests/program-scripts/ in place of the game's
    <tmp>/python.zip        the interpreter's standard library (a link)

and checks its exit code, the log it writes to standard error and what its
probe (KIVRA_PROBE) writes.

Usage: ProgramTest.py KIVRA_BINARY GAME_SCRIPTS_DIR FIXTURE_DIR PYTHON_ZIP
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT_SECONDS = 60

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def lay_out(root, binary, game_scripts, fixture, python_zip):
    os.makedirs(os.path.join(root, "bin"))
    shutil.copy2(binary, os.path.join(root, "bin", "Kivra"))
    shutil.copytree(game_scripts, os.path.join(root, "scripts"),
                    ignore=shutil.ignore_patterns("__pycache__"))
    for name in os.listdir(fixture):
        if name.endswith(".py"):
            shutil.copy2(os.path.join(fixture, name), os.path.join(root, "scripts", name))
    os.symlink(os.path.abspath(python_zip), os.path.join(root, "python.zip"))
    # The game's assets (effects, generated models and textures) beside bin/.
    assets = os.path.join(os.path.dirname(os.path.abspath(game_scripts)), "assets")
    os.symlink(assets, os.path.join(root, "assets"))


def environment():
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env["KIVRA_HEADLESS"] = "1"
    return env


def run(root):
    env = environment()
    try:
        done = subprocess.run(["./Kivra", "--this-argument-is-ignored"], cwd=os.path.join(root, "bin"), env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
                              timeout=TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired as e:
        check(False, "the program did not end within %d s" % TIMEOUT_SECONDS)

        def text(data):
            return data.decode("utf-8", "replace") if isinstance(data, bytes) else (data or "")

        return None, text(e.stdout), text(e.stderr)
    return done.returncode, done.stdout, done.stderr


def first_index(lines, pattern):
    for i, line in enumerate(lines):
        if re.search(pattern, line):
            return i
    return -1


def systems(lines, pattern):
    """(line index, system name) of every line matching pattern."""
    found = []
    for i, line in enumerate(lines):
        m = re.search(pattern, line)
        if m:
            found.append((i, m.group(1)))
    return found


def test_level_quits_with_its_code(binary, game_scripts, fixture, python_zip):
    with tempfile.TemporaryDirectory(prefix="kivra-program-") as root:
        lay_out(root, binary, game_scripts, fixture, python_zip)
        code, out, err = run(root)
    lines = err.splitlines()

    check(code == 7, "exit code 7 asked for by the level (got %r)" % (code,))
    check(out.count("QuitAfterFrames: build") == 2,
          "the level was built at start-up and again by the level change of the first frame:\n" + out)
    check(first_index(lines, r"LoadingScreen/loadLevel") >= 0, "the level change ran the loading screen")

    boot = first_index(lines, r"System bootstrapping complete\.")
    check(boot >= 0, "the bootstrap line")
    started = systems(lines, r"Starting system (?:CLASS )?(\w+)\.")
    stopped = systems(lines, r"Shutting down system (?:CLASS )?(\w+)")
    started_names = [name for _, name in started]
    stopped_names = [name for _, name in stopped]
    for name in ("GameLoopSystem", "TimeSystem", "InputSystem", "WindowSystem2", "GraphicsAdapterSystem"):
        check(name in started_names, "%s started" % name)
    check(bool(started) and boot < started[0][0], "the bootstrap comes before every system")
    check(bool(stopped) and bool(started) and stopped[0][0] > started[-1][0],
          "the systems shut down after the last one started")
    check(sorted(stopped_names) == sorted(started_names + ["SystemSystem"]),
          "every system shuts down once: %s" % stopped_names)
    check(stopped_names[-1:] == ["SystemSystem"], "the registry shuts down last")

    def before(a, b):
        return a in stopped_names and b in stopped_names and stopped_names.index(a) < stopped_names.index(b)

    check(before("InputSystem", "WindowSystem2"), "input shuts down before the window it reads")
    check(before("WindowSystem2", "GraphicsAdapterSystem"), "the window shuts down before its adapter")
    if failures:
        print(err)


def test_broken_game_config_ends_with_code_1(binary, game_scripts, fixture, python_zip):
    with tempfile.TemporaryDirectory(prefix="kivra-program-") as root:
        lay_out(root, binary, game_scripts, fixture, python_zip)
        with open(os.path.join(root, "scripts", "GameConfig.py"), "w") as f:
            f.write('"""No first level."""\n\ninitialLevl = "QuitAfterFrames"\n')
        code, out, err = run(root)

    check(code == 1, "exit code 1 for a GameConfig without initialLevel (got %r)" % (code,))
    assertion = err.find("Critical assertion")
    check(assertion >= 0, "the critical assertion is reported")
    check("initialLevel" in err[assertion:] and "AttributeError" in err[assertion:],
          "its text is the Python error")
    check("QuitAfterFrames: build" not in out, "no level is built")
    check("Shutting down system" not in err, "the program ends at the assertion")
    if failures:
        print(err)


def test_non_text_first_level_reports_the_python_error(binary, game_scripts, fixture, python_zip):
    with tempfile.TemporaryDirectory(prefix="kivra-program-") as root:
        lay_out(root, binary, game_scripts, fixture, python_zip)
        with open(os.path.join(root, "scripts", "GameConfig.py"), "w") as f:
            f.write('"""A first level that is no text."""\n\ninitialLevel = 42\n')
        code, out, err = run(root)

    check(code == 1, "exit code 1 for a GameConfig whose initialLevel is no text (got %r)" % (code,))
    assertion = err.find("Critical assertion")
    check(assertion >= 0, "the critical assertion is reported")
    check("TypeError: expected a str, got int" in err[assertion:], "its text is Python's conversion error")
    check("C++ exception" not in err[assertion:], "not a C++ exception text")
    if failures:
        print(err)


def test_level_that_fails_leaves_the_game_running(binary, game_scripts, fixture, python_zip):
    """A first level whose script fails: the game runs on without a level
    until it is asked to end (here by SIGTERM, which the platform turns into
    the quit request), then shuts down as usual."""
    with tempfile.TemporaryDirectory(prefix="kivra-program-") as root:
        lay_out(root, binary, game_scripts, fixture, python_zip)
        with open(os.path.join(root, "scripts", "GameConfig.py"), "w") as f:
            f.write('initialLevel = "BrokenLevel"\n')
        with open(os.path.join(root, "scripts", "BrokenLevel.py"), "w") as f:
            f.write('def build(level):\n    raise RuntimeError("this level cannot be built")\n')
        err_path = os.path.join(root, "stderr.txt")
        with open(err_path, "w") as err_file:
            process = subprocess.Popen(["./Kivra"], cwd=os.path.join(root, "bin"), env=environment(),
                                       stdout=subprocess.DEVNULL, stderr=err_file)
            deadline = time.time() + TIMEOUT_SECONDS
            running = False
            while time.time() < deadline and process.poll() is None:
                with open(err_path, errors="replace") as f:
                    if re.search(r"Starting system (CLASS )?WindowSystem2", f.read()):
                        running = True
                        break
                time.sleep(0.1)
            time.sleep(0.5)  # a few frames without a level
            still_running = process.poll() is None
            process.send_signal(signal.SIGTERM)
            try:
                code = process.wait(timeout=TIMEOUT_SECONDS)
            except subprocess.TimeoutExpired:
                process.kill()
                code = None
        with open(err_path, errors="replace") as f:
            err = f.read()

    check(running and still_running, "the game runs on after its first level failed")
    check("this level cannot be built" in err, "the level script's error is reported")
    check("did not load" in err, "the missing level is reported")
    check(code == 0, "the quit request ends the game with code 0 (got %r)" % (code,))
    check(re.search(r"Shutting down system (CLASS )?SystemSystem", err) is not None, "the systems shut down")
    if failures:
        print(err)


def test_probe_writes_the_title_and_the_lamps(binary, game_scripts, fixture, python_zip):
    """The game's first level under the probe: each frame's line names the
    title on the screen and every lamp, whether it shines, in its colour."""
    with tempfile.TemporaryDirectory(prefix="kivra-program-") as root:
        lay_out(root, binary, game_scripts, fixture, python_zip)
        # The game as it is, from its first level on.
        for name in ("GameConfig.py", "serialization.py"):
            shutil.copy2(os.path.join(game_scripts, name), os.path.join(root, "scripts", name))
        probe = os.path.join(root, "probe")
        env = environment()
        env["KIVRA_PROBE"] = probe
        env["KIVRA_FIXED_STEP"] = "1"
        env["KIVRA_LEVEL"] = "Beta"
        states_path = os.path.join(probe, "state.jsonl")
        process = subprocess.Popen(["./Kivra"], cwd=os.path.join(root, "bin"), env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + TIMEOUT_SECONDS
        lines = []
        while time.time() < deadline and process.poll() is None and len(lines) < 3:
            time.sleep(0.2)
            if os.path.exists(states_path):
                with open(states_path) as f:
                    lines = [line for line in f.read().splitlines() if line.strip()]
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()

    check(len(lines) >= 3, "the probe wrote a line a frame (%d lines)" % len(lines))
    if not lines:
        return
    state = json.loads(lines[-1])
    check(state.get("title") == "Beta - the store room", "the title on the screen: %r" % (state.get("title"),))
    lamps = {lamp.get("name"): lamp for lamp in state.get("lights") or []}
    crate, cellar = lamps.get("crateLamp") or {}, lamps.get("lightSwitchLight") or {}
    check(crate.get("visible") is True and len(crate.get("colour") or []) == 3,
          "the crate lamp shines: %r" % (crate,))
    check(cellar.get("visible") is False and cellar.get("colour") == [0.75, 0.8, 0.65],
          "the cellar's lamp waits for its switch, in its colour: %r" % (cellar,))


def test_frame_times_give_chosen_frames_their_lengths(binary, game_scripts, fixture, python_zip):
    """On the fixed-step clock, KIVRA_FRAME_TIMES gives the frames it names
    their lengths (the probe's frame times say so); a list that cannot be
    read is refused whole, with an error, and every frame lasts 1/60 s."""
    for times, expected in (("2:0.25,3-3:1", [1 / 60.0, 0.25, 1.0, 1 / 60.0]), ("2:0.25,3:none", [1 / 60.0] * 4)):
        with tempfile.TemporaryDirectory(prefix="kivra-program-") as root:
            lay_out(root, binary, game_scripts, fixture, python_zip)
            for name in ("GameConfig.py", "serialization.py"):
                shutil.copy2(os.path.join(game_scripts, name), os.path.join(root, "scripts", name))
            probe = os.path.join(root, "probe")
            env = environment()
            env.update({"KIVRA_FIXED_STEP": "1", "KIVRA_FRAME_TIMES": times, "KIVRA_PROBE": probe,
                        "KIVRA_LEVEL": "Beta"})
            states_path = os.path.join(probe, "state.jsonl")
            with open(os.path.join(root, "log.txt"), "w") as log:
                process = subprocess.Popen(["./Kivra"], cwd=os.path.join(root, "bin"), env=env,
                                           stdout=subprocess.DEVNULL, stderr=log)
                deadline = time.time() + TIMEOUT_SECONDS
                lines = []
                while time.time() < deadline and process.poll() is None and len(lines) < len(expected):
                    time.sleep(0.2)
                    if os.path.exists(states_path):
                        with open(states_path) as f:
                            lines = [line for line in f.read().splitlines() if line.strip()]
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=TIMEOUT_SECONDS)
                except subprocess.TimeoutExpired:
                    process.kill()
            with open(os.path.join(root, "log.txt"), errors="replace") as f:
                err = f.read()
        dts = [json.loads(line).get("dt") for line in lines[:len(expected)]]
        check(len(dts) == len(expected) and all(abs(a - b) < 1e-4 for a, b in zip(dts, expected)),
              "%s: the first frames last %s s (they lasted %s)" % (times, expected, dts))
        refused = "KIVRA_FRAME_TIMES cannot be read" in err and '"3:none"' in err
        check(refused == times.endswith("none"), "%s: a list that cannot be read is reported, naming its item" % times)


def main(argv):
    if len(argv) != 5:
        print(__doc__)
        return 2
    binary, game_scripts, fixture, python_zip = argv[1:]
    test_level_quits_with_its_code(binary, game_scripts, fixture, python_zip)
    test_broken_game_config_ends_with_code_1(binary, game_scripts, fixture, python_zip)
    test_non_text_first_level_reports_the_python_error(binary, game_scripts, fixture, python_zip)
    test_level_that_fails_leaves_the_game_running(binary, game_scripts, fixture, python_zip)
    test_probe_writes_the_title_and_the_lamps(binary, game_scripts, fixture, python_zip)
    test_frame_times_give_chosen_frames_their_lengths(binary, game_scripts, fixture, python_zip)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("All program checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
