"""Running the game for a route, and reading what its probe left behind:
the state of every frame, the pictures of the chosen frames and the sound,
by phase, with the moments the checks look for."""

import json
import os
import shutil
import subprocess
import time

from playthrough import sounds
from playthrough.pictures import Picture

TIMEOUT_SECONDS = 840


def lay_out(root, binary, game_scripts, python_zip):
    """A folder laid out like the game's: the program in bin/, its scripts,
    Python's library and the assets beside it."""
    os.makedirs(os.path.join(root, "bin"))
    shutil.copy2(binary, os.path.join(root, "bin", "Kivra"))
    shutil.copytree(game_scripts, os.path.join(root, "scripts"), ignore=shutil.ignore_patterns("__pycache__"))
    os.symlink(os.path.abspath(python_zip), os.path.join(root, "python.zip"))
    assets = os.path.join(os.path.dirname(os.path.abspath(game_scripts)), "assets")
    os.symlink(assets, os.path.join(root, "assets"))


def run(root, route, name="probe"):
    """Plays the route in the folder `root`, its probe's output in the
    folder `name` there: answers the exit code (None after a time-out), the
    log, the probe's folder and the seconds taken."""
    probe = os.path.join(root, name)
    script = os.path.join(root, "input.txt" if name == "probe" else name + "-input.txt")
    with open(script, "w") as f:
        f.write(route.text())
    env = dict(os.environ)
    for name in ("KIVRA_LEVEL", "KIVRA_DEV", "KIVRA_SCREENSHOT"):
        env.pop(name, None)
    env.update({
        "SDL_VIDEODRIVER": "offscreen",
        "SDL_AUDIODRIVER": "dummy",
        "KIVRA_HEADLESS": "1",
        "KIVRA_AUDIO": "loopback",
        "KIVRA_FIXED_STEP": "1",
        "KIVRA_INPUT_SCRIPT": script,
        "KIVRA_PROBE": probe,
        "KIVRA_PROBE_SHOTS": ",".join(str(f) for f in sorted(route.shots)),
    })
    env.pop("KIVRA_FRAME_TIMES", None)
    if route.frame_times:
        env["KIVRA_FRAME_TIMES"] = route.frame_times_text()
    started = time.time()
    try:
        done = subprocess.run(["./Kivra"], cwd=os.path.join(root, "bin"), env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=TIMEOUT_SECONDS)
        code, out, err = done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired as e:
        code, out, err = None, e.stdout or b"", e.stderr or b""
    log = (out + err).decode("utf-8", "replace")
    with open(os.path.join(probe if os.path.isdir(probe) else root, "program.log"), "w") as f:
        f.write(log)
    return code, log, probe, time.time() - started


def read_states(path):
    states = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line:
                s = json.loads(line)
                states[s["frame"]] = s
    return states


def _under(value, limit):
    """Whether a figure of the probe is there and below `limit` (a sanity of
    0 is the lowest there is, not a missing one)."""
    return value is not None and value < limit


class Missing(Exception):
    """A figure cannot be taken: a picture, a state or an event of the run
    is not there. The check that needs it fails with this reason."""


class Run:
    """The probe's output of one run, read by phase: states, pictures and
    sound, and the moments the checks look for (the creature's hunt, its
    touch, the sanity below 80). Figures are kept for the report."""

    def __init__(self, route, code, probe, font=None):
        self.route = route
        self.code = code
        self.font = font  # the reader of the HUD's text (pictures.FontReader)
        path = os.path.join(probe, "state.jsonl")
        self.states = read_states(path) if os.path.exists(path) else {}
        sound = os.path.join(probe, "sound.wav")
        self.sound = sounds.Sound(sound) if self.states and os.path.exists(sound) else None
        self.figures = {}  # phase (or found span) -> its picture and sound figures
        self._pictures = {}
        # The run that another run's figures are compared with (the full
        # route's, for the run at long frames).
        self.reference = None

    def first(self, phase):
        return self.route.phases[phase][0]

    def last(self, phase):
        return self.route.phases[phase][1]

    def state(self, frame):
        return self.states.get(frame) or {}

    def after(self, first, seconds):
        """The frame that ends `seconds` of game time after frame `first`
        begins (by the probe's frame times), so that spans of runs whose
        frames differ in length are compared over the same game time. The
        probe writes a frame's time to five figures: a sixtieth is short by
        a third of a millionth of a second."""
        elapsed = 0.0
        frame = first
        while frame in self.states:
            elapsed += self.states[frame].get("dt") or 0.0
            if abs(elapsed - seconds) < 1e-5 * (frame - first + 1):
                return frame
            if elapsed > seconds:
                break
            frame += 1
        raise Missing("no frame ends %.3f s after frame %d begins (%.3f s by frame %d)" %
                      (seconds, first, elapsed, frame))

    def player(self, frame):
        return self.state(frame).get("player") or {}

    def door(self, frame, name):
        for door in self.state(frame).get("doors") or []:
            if door.get("name") == name:
                return door
        return {}

    def creature(self, frame):
        return self.creature_in(self.state(frame))

    @staticmethod
    def creature_in(state, name="Creature"):
        for c in state.get("creatures") or []:
            if c.get("name") == name:
                return c
        return {}

    def lamp(self, frame, name):
        for light in self.state(frame).get("lights") or []:
            if light.get("name") == name:
                return light
        return {}

    def prompts(self, frame):
        """The texts of the prompts on the screen in a frame."""
        return [p.get("text") for p in self.state(frame).get("prompts") or []]

    def first_frame(self, frames, test):
        for frame in frames:
            if test(self.state(frame)):
                return frame
        return None

    def picture(self, phase):
        """The picture of the phase's last frame."""
        if phase not in self._pictures:
            path = self.state(self.last(phase)).get("shot")
            if not path or not os.path.exists(path):
                raise Missing("no picture of %s" % phase)
            self._pictures[phase] = Picture(path)
            self.figures.setdefault(phase, {}).update(self._pictures[phase].figures)
        return self._pictures[phase]

    def shot(self, frame):
        """The picture of a frame the route had taken."""
        key = ("frame", frame)
        if key not in self._pictures:
            path = self.state(frame).get("shot")
            if not path or not os.path.exists(path):
                raise Missing("no picture of frame %d" % frame)
            self._pictures[key] = Picture(path)
        return self._pictures[key]

    def shots_between(self, first, last):
        """The frames from `first` to `last` that have a picture."""
        return [f for f in sorted(self.route.shots) if first <= f <= last and self.state(f).get("shot")]

    def samples(self, first, last):
        if self.sound is None:
            raise Missing("no sound")
        return self.sound.span(self.states, first, last)

    def band(self, first, last):
        """The sound's top-band RMS over the frames `first` to `last`."""
        return sounds.top_band_rms(self.samples(first, last))

    def note(self, phase, **figures):
        self.figures.setdefault(phase, {}).update(figures)

    def heard(self, name, frames=None):
        """The sound figures of a phase, or of the frames (first, last) found
        in the run, kept under `name` for the report."""
        first, last = frames or self.route.phases[name]
        if "rms" not in self.figures.get(name, {}):
            measured = sounds.figures(self.samples(first, last))
            measured["frames"] = (first, last)
            self.figures.setdefault(name, {}).update(measured)
        return self.figures[name]

    # The moments of the meeting and of the end, found in the run.

    def hunt(self):
        frames = range(self.first("cellar"), self.last("meeting") + 1)
        found = self.first_frame(frames, lambda s: self.creature_in(s).get("behavior") == "CreatureHunt")
        if found is None:
            raise Missing("no hunt until frame %d" % self.last("meeting"))
        return found

    def touch(self):
        frames = range(self.hunt(), self.last("meeting") + 1)
        found = self.first_frame(frames, lambda s: (s.get("player") or {}).get("blobColliding") is True)
        if found is None:
            raise Missing("no touch; it is at %s at the end" % self.creature(self.last("meeting")).get("position"))
        return found

    def below80(self):
        frames = range(self.touch(), self.last("meeting") + 1)
        found = self.first_frame(frames, lambda s: _under((s.get("player") or {}).get("audioSanity"), 80.0))
        if found is None:
            raise Missing("the sanity stays above 80 (%s at the end)" %
                          self.player(self.last("meeting")).get("audioSanity"))
        return found

    def won(self):
        """The first frame of the player's win, out in the passage."""
        frames = range(self.first("exit"), self.last("whitening") + 1)
        found = self.first_frame(frames, lambda s: (s.get("player") or {}).get("won") is True)
        if found is None:
            last = self.last("whitening") if self.last("whitening") in self.states else max(self.states)
            raise Missing("the player has not won by frame %d, at %s" % (last, self.player(last).get("position")))
        return found

    def credits(self):
        """The first frame of the credits' level."""
        frames = range(self.won(), max(self.states) + 1)
        found = self.first_frame(frames, lambda s: s.get("level") == "Credits")
        if found is None:
            raise Missing("no credits until the last frame, %d, in %s" % (max(self.states),
                                                                        self.state(max(self.states)).get("level")))
        return found
