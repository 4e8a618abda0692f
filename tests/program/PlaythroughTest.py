#!/usr/bin/env python3
"""Plays the game the way a person would and checks what they would meet.

The real program runs headless from a folder laid out like the game's, with
the game's own scripts, from the logo on (no level is chosen). It is driven
only by input events: an input script (KIVRA_INPUT_SCRIPT) that the platform
layer pushes into SDL's queue at given frames. The game advances a fixed
1/60 s a frame (KIVRA_FIXED_STEP), so a frame number means the same moment
every run. A read-only probe (KIVRA_PROBE) writes the game's state after
every frame, the pictures of chosen frames and the sound of the loopback
device. The checks read those from a table (CHECKS at the end): each row
names a phase of the route, what a player meets there, the figure taken
from the run, its bound, and the phase it is compared against, where the
thing looked for is absent.

Usage: PlaythroughTest.py KIVRA_BINARY GAME_SCRIPTS_DIR PYTHON_ZIP ARTEFACT_DIR [--broken] [--short]

With --broken it plays the route up to the flashlight with the player's aim
left out (the mouse movement is dropped), then pauses and quits: the pick-up
and the flashlight's checks must fail, and the run passes only when they do
and the others hold, which shows the checks can catch a playthrough that
goes wrong.

The full route ends the game the way a player does: out through the
cellar's exit, after which the picture whitens, the credits roll and the
program ends by itself. The pause menu's Quit ends the --broken and --short
runs.

With --short it only walks, pauses and quits: the sanitizer build runs that
much, for the leak check at the end of a real game.

On failure the probe's output (pictures, sound, state, the program's log)
is kept in ARTEFACT_DIR.
"""

import array
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import wave

try:
    from PIL import Image, ImageChops, ImageStat
except ImportError:
    sys.exit("PlaythroughTest.py reads the pictures with Pillow: install python3-pil (make deps)")

TIMEOUT_SECONDS = 840
RATE = 44100
WAV_HEADER_BYTES = 44  # the probe's sound.wav: RIFF, fmt and data headers


# ---- the route ------------------------------------------------------------------------------


class Route:
    """Input lines by frame and the phases they play, in order."""

    def __init__(self, broken=False):
        self.frame = 1
        self.lines = []
        self.phases = {}  # name -> (first frame, last frame), both inclusive
        self.shots = set()
        self.broken = broken
        self.yaw = 0.0  # where the player faces, in radians from +z towards +x
        self.presses = {}  # name -> the frames a key went down for it

    def at(self, frame, event):
        self.lines.append("%d %s" % (frame, event))

    def wait(self, frames):
        self.frame += frames

    def tap(self, key, hold=3, name=None):
        """A key pressed and let go; `name` keeps the frame it went down."""
        if name:
            self.presses.setdefault(name, []).append(self.frame)
        self.at(self.frame, "keydown " + key)
        self.at(self.frame + hold, "keyup " + key)
        self.frame += hold + 1

    def hold(self, key, frames):
        self.at(self.frame, "keydown " + key)
        self.at(self.frame + frames, "keyup " + key)
        self.frame += frames + 1

    def motion(self, frame, dx, dy):
        """Mouse movement at `frame`, the only one of that frame. The broken
        route leaves it out."""
        if self.broken:
            return
        self.at(frame, "motion %d %d" % (dx, dy))
        self.yaw += yaw_of(dx)

    def look(self, dx, dy, steps=1):
        """Turns the view by (dx, dy) pixels of mouse movement over `steps`
        frames."""
        for i in range(steps):
            self.motion(self.frame, dx // steps, dy // steps)
            self.frame += 1

    def face(self, yaw):
        """Turns the player to face `yaw` (radians from +z towards +x), in
        small steps, each frame's from what is left to turn."""
        left = math.remainder(yaw - self.yaw, 2 * math.pi)
        steps = max(1, math.ceil(abs(left) / MAX_TURN_STEP))
        for i in range(steps):
            left = math.remainder(yaw - self.yaw, 2 * math.pi)
            self.motion(self.frame, pixels_of(left / (steps - i)), 0)
            self.frame += 1

    def shoot(self, first, last, every):
        """Pictures of every `every`th frame from `first` to `last`."""
        self.shots.update(range(first, last + 1, every))

    def moveto(self, x, y):
        self.at(self.frame, "moveto %d %d" % (x, y))
        self.frame += 1

    def click(self, button="left"):
        self.at(self.frame, "buttondown " + button)
        self.at(self.frame + 2, "buttonup " + button)
        self.frame += 3

    def phase(self, name, frames, shot=True):
        """The next `frames` frames are the phase `name`; its picture is the
        last frame's."""
        first = self.frame
        self.frame += frames
        self.phases[name] = (first, self.frame - 1)
        if shot:
            self.shots.add(self.frame - 1)
        return first

    def text(self):
        return "\n".join(self.lines) + "\n"


# Frames at 60 a second. The logo waits 2 s, so Beta's first frame is 121;
# a key at LOGO_SKIP_FRAME ends it at once: Beta's first frame is then the
# key's.
BETA_FIRST_FRAME = 121
LOGO_SKIP_FRAME = 43
# The pause menu's "Quit" button, in the mouse messages' units: normalised by
# the window's width, y up from the bottom edge.
QUIT_BUTTON = (0.5, 0.21)
RESUME_BUTTON = (0.5, 0.30)
# Mouse movement per radian of turn (yaw; pitch is alike, down for +y).
PIXELS_PER_RADIAN = 85.5
# A frame's mouse movement of m pixels turns the player by one first-order
# rotation step, 2 atan(m / 2k) radians (k the pixels per radian): the
# larger the step, the further short of m / k. A turn made to face a way
# takes at most this many radians a frame.
MAX_TURN_STEP = 0.2


def yaw_of(pixels):
    """The turn, in radians, of one frame's `pixels` of mouse movement."""
    return 2.0 * math.atan(pixels / (2.0 * PIXELS_PER_RADIAN))


def pixels_of(radians):
    """The frame's mouse movement that turns the player by `radians`."""
    return int(round(2.0 * PIXELS_PER_RADIAN * math.tan(radians / 2.0)))


# Turns and walks of the route past the store door, measured in runs.
DOOR_LOOK = 30            # left from the doorway to the open door's face
CORRIDOR_WALK = 92        # frames of W from the door to its battery
CORRIDOR_BATTERY_LOOK = (12, 92)  # right and down at the battery on the floor
CORRIDOR_RUN = 20         # frames of Shift on the way to the sliding door
SENSOR_WALK = 140         # frames of W up to the sliding door, while it slides
CELLAR_WALK = (25, 32)    # through it into the cellar, before and after
CELLAR_TURN = 43          # a turn left towards the light switch
SWITCH_LOOK = (132, 6)    # and further left and down at it
HAND_TURN = 8             # a turn right with the flashlight in hand
PULSE_SPAN = 40           # nearly half a fade down of the corner lamps
MEETING_FRAMES = 720
# The way out: frames of W from the meeting into the cellar's south-east
# corner, from there north to the middle of the exit's doorway (and frames
# to come to a stop), and east through it into the passage; then the frames
# the whitening, the credits and the end are looked for in.
TO_CORNER = 170
NORTH_WALK = 131
STOP_FRAMES = 10
EXIT_WALK = 60
WHITENING_FRAMES = 60
CREDITS_FRAMES = 600
ENDED_FRAMES = 120


def turn(radians):
    return int(round(radians * PIXELS_PER_RADIAN))


def build_route(broken=False, short=False, window=(1024, 768)):
    """The walk through Beta (see the level's route notes): from the start at
    (0, 0, -8) facing +z to the flashlight on the crate at (-1.5, 1.06, 4.0),
    then to the battery on the crate at (1.2, 1.31, 3.5), at a run to the
    hinged door in the east wall (its centre at (11, 1.2, 7)), which is shut
    and opened again, down the corridor past its battery at (15, 0.11, 6.2)
    in the dark, through the sliding door into the cellar, to its light
    switch at (22.05, 1.4, 9.3), and facing south while the creature comes,
    with a pause (and Resume) before it gets there; then away from it into
    the cellar's south-east corner, north to the exit's doorway at (39, 7)
    and east through it into the passage beyond, where the game ends. The
    full route skips the logo with a key; the others wait for it. The
    broken route pauses and quits once it has gone wrong; the short one
    walks, pauses and quits: the whole way for a slow (sanitizer) build."""
    r = Route(broken)
    skip = not (broken or short)
    if skip:
        r.phase("logo", LOGO_SKIP_FRAME - 1)
        r.tap("Return", 1)
        r.frame = LOGO_SKIP_FRAME + 9
    else:
        r.phase("logo", 60)
        r.frame = BETA_FIRST_FRAME + 9
    # Standing still with nothing in hand: the quiet, dark reference.
    r.phase("stand", 45)
    # To (-1.5, 0, ~2.3): a little left of straight ahead, about 10 units.
    r.look(-12, 0)
    first = r.frame
    r.hold("W", 174)
    r.phases["walk"] = (first, r.frame - 1)
    r.phase("halt", 45, shot=False)
    if short:
        return pause_and_quit(r, window)
    # Facing the crate again, looking down at the flashlight, taking it.
    r.look(12, 0)
    r.look(0, turn(0.367), 2)
    r.wait(6)
    r.phase("aimed", 1, shot=False)
    r.tap("E")
    r.phase("taken", 20, shot=False)  # it comes on
    r.tap("F")
    r.phase("dark", 20)
    r.tap("F")
    r.phase("lit", 20)
    if broken:
        # Without its aim the route has failed by now; the rest would only
        # cost time.
        return pause_and_quit(r, window)
    # A small turn: the scene moves across the picture, the flashlight in
    # hand stays where it is.
    r.look(HAND_TURN, 0)
    r.phase("inhand", 2)
    r.look(-HAND_TURN, 0)
    # A step back and sideways to the battery's crate, (1.2, 0, ~2.1), then
    # a look down at it. (The wait after the step is four frames shorter for
    # the turn: the creature, wandering in the cellar meanwhile, finds the
    # player where the meeting below expects it.)
    r.look(0, turn(-0.367), 2)
    r.hold("S", 10)
    r.wait(26)
    r.hold("D", 86)
    r.wait(45)
    r.look(0, turn(0.234), 2)
    r.wait(6)
    r.tap("E")
    r.phase("battery", 10)
    r.tap("R")
    r.phase("loading", 30)
    # To the store door in the east wall, about (9.3, 0, 6.3) facing +x,
    # at a run, and E on it.
    r.look(0, turn(-0.234), 2)
    r.look(85, 0, 5)
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + 57, "keyup Left Shift")
    first = r.frame
    r.hold("W", 57)
    r.phases["sprint"] = (first, r.frame - 1)
    r.wait(45)
    r.look(49, 0, 4)
    r.phase("atdoor", 30, shot=False)
    r.tap("E")
    r.phase("dooropen", 60, shot=False)
    # A look left at the open door (it stands across the doorway's middle)
    # and E, which shuts it; meanwhile a crouch and up again; and E, which
    # opens it again.
    r.look(-DOOR_LOOK, 0, 2)
    r.wait(2)
    r.tap("E")
    r.tap("Left Ctrl")
    r.phase("crouched", 40)
    r.tap("Left Ctrl")
    r.phase("standing", 40, shot=False)
    r.tap("E")
    r.phase("dooragain", 56, shot=False)
    r.look(DOOR_LOOK, 0, 2)
    # Past the door's side and down the corridor to its battery, a look down
    # at it and E.
    r.hold("D", 5)
    r.hold("W", CORRIDOR_WALK)
    r.wait(20)
    r.look(CORRIDOR_BATTERY_LOOK[0], CORRIDOR_BATTERY_LOOK[1], 2)
    r.wait(6)
    r.phase("nearbattery", 1, shot=False)
    r.tap("E")
    r.phase("corridorbattery", 8)
    r.look(-CORRIDOR_BATTERY_LOOK[0], -CORRIDOR_BATTERY_LOOK[1], 2)
    # The flashlight off (in the dark the creature sees the player only
    # near), a run into the sliding door's sensor, where the door slides
    # open while the player waits at it, and a few steps into the cellar.
    r.at(r.frame, "keydown F")
    r.at(r.frame + 3, "keyup F")
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + CORRIDOR_RUN, "keyup Left Shift")
    r.at(r.frame, "keydown W")
    r.phase("sensor", SENSOR_WALK, shot=False)
    # Half way through the doorway a turn to the left, towards the light
    # switch beside it on the cellar's west wall.
    r.motion(r.frame + CELLAR_WALK[0], -CELLAR_TURN, 0)
    r.phase("cellar", sum(CELLAR_WALK), shot=False)
    r.at(r.frame, "keyup W")
    r.wait(15)
    # A look at the switch: E turns the lamp on, off, on and off, and on a
    # third time, which wakes the corner lamps. The view stays while their
    # pulse fades down, and as long before.
    r.look(-SWITCH_LOOK[0], 0, 4)
    r.look(0, SWITCH_LOOK[1], 2)
    r.wait(6)
    r.phase("switchdark", 8)
    r.tap("E", name="switch")
    r.phase("switchon", 12)
    r.tap("E", name="switch")
    r.phase("switchoff", 12)
    r.tap("E", name="switch")
    r.phase("asleep", 3)
    r.phase("asleep2", PULSE_SPAN)
    r.tap("E", name="switch")
    r.wait(4)
    r.tap("E", name="switch")
    r.phase("awake", 3)
    r.phase("awake2", PULSE_SPAN)
    r.look(0, -SWITCH_LOOK[1], 2)
    r.look(SWITCH_LOOK[0] + CELLAR_TURN + turn(1.5708), 0, 4)
    # Facing south, a short run, which the creature hears, and the
    # flashlight on again on the far wall while it comes: first at full
    # sanity, then in its touch until the sanity has fallen below 80. The
    # time it takes is spent leaning too.
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + 10, "keyup Left Shift")
    r.hold("W", 10)
    r.tap("F")
    r.wait(16)
    r.phase("calm", 20)
    r.phase("calm2", 30)
    # The pause menu, and Resume, before the creature gets there (the
    # picture wobbles once it has touched the player).
    pause_and_resume(r, window)
    first = r.frame
    r.wait(90)
    # Leaning while it holds on: Q held to a full lean left, then C held
    # through upright to a full lean right (a full lean takes 0.77 s), and
    # back upright, where the view stood before.
    r.at(r.frame, "keydown Q")
    r.phase("leanleft", 50)
    r.at(r.frame, "keyup Q")
    r.at(r.frame, "keydown C")
    r.phase("leanright", 95)
    r.at(r.frame, "keyup C")
    r.frame = first
    r.phase("meeting", MEETING_FRAMES)
    # Away from it at a run, south-east across the cellar, and on at a walk
    # into the cellar's south-east corner, where the walls stop the player
    # however the way there went: out of its touch the sanity comes back.
    r.look(-turn(0.785), 0, 2)
    first = r.frame
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + 60, "keyup Left Shift")
    r.hold("W", TO_CORNER)
    # From the corner north along the east wall to the middle of its
    # doorway, and east through it into the passage beyond, where the game
    # ends: the picture whitens, the credits roll and the program ends.
    r.face(0.0)
    r.hold("W", NORTH_WALK)
    r.wait(STOP_FRAMES)
    r.face(math.pi / 2)
    r.phases["recovering"] = (first, r.frame - 1)
    r.at(r.frame, "keydown W")
    r.phase("exit", EXIT_WALK, shot=False)
    r.at(r.frame, "keyup W")
    r.phase("whitening", WHITENING_FRAMES, shot=False)
    r.shoot(r.phases["exit"][0], r.frame - 1, 2)
    r.phase("credits", CREDITS_FRAMES, shot=False)
    r.shoot(r.phases["credits"][0], r.frame - 1, 10)
    r.phase("ended", ENDED_FRAMES, shot=False)
    # A game still running by now has not ended by itself (the checks say
    # so): it is quit through the pause menu, so that the run ends; first
    # through a menu that may be up still, then through one opened for it.
    _press_button(r, window, QUIT_BUTTON)
    r.wait(10)
    r.tap("Escape")
    r.wait(20)
    _press_button(r, window, QUIT_BUTTON)
    return r


def _press_button(r, window, button):
    width, height = window
    r.moveto(int(button[0] * width), int(height - button[1] * width))
    r.wait(2)
    r.click()


def pause_and_resume(r, window):
    """The pause menu, and its Resume button clicked."""
    r.phase("playing", 1)
    r.tap("Escape")
    r.phase("paused", 20)
    _press_button(r, window, RESUME_BUTTON)
    r.phase("resumed", 20)


def pause_and_quit(r, window):
    """The pause menu, and its Quit button clicked."""
    r.tap("Escape")
    r.phase("paused", 20)
    _press_button(r, window, QUIT_BUTTON)
    r.phase("quitting", 15, shot=False)
    return r


# ---- reading what the probe wrote ------------------------------------------------------------


def read_states(path):
    states = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line:
                s = json.loads(line)
                states[s["frame"]] = s
    return states


LIT_LEVEL = 40  # a channel above this counts the pixel as lit
WHITE_LEVEL = 200  # all three channels above this: the HUD's white letters


def _box(image, box):
    """The part of `image` in `box`, (left, top, right, bottom) as fractions."""
    width, height = image.size
    return image.crop((int(box[0] * width), int(box[1] * height), int(box[2] * width), int(box[3] * height)))


class Picture:
    """A picture the probe took, read with Pillow, and its figures."""

    def __init__(self, path):
        self.path = path
        with Image.open(path) as image:
            self.image = image.convert("RGB")
        self.width, self.height = self.image.size
        red, green, blue = self.image.split()
        lit = ImageChops.lighter(ImageChops.lighter(_above(red, LIT_LEVEL), _above(green, LIT_LEVEL)),
                                 _above(blue, LIT_LEVEL))
        self.figures = {"lit": ImageStat.Stat(lit).mean[0] / 255.0, "mean": ImageStat.Stat(green).mean[0]}

    def difference(self, other, box=(0.0, 0.0, 1.0, 1.0), channel=1):
        """Mean absolute difference of one channel (0 red, 1 green, 2 blue)
        over `box`, 0..255."""
        a, b = _box(self.image, box), _box(other.image, box)
        return ImageStat.Stat(ImageChops.difference(a, b)).mean[channel]

    def changed(self, other, box, level=12):
        """The fraction of the pixels of `box` whose brightness (luma)
        differs by more than `level` from `other`'s."""
        a, b = _box(self.image.convert("L"), box), _box(other.image.convert("L"), box)
        return ImageStat.Stat(_above(ImageChops.difference(a, b), level)).mean[0] / 255.0

    def white(self, box):
        """The near-white pixels of `box`, as indices into it."""
        red, green, blue = _box(self.image, box).split()
        mask = ImageChops.darker(ImageChops.darker(_above(red, WHITE_LEVEL), _above(green, WHITE_LEVEL)),
                                 _above(blue, WHITE_LEVEL))
        return {i for i, v in enumerate(mask.getdata()) if v}

    def green_rows(self):
        data = self.image.getchannel(1).tobytes()
        return [data[y * self.width:(y + 1) * self.width] for y in range(self.height)]

    def blocks(self, size=8):
        """The green channel averaged over size x size blocks: small shifts
        (the picture's wobble) blur away, the scale of the scene stays."""
        small = self.image.getchannel(1).reduce(size)
        data = list(small.getdata())
        return [data[y * small.width:(y + 1) * small.width] for y in range(small.height)]


def _above(channel, level):
    return channel.point(lambda v: 255 if v > level else 0)


# Rows that the HUD's texts cover (the level's title at the top, the
# tutorial's prompts near the bottom), as fractions of the height: their
# letters stand upright whatever the camera does.
HUD_ROWS = ((0.0, 0.13), (0.72, 0.80))
# The HUD's count of spare batteries, top right, and the pause menu's
# panel, as (left, top, right, bottom) fractions of the picture.
HUD_COUNT = (0.76, 0.03, 0.84, 0.10)
PAUSE_PANEL = (0.34, 0.43, 0.66, 0.82)
# The bottom right corner, where the flashlight in hand is drawn.
HAND_BOX = (0.8, 0.74, 1.0, 1.0)
# The level's title, top left.
TITLE_BOX = (0.02, 0.03, 0.45, 0.11)
# The farthest apart the creature's middle and the player's feet can be
# while their boxes touch (0.9 and 0.6 by 1.0 across: the sum of their half
# diagonals is 1.22), with a frame of the creature's way: a figure this side
# of it is a touch, wherever it comes from.
TOUCH_REACH = 1.5
# The least mean change of the picture's red (0 to 255) over a fade of the
# woken corner lamps.
PULSE_RED = 3.0
# The least sanity (of either kind) won back on the way from the creature to
# the exit: about one a second comes back, for some six seconds.
SANITY_REGAINED = 2.0
# Frames of sound after a press of E in which the switch's click is heard.
CLICK_FRAMES = 6
# The credits: their number of lines, and the seconds from their first
# frame to the end of the program (the last line comes up after 3.2 s and
# stays 4 s).
CREDITS_LINES = 5
CREDITS_SECONDS = (6.0, 10.0)


def edge_figures(picture, scale=1.0):
    """(tilt in degrees, straightness) of the edges in a picture. Every
    pixel with a clear brightness gradient votes with its direction, taken
    modulo 90 degrees: a level camera sees the room's upright and level
    edges at 0 and 90, so the circular mean is the picture's tilt, and its
    length (0..1) says how straight the edges are. Only the central `scale`
    of the picture is read, and not the HUD's rows."""
    width, height = picture.width, picture.height
    green = picture.green_rows()
    cx, cy = width / 2.0, height / 2.0
    sx = sy = 0.0
    votes = 0
    for y in range(1, height - 1, 2):
        if any(a * height <= y < b * height for a, b in HUD_ROWS) or abs(y - cy) > scale * cy:
            continue
        up, row, down = green[y - 1], green[y], green[y + 1]
        x0 = max(1, int(cx - scale * cx))
        x1 = min(width - 1, int(cx + scale * cx))
        for x in range(x0, x1, 2):
            gx = row[x + 1] - row[x - 1]
            gy = down[x] - up[x]
            if gx * gx + gy * gy < 100:
                continue
            a = 4.0 * math.atan2(gy, gx)
            sx += math.cos(a)
            sy += math.sin(a)
            votes += 1
    if not votes:
        return 0.0, 0.0
    # With rows running downwards, a scene turned clockwise (as a camera
    # rolled to the left sees it) has a positive tilt.
    return math.degrees(math.atan2(sy, sx)) / 4.0, math.hypot(sx, sy) / votes


def best_scale(before, after, scales):
    """The factor about the picture's middle by which the scene of `before`
    shrank (or grew) to look as it does in `after`: the candidate whose
    scaled copy of `before` differs least from `after`. Answers (factor,
    its mean difference, the difference at 1)."""
    a, b = before.blocks(), after.blocks()
    h, w = len(a), len(a[0])
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0

    def difference(k):
        total = 0.0
        count = 0
        for y in range(h):
            sy = cy + (y - cy) / k
            if not 0 <= sy < h - 1:
                continue
            iy = int(sy)
            fy = sy - iy
            for x in range(w):
                sx = cx + (x - cx) / k
                if not 0 <= sx < w - 1:
                    continue
                ix = int(sx)
                fx = sx - ix
                top = a[iy][ix] * (1 - fx) + a[iy][ix + 1] * fx
                bottom = a[iy + 1][ix] * (1 - fx) + a[iy + 1][ix + 1] * fx
                total += abs(b[y][x] - (top * (1 - fy) + bottom * fy))
                count += 1
        return total / max(count, 1)

    found = min(scales, key=difference)
    return found, difference(found), difference(1.0)


class Sound:
    """The probe's recording, as mono samples in -1..1."""

    def __init__(self, path):
        with wave.open(path, "rb") as w:
            if w.getsampwidth() != 2 or w.getframerate() != RATE:
                raise ValueError("%s: 16-bit sound at %d Hz expected" % (path, RATE))
            channels = w.getnchannels()
            data = array.array("h", w.readframes(w.getnframes()))
        if not data:
            # The probe writes the sizes into the header as the program
            # ends: a run cut short (a time-out) leaves them at 0, its
            # samples following the 44 bytes of the header all the same.
            with open(path, "rb") as f:
                raw = f.read()[WAV_HEADER_BYTES:]
            data = array.array("h", raw[:len(raw) - len(raw) % (2 * channels)])
        if sys.byteorder == "big":
            data.byteswap()
        scale = 1.0 / (32768.0 * channels)
        self.mono = [sum(data[i:i + channels]) * scale for i in range(0, len(data), channels)] if channels > 1 else \
            [v / 32768.0 for v in data]

    def span(self, states, first, last):
        a = states[first]["sound"][0]
        b = states[last]["sound"][0] + states[last]["sound"][1]
        return self.mono[a:b]


def rms(samples):
    if not samples:
        return 0.0
    return (sum(v * v for v in samples) / len(samples)) ** 0.5


def high_band_rms(samples):
    """RMS of the first difference: weighs high sounds (whispers, clicks) far
    above the low rumble of steps, doors and the ambience."""
    return rms([b - a for a, b in zip(samples, samples[1:])])


def top_band_rms(samples):
    """RMS of the second difference: only hiss is left of the sound (a
    whisper), where the first difference still hears the breath of a sprint
    and the knock of a door."""
    return rms([c - 2 * b + a for a, b, c in zip(samples, samples[1:], samples[2:])])


def low_band_rms(samples, cutoff=400.0):
    """RMS after a one-pole low-pass at `cutoff` Hz."""
    k = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    y = 0.0
    out = []
    for v in samples:
        y += k * (v - y)
        out.append(y)
    return rms(out)


def onsets(samples, window=882):
    """How many times the 20 ms loudness of the first difference (the sharp
    part of a sound) jumps above 2.5 times its median over the span: the
    steps of a walk, a door's knock. The ambience's slow swell stays below."""
    diff = [b - a for a, b in zip(samples, samples[1:])]
    env = [rms(diff[i:i + window]) for i in range(0, len(diff) - window + 1, window)]
    if not env:
        return 0
    level = 2.5 * sorted(env)[len(env) // 2]
    count = 0
    above = False
    for e in env:
        if e > level and not above:
            count += 1
        above = e > level
    return count


# ---- running the program ---------------------------------------------------------------------


def lay_out(root, binary, game_scripts, python_zip):
    os.makedirs(os.path.join(root, "bin"))
    shutil.copy2(binary, os.path.join(root, "bin", "Kivra"))
    shutil.copytree(game_scripts, os.path.join(root, "scripts"), ignore=shutil.ignore_patterns("__pycache__"))
    os.symlink(os.path.abspath(python_zip), os.path.join(root, "python.zip"))
    assets = os.path.join(os.path.dirname(os.path.abspath(game_scripts)), "assets")
    os.symlink(assets, os.path.join(root, "assets"))


def run(root, route):
    probe = os.path.join(root, "probe")
    script = os.path.join(root, "input.txt")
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


# ---- what a run left behind --------------------------------------------------------------------


class Missing(Exception):
    """A figure cannot be taken: a picture, a state or an event of the run
    is not there. The check that needs it fails with this reason."""


class Run:
    """The probe's output of one run, read by phase: states, pictures and
    sound, and the moments the checks look for (the creature's hunt, its
    touch, the sanity below 80). Figures are kept for the report."""

    def __init__(self, route, code, probe):
        self.route = route
        self.code = code
        path = os.path.join(probe, "state.jsonl")
        self.states = read_states(path) if os.path.exists(path) else {}
        sound = os.path.join(probe, "sound.wav")
        self.sound = Sound(sound) if self.states and os.path.exists(sound) else None
        self.figures = {}  # phase (or found span) -> its picture and sound figures
        self._pictures = {}

    def first(self, phase):
        return self.route.phases[phase][0]

    def last(self, phase):
        return self.route.phases[phase][1]

    def state(self, frame):
        return self.states.get(frame) or {}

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

    def band(self, first, last):
        """The sound's top-band RMS over the frames `first` to `last`."""
        if self.sound is None:
            raise Missing("no sound")
        return top_band_rms(self.sound.span(self.states, first, last))

    def note(self, phase, **figures):
        self.figures.setdefault(phase, {}).update(figures)

    def heard(self, name, frames=None):
        """The sound figures of a phase, or of the frames (first, last) found
        in the run, kept under `name` for the report."""
        if self.sound is None:
            raise Missing("no sound")
        first, last = frames or self.route.phases[name]
        samples = self.sound.span(self.states, first, last)
        fig = self.figures.setdefault(name, {})
        if "rms" not in fig:
            fig.update({"frames": (first, last), "rms": rms(samples), "high": high_band_rms(samples),
                        "top": top_band_rms(samples), "low": low_band_rms(samples), "onsets": onsets(samples)})
        return fig

    # The moments of the meeting, found in the run.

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

    def below80(self):
        frames = range(self.touch(), self.last("meeting") + 1)
        found = self.first_frame(frames, lambda s: ((s.get("player") or {}).get("audioSanity") or 100.0) < 80.0)
        if found is None:
            raise Missing("the sanity stays above 80 (%s at the end)" %
                          self.player(self.last("meeting")).get("audioSanity"))
        return found


# ---- the checks --------------------------------------------------------------------------------
#
# Each check is a row: the phase it looks at, what a player would meet
# there, the figure taken from the run, its bound, and the phase the figure
# is compared against (the moment the thing looked for is absent). A figure
# is a function of the run that answers (value, detail); it raises Missing
# when the run lacks what it reads.


class Bound:
    def __init__(self, text, holds):
        self.text = text
        self.holds = holds

    def __str__(self):
        return self.text


def above(limit):
    return Bound("> %g" % limit, lambda v: v > limit)


def below(limit):
    return Bound("< %g" % limit, lambda v: v < limit)


def between(low, high):
    return Bound("in %g..%g" % (low, high), lambda v: low < v < high)


def equals(value):
    return Bound("= %r" % (value,), lambda v: v == value)


def all_true():
    return Bound("all hold", lambda v: all(v))


class Row:
    def __init__(self, phase, what, figure, bound, against=None, needs=(), when=None):
        self.phase = phase
        self.what = what
        self.figure = figure
        self.bound = bound
        self.against = against
        # Phases of the route that the row reads besides its own: without
        # them (a shorter route) the row does not apply; nor does it when
        # `when`, given the route, says no.
        self.needs = (phase, ) + ((against, ) if against else ()) + tuple(needs)
        self.when = when

    def applies(self, route):
        return all(p in route.phases for p in self.needs) and (self.when is None or self.when(route))


def logo_skipped_route(route):
    """Whether the route ends the logo with a key (or waits for it)."""
    return route.phases["logo"][1] < LOGO_SKIP_FRAME


def _moved(run, first, last):
    """How far the player's feet went over the floor between two frames."""
    a, b = run.player(first).get("position"), run.player(last).get("position")
    if not (a and b):
        raise Missing("no position at frame %d or %d" % (first, last))
    return math.hypot(b[0] - a[0], b[2] - a[2])


def _speed(run, first, last):
    return _moved(run, first, last) / (last - first) * 60.0


def _aside(state):
    """How far the eyes stand left of the feet, across the facing."""
    eyes, feet, facing = state.get("eyes"), state.get("position"), state.get("facing")
    if not (eyes and feet and facing):
        return 0.0
    norm = math.hypot(facing[0], facing[2]) or 1.0
    return ((eyes[0] - feet[0]) * -facing[2] + (eyes[2] - feet[2]) * facing[0]) / norm


def _tilt(run, phase, scale=1.0):
    picture = run.picture(phase)
    tilt, straight = edge_figures(picture, scale)
    run.note(phase, tilt=tilt, straight=straight)
    return tilt, straight


# The figures, one function per row, in the order of the route.


def logo_level(run):
    level = run.state(run.first("logo")).get("level")
    return level, level


def logo_picture(run):
    lit = run.picture("logo").figures["lit"]
    return lit, "lit %.4f" % lit


def logo_skipped(run):
    beta = run.first_frame(range(1, run.first("stand") + 1), lambda s: s.get("level") == "Beta")
    before = run.state(run.last("logo")).get("level")
    if before != "Logo" or beta is None:
        return 99, "%s before the key at frame %d, Beta from frame %s" % (before, LOGO_SKIP_FRAME, beta)
    return beta - LOGO_SKIP_FRAME, "Beta from frame %d, the key at %d" % (beta, LOGO_SKIP_FRAME)


def logo_waited(run):
    level = run.state(run.first("stand")).get("level")
    return level, level


def walk_distance(run):
    moved = _moved(run, run.first("walk"), run.last("walk"))
    return moved, "moved %.2f" % moved


def footsteps(run):
    quiet, steps = run.heard("stand"), run.heard("walk")
    return (steps["onsets"] >= 3, quiet["onsets"] <= 1), \
        "walk: %d onsets, low RMS %.5f; standing: %d onsets, low RMS %.5f" % (
            steps["onsets"], steps["low"], quiet["onsets"], quiet["low"])


def flashlight_taken(run):
    aimed = run.player(run.first("aimed"))
    return run.player(run.last("taken")).get("hasFlashlight"), \
        "aimed at %s from %s" % (aimed.get("interactor"), aimed.get("position"))


def flashlight_switched(run):
    states = [run.player(run.last(p)).get("flashlightOn") for p in ("taken", "dark", "lit")]
    return tuple(states), "on / off / on: %s" % (states, )


def flashlight_lights(run):
    dark, lit = run.picture("dark").figures["lit"], run.picture("lit").figures["lit"]
    return lit - dark, "%.4f -> %.4f" % (dark, lit)


def _footprint(before, after, box):
    """The pixels of `box` that stay the same (within a trace of luma)
    from `before` to `after`, as a set of (x, y) in the box."""
    a, b = _box(before.image.convert("L"), box), _box(after.image.convert("L"), box)
    mask = ImageChops.difference(a, b).point(lambda v: 255 if v <= 3 else 0)
    width = mask.width
    return {(i % width, i // width) for i, v in enumerate(mask.getdata()) if v}, mask.size


def _top_edge(stays, x, height, run=10):
    """The first row of column x below which `run` rows stay."""
    for y in range(height - run + 1):
        if all((x, y + k) in stays for k in range(run)):
            return y
    return height


def flashlight_in_hand(run):
    # The scene moves across the picture as the player turns; what stays is
    # the flashlight in hand, a cylinder slanting up from the corner: its top
    # edge falls from the middle of the box to the right edge (a box's would
    # run level), and its end fills the corner.
    stays, (width, height) = _footprint(run.picture("lit"), run.picture("inhand"), HAND_BOX)
    middle = statistics.median(_top_edge(stays, x, height) for x in range(int(0.4 * width), int(0.6 * width)))
    right = statistics.median(_top_edge(stays, x, height) for x in range(int(0.9 * width), width))
    corner = [(x, y) for x in range(int(0.8 * width), width) for y in range(int(0.7 * height), height)]
    filled = sum(p in stays for p in corner) / float(len(corner))
    fall = (right - middle) / float(height)
    return (filled > 0.8, fall > 0.15), \
        "%.2f of the corner stays; the top edge falls by %.2f of the box's height from its middle to the right" % (
            filled, fall)


def battery_taken(run):
    battery = run.player(run.last("battery"))
    return battery.get("batteries"), "from %s" % battery.get("position")


def battery_loaded(run):
    before, after = run.player(run.last("battery")), run.player(run.last("loading"))
    # The light burns its battery down meanwhile; loading the spare fills it.
    return (after.get("batteries") == 0, (after.get("batteryLeft") or 0) > (before.get("batteryLeft") or 0)), \
        "batteries %s, charge %s s before R, %s s after" % (after.get("batteries"), before.get("batteryLeft"),
                                                           after.get("batteryLeft"))


def sprint_speed(run):
    walking = _speed(run, run.first("walk") + 30, run.last("walk"))
    running = _speed(run, run.first("sprint") + 10, run.last("sprint"))
    return running / max(walking, 1e-6), "%.2f units a second at a run, %.2f walking" % (running, walking)


def _store_door(run, phase):
    return run.door(run.last(phase), "storeDoor").get("angle")


def door_opened(run):
    # The door swings away from the player, whichever way that is: its
    # distance from the closed angle counts.
    before, after = _store_door(run, "atdoor"), _store_door(run, "dooropen")
    swing = abs(after) if before == 0 and after is not None else 0.0
    return swing, "angle %s before E, %s a second after" % (before, after)


def door_heard(run):
    quiet, swing = run.heard("atdoor"), run.heard("dooropen")
    return swing["high"] / max(quiet["high"], 1e-9), \
        "high-band RMS %.5f opening, %.5f before" % (swing["high"], quiet["high"])


def crouch_eyes(run):
    run.picture("crouched")
    crouched, standing = run.player(run.last("crouched")), run.player(run.last("standing"))
    low, high = crouched.get("eyes", [0, 0, 0])[1], standing.get("eyes", [0, 0, 0])[1]
    return (crouched.get("crouched") is True, standing.get("crouched") is False, high - low > 0.2), \
        "eyes at %.2f crouched, %.2f standing" % (low, high)


def door_shut(run):
    # E on the open door shut it while the player crouched.
    shut = _store_door(run, "standing")
    return (abs(shut) if shut is not None else 9.0), "angle %s after the second E" % shut


def door_reopened(run):
    again = _store_door(run, "dooragain")
    return abs(again or 0), "angle %s after the third E" % again


def corridor_battery(run):
    near, taken = run.player(run.last("nearbattery")), run.player(run.last("corridorbattery"))
    return taken.get("batteries", 0) - near.get("batteries", 0), \
        "batteries %s before E, %s after, from %s" % (near.get("batteries"), taken.get("batteries"),
                                                     near.get("position"))


def hud_count(run):
    # The count shows when it changes: "x 1" with the first spare, "x 0"
    # once it is loaded, "x 1" again with the corridor's; at the start the
    # HUD is hidden. Its letters are the white pixels of their corner.
    hidden, one, zero, again = [run.picture(p).white(HUD_COUNT)
                                for p in ("stand", "battery", "loading", "corridorbattery")]
    return (len(hidden) < 20, len(one ^ zero) > 40, len(one ^ again) < 0.2 * len(one ^ zero)), \
        "white pixels: %d hidden, %d at x 1, %d at x 0, %d at x 1 again; %d differ between x 1 and x 0, " \
        "%d between the two x 1" % (len(hidden), len(one), len(zero), len(again), len(one ^ zero),
                                    len(one ^ again))


def door_slid(run):
    shut, slid = run.door(run.first("sensor"), "cellarDoor"), run.door(run.last("sensor"), "cellarDoor")
    closed = shut.get("offset") == 0 and shut.get("open") is False and slid.get("open") is True
    return (slid.get("offset") or 0) if closed else 0.0, \
        "offset %s (open %s) in the corridor, %s (open %s) at the door" % (
            shut.get("offset"), shut.get("open"), slid.get("offset"), slid.get("open"))


def cellar_reached(run):
    outside = run.player(run.first("sensor")).get("position") or [0, 0, 0]
    inside = run.player(run.last("cellar")).get("position") or [0, 0, 0]
    # The cellar begins at the inner face of its west wall, x 22.
    return (outside[0] < 21.0, inside[0] > 22.0), "x %.2f in the corridor, %.2f after the door" % (outside[0],
                                                                                                 inside[0])


def lamp_switched(run):
    dark, on, off = [run.picture(p).figures["mean"] for p in ("switchdark", "switchon", "switchoff")]
    # The lamp brightens the picture by about 7; the dark pictures differ
    # by a tenth.
    return (on - dark > 3.0, on - off > 3.0), "mean green %.1f before, %.1f on, %.1f off" % (dark, on, off)


def lamps_wake(run):
    # The probe's lamps: the corner lamps stay dark until the third
    # switching on, then shine in a colour that fades over the span.
    corners = ("cellarLamp0", "cellarLamp1")
    asleep = [run.lamp(run.last("asleep2"), name) for name in corners]
    woken = [run.lamp(run.last("awake"), name) for name in corners]
    later = [run.lamp(run.last("awake2"), name) for name in corners]
    faded = [abs(a["colour"][0] - b["colour"][0]) if a.get("colour") and b.get("colour") else 0.0
             for a, b in zip(woken, later)]
    return (all(a.get("visible") is False for a in asleep), all(w.get("visible") is True for w in woken),
            all(f > 0.1 for f in faded)), "shining %s before, %s after; red %s -> %s" % (
                [a.get("visible") for a in asleep], [w.get("visible") for w in woken],
                [w.get("colour", [None])[0] for w in woken], [w.get("colour", [None])[0] for w in later])


def lamps_pulse(run):
    # The red of the picture over the span of a fade, with the switch's lamp
    # on both times: still before the third switching on, fading after it.
    still = run.picture("asleep").difference(run.picture("asleep2"), channel=0)
    fading = run.picture("awake").difference(run.picture("awake2"), channel=0)
    run.note("awake", red=fading)
    run.note("asleep", red=still)
    # Both as a change of its own (a woken pulse changes the red by about
    # 7) and against the span before, which whatever else moves in the
    # picture (a creature, the flashlight's flicker) changes too.
    return (fading > PULSE_RED, fading > 2.0 * still), \
        "red changes by %.2f over a fade, %.2f before they wake" % (fading, still)


def lean_rolls(run):
    rolls = [run.player(run.last(p)).get("roll") or 0.0 for p in ("calm", "leanleft", "leanright")]
    steps = [_aside(run.player(run.last(p))) for p in ("calm", "leanleft", "leanright")]
    return (abs(rolls[0]) < 0.01, 0.45 < rolls[1] < 0.6, -0.6 < rolls[2] < -0.45, abs(steps[0]) < 0.1,
            steps[1] > 0.5, steps[2] < -0.5), \
        "roll %.3f / %.3f / %.3f rad, eyes %.2f / %.2f / %.2f to the left (upright / Q / C)" % (tuple(rolls) +
                                                                                                 tuple(steps))


def lean_tilts(run):
    tilts = [_tilt(run, p)[0] for p in ("calm", "leanleft", "leanright")]
    return (abs(tilts[0]) < 5, 15 < tilts[1] < 45, -45 < tilts[2] < -15), \
        "edges at %.1f / %.1f / %.1f degrees (upright / Q / C)" % tuple(tilts)


def creature_wanders(run):
    start, later = run.creature(run.first("stand")), run.creature(run.first("cellar"))
    wandered = math.dist(start["position"], later["position"]) if start and later else 0.0
    prowling = start.get("behavior") == "CreatureProwl" and later.get("behavior") == "CreatureProwl"
    return (wandered if prowling else 0.0), "%.2f units from %s, %s" % (wandered, start.get("position"),
                                                                        later.get("behavior"))


def creature_hunts(run):
    hunt = run.hunt()
    return hunt, "from frame %d, at %s" % (hunt, run.creature(hunt).get("position"))


def creature_heard(run):
    hunt = run.hunt()
    before = run.heard("before hunt", (hunt - 45, hunt - 1))
    calls = run.heard("hunt", (hunt, hunt + 89))
    return calls["top"] / max(before["top"], 1e-9), "top-band RMS %.5f, %.5f before" % (calls["top"], before["top"])


def creature_touches(run):
    touch = run.touch()
    them, feet = run.creature(touch).get("position"), run.player(touch).get("position")
    if not (them and feet):
        raise Missing("no positions at frame %d" % touch)
    apart = math.dist(them, feet)
    return apart, "frame %d, %.2f units apart" % (touch, apart)


def sanity_falls(run):
    calm, end = run.player(run.last("calm")), run.player(run.last("meeting"))
    below = run.below80()
    return (calm.get("audioSanity") == 100, end.get("blobColliding") is True), \
        "%s at full sanity, %s at the end, below 80 from frame %d" % (calm.get("audioSanity"),
                                                                      end.get("audioSanity"), below)


def whisper(run):
    touch, below, last = run.touch(), run.below80(), run.last("meeting")
    quiet = run.heard("touch above 80", (max(touch, below - 120), below - 1))
    loud = run.heard("whisper", (below + 5, min(below + 64, last)))
    return loud["high"] / max(quiet["high"], 1e-9), "high-band RMS %.5f, %.5f above 80" % (loud["high"],
                                                                                           quiet["high"])


def _fovs(run):
    fov0 = run.player(run.last("calm")).get("fov") or 0.0
    fov1 = run.player(run.last("meeting")).get("fov") or 0.0
    if not (fov0 > 0 and fov1 > 0):
        raise Missing("no field of view")
    return fov0, fov1


def view_widens(run):
    # The probe's field of view, and the picture's scene shrunk by the ratio
    # of the two views' tangents.
    fov0, fov1 = _fovs(run)
    expected = math.tan(fov0 / 2) / math.tan(fov1 / 2)
    found, diff_found, diff_one = best_scale(run.picture("calm"), run.picture("meeting"),
                                             [0.5 + 0.02 * i for i in range(31)])
    run.note("meeting", scale=found)
    return (fov1 > fov0 + 0.1, abs(found - expected) < 0.06, diff_found < 0.75 * diff_one), \
        "field of view %.3f -> %.3f rad; the scene shrinks by %.2f in the picture (%.2f expected), " \
        "difference %.1f against %.1f unscaled" % (fov0, fov1, found, expected, diff_found, diff_one)


def picture_wobbles(run):
    # The edges that stood straight at full sanity bend. Widening the view
    # keeps lines straight, so the same part of the scene is compared: the
    # wide picture's middle.
    fov0, fov1 = _fovs(run)
    expected = math.tan(fov0 / 2) / math.tan(fov1 / 2)
    narrow, still = _tilt(run, "calm")[1], _tilt(run, "calm2")[1]
    wide = _tilt(run, "meeting", expected)[1]
    sanity = run.player(run.last("meeting")).get("sanity")
    # Straightness falls by about 0.2; a moment apart at full sanity it
    # stays within a thousandth.
    return ((sanity or 100.0) < 90.0, abs(still - narrow) < 0.05, wide < narrow - 0.1), \
        "edge straightness %.3f at full sanity (%.3f a moment later), %.3f at sanity %s" % (narrow, still, wide,
                                                                                            sanity)


def sanity_recovers(run):
    # From the first frame out of its touch all the way to the exit: both
    # sanities come back (about one a second each), and it does not touch
    # the player again.
    first, last = run.route.phases["recovering"]
    free = run.first_frame(range(first, last + 1), lambda s: (s.get("player") or {}).get("blobColliding") is False)
    if free is None:
        raise Missing("the creature holds on until frame %d" % last)
    again = run.first_frame(range(free, last + 1), lambda s: (s.get("player") or {}).get("blobColliding") is True)
    a, b = run.player(free), run.player(last)
    gained = (b.get("audioSanity") or 0) - (a.get("audioSanity") or 0)
    gained_scripted = (b.get("sanity") or 0) - (a.get("sanity") or 0)
    return (again is None, gained > SANITY_REGAINED, gained_scripted > SANITY_REGAINED), \
        "%.2f -> %.2f (scripted %.2f -> %.2f) from frame %d to %d, away from it%s" % (
            a.get("audioSanity") or 0, b.get("audioSanity") or 0, a.get("sanity") or 0, b.get("sanity") or 0,
            free, last, "" if again is None else "; it touches again at frame %d" % again)


def paused(run):
    loop = run.state(run.last("paused")).get("loop")
    run.picture("paused")
    return loop is not None and loop != 3, "loop state %s" % loop


def menu_shown(run):
    # The panel covers the middle third; the game stands still around it.
    playing, menu = run.picture("playing"), run.picture("paused")
    inside = playing.changed(menu, PAUSE_PANEL)
    around = playing.difference(menu, (0.0, 0.0, 1.0, PAUSE_PANEL[1]))
    return (inside > 0.5, around < 3.0), "%.2f of the panel's part changes, the rest by %.1f" % (inside, around)


def resumed(run):
    # The game runs on behind the menu's part, which changes again as much
    # as it did when the menu came.
    playing, menu, back = run.picture("playing"), run.picture("paused"), run.picture("resumed")
    shown, gone = playing.changed(menu, PAUSE_PANEL), menu.changed(back, PAUSE_PANEL)
    loop = run.state(run.last("resumed")).get("loop")
    return (loop == 3, gone > 0.5 * shown), \
        "loop state %s; %.2f of the panel's part changes as the menu goes, %.2f as it came" % (loop, gone, shown)


def _title_names(run, phase, before, room):
    # The probe's title, and its white letters in the picture: they change
    # from the room before's.
    words = run.state(run.last(phase)).get("title")
    now, then = run.picture(phase).white(TITLE_BOX), run.picture(before).white(TITLE_BOX)
    return (words == "Beta - the " + room, len(now) > 100, len(now ^ then) > 0.5 * len(now)), \
        "title %r; %d white pixels in its box, %d of them differ from %s's" % (words, len(now), len(now ^ then),
                                                                             before)


def title_corridor(run):
    return _title_names(run, "corridorbattery", "stand", "corridor")


def title_cellar(run):
    return _title_names(run, "switchdark", "corridorbattery", "cellar")


def switch_clicks(run):
    # The top band (only a click's or a hiss's edge is left there) of the
    # frames after each press of E on the switch, against the quiet before
    # the first.
    quiet = run.band(run.first("switchdark"), run.last("switchdark"))
    clicks = [run.band(press, press + CLICK_FRAMES - 1) for press in run.route.presses["switch"]]
    rises = [c / max(quiet, 1e-9) for c in clicks]
    return min(rises), "top-band RMS %s at the presses, %.5f before" % (" ".join("%.5f" % c for c in clicks), quiet)


def walked_out(run):
    won = run.won()
    before = run.player(run.last("recovering"))
    x = (run.player(won).get("position") or [0])[0]
    return (before.get("won") is False, x > 39.0), \
        "won from frame %d at x %.2f (the cellar's east wall is x 38 to 40), not yet at %s" % (
            won, x, before.get("position"))


def _channel_means(picture):
    return ImageStat.Stat(picture.image).mean


def whitens(run):
    # Every frame of Beta after the win dissolves further, until the last is
    # white; the pictures are at least as bright as their dissolve into white
    # makes them.
    won = run.won()
    later = [f for f in range(won, max(run.states) + 1) if run.state(f).get("level") == "Beta"]
    dissolves = [run.state(f).get("dissolve") or 0.0 for f in later]
    rising = all(b >= a for a, b in zip(dissolves, dissolves[1:]))
    shots = run.shots_between(won, later[-1])
    if len(shots) < 2:
        raise Missing("%d pictures of Beta after the win" % len(shots))
    darkest = [min(_channel_means(run.shot(f))) for f in shots]
    follows = all(m >= 255.0 * (run.state(f).get("dissolve") or 0.0) - 12.0 for f, m in zip(shots, darkest))
    run.note("whitening", mean=darkest[-1])
    return (rising, dissolves[-1] >= 0.999, follows, darkest[0] < 100.0, darkest[-1] > 180.0), \
        "dissolve %.3f at the win, %.3f in frame %d, the last of Beta; darkest channel's mean %.1f in frame %d, " \
        "%.1f in frame %d" % (dissolves[0], dissolves[-1], later[-1], darkest[0], shots[0], darkest[-1], shots[-1])


def _text_lines(picture):
    """The lit bands of rows of a picture, top to bottom, as (first row,
    last row): the lines of a text on black."""
    rows = picture.green_rows()
    lines = []
    for y, row in enumerate(rows):
        if max(row) > LIT_LEVEL:
            if lines and y - lines[-1][1] <= 2:
                lines[-1] = (lines[-1][0], y)
            else:
                lines.append((y, y))
    return lines


def credits_roll(run):
    # The title comes first, alone, then the lines one by one below it, to
    # five; on black: nothing is lit above the title.
    start = run.credits()
    shots = [f for f in run.shots_between(start, max(run.states)) if run.state(f).get("level") == "Credits"]
    if not shots:
        raise Missing("no picture of the credits")
    counts = [len(_text_lines(run.shot(f))) for f in shots]
    first_lines = _text_lines(run.shot(shots[0]))
    last_lines = _text_lines(run.shot(shots[counts.index(max(counts))]))
    above = last_lines[0][0] if last_lines else 0
    return (counts[0] == 1, max(counts) == CREDITS_LINES, all(b >= a for a, b in zip(counts, counts[1:])),
            above > 0.1 * run.shot(shots[0]).height, len(first_lines) == 1 and first_lines[0] == last_lines[0]), \
        "lines seen from frame %d on: %s; the title's rows %s" % (start, counts, first_lines)


def ended(run):
    last = max(run.states)
    start = run.credits()
    level = run.state(last).get("level")
    seconds = (last - start) / 60.0
    return (run.code == 0, level == "Credits", CREDITS_SECONDS[0] < seconds < CREDITS_SECONDS[1]), \
        "code %r; the last frame, %d, in %s, %.1f s after the credits began" % (run.code, last, level, seconds)


def quit_frame(run):
    last = max(run.states) if run.states else 0
    click = run.first("quitting") - 3
    return last - click, "last frame %d, click at %d" % (last, click)


CHECKS = [
    Row("logo", "the logo comes first", logo_level, equals("Logo")),
    Row("logo", "the logo shows its emblem on black", logo_picture, between(0.002, 0.5)),
    Row("stand", "a key ends the logo at once", logo_skipped, between(-1, 4), "logo", when=logo_skipped_route),
    Row("stand", "Beta follows the logo without input", logo_waited, equals("Beta"), "logo",
        when=lambda route: not logo_skipped_route(route)),
    Row("walk", "W walks the player forward", walk_distance, above(4.0)),
    Row("walk", "footsteps are heard while walking", footsteps, all_true(), "stand"),
    Row("taken", "the flashlight is picked up", flashlight_taken, equals(True), "aimed"),
    Row("dark", "F switches the flashlight off and on", flashlight_switched, equals((True, False, True)), "lit",
        needs=("taken", )),
    Row("lit", "the lit fraction rises when the flashlight comes on", flashlight_lights, above(0.03), "dark"),
    Row("inhand", "the flashlight in hand is drawn as a flashlight", flashlight_in_hand, all_true(), "lit"),
    Row("battery", "the battery is picked up", battery_taken, equals(1)),
    Row("loading", "R loads the spare battery", battery_loaded, all_true(), "battery"),
    Row("sprint", "Shift sprints", sprint_speed, above(1.5), "walk"),
    Row("dooropen", "E swings the store door open", door_opened, above(1.2), "atdoor"),
    Row("dooropen", "the door is heard opening", door_heard, above(2.5), "atdoor"),
    Row("crouched", "Ctrl crouches and stands up again", crouch_eyes, all_true(), "standing"),
    Row("standing", "E shuts the store door", door_shut, below(0.1), "dooropen"),
    Row("dooragain", "E opens the store door again", door_reopened, above(1.2), "standing"),
    Row("corridorbattery", "the corridor's battery is picked up", corridor_battery, equals(1), "nearbattery"),
    Row("corridorbattery", "the HUD counts the spare batteries", hud_count, all_true(), "stand",
        needs=("battery", "loading")),
    Row("corridorbattery", "the title names the corridor once the player is in it", title_corridor, all_true(),
        "stand"),
    Row("sensor", "the sliding door slides open as the player comes", door_slid, above(1.5)),
    Row("cellar", "the player walks into the cellar", cellar_reached, all_true(), "sensor"),
    Row("switchdark", "the title names the cellar once the player is in it", title_cellar, all_true(),
        "corridorbattery"),
    Row("switchon", "the switch turns the cellar's lamp on and off", lamp_switched, all_true(), "switchdark",
        needs=("switchoff", )),
    Row("switchon", "the switch clicks at each press", switch_clicks, above(4.0), "switchdark",
        needs=("awake", )),
    Row("awake", "the corner lamps wake at the third switching on and their colour pulses", lamps_wake,
        all_true(), "asleep", needs=("awake2", "asleep2")),
    Row("awake", "the corner lamps' pulse is seen", lamps_pulse, all_true(), "asleep", needs=("awake2", "asleep2")),
    Row("leanleft", "Q leans left and C leans right", lean_rolls, all_true(), "calm", needs=("leanright", )),
    Row("leanleft", "the picture tilts with the lean", lean_tilts, all_true(), "calm", needs=("leanright", )),
    Row("cellar", "the creature wanders until it senses the player", creature_wanders, above(1.0), "stand"),
    Row("paused", "Escape pauses the game", paused, equals(True)),
    Row("paused", "the pause menu shows over the stopped game", menu_shown, all_true(), "playing"),
    Row("resumed", "Resume closes the menu and the game goes on", resumed, all_true(), "paused",
        needs=("playing", )),
    Row("meeting", "the creature hears or sees the player and hunts them", creature_hunts, above(0), "cellar"),
    Row("meeting", "the creature is heard as it starts the hunt", creature_heard, above(4.0)),
    Row("meeting", "the creature touches the player", creature_touches, below(TOUCH_REACH)),
    Row("meeting", "the sanity falls below 80 in the creature's touch", sanity_falls, all_true(), "calm"),
    Row("meeting", "the whisper is heard once the sanity is below 80", whisper, above(4.0)),
    Row("meeting", "the view widens as the sanity falls", view_widens, all_true(), "calm"),
    Row("meeting", "the picture wobbles as the sanity falls", picture_wobbles, all_true(), "calm",
        needs=("calm2", )),
    Row("recovering", "the sanity comes back once the creature lets go", sanity_recovers, all_true(), "meeting"),
    Row("exit", "the player walks out of the cellar through its exit", walked_out, all_true(), "recovering",
        needs=("whitening", )),
    Row("whitening", "the picture whitens once the player is out", whitens, all_true(), "exit"),
    Row("credits", "the credits roll, line by line on black", credits_roll, all_true(), "whitening"),
    Row("ended", "the game ends by itself after the credits, with code 0", ended, all_true(), "credits"),
    Row("quitting", "the menu's Quit ends the game", quit_frame, between(-1, 15)),
]


class Checks:
    def __init__(self):
        self.failed = []
        self.passed = []

    def check(self, name, condition, detail=""):
        (self.passed if condition else self.failed).append(name)
        print("%s: %s%s" % ("ok" if condition else "FAILED", name, (" (%s)" % detail) if detail else ""))


def check_run(route, code, probe, checks):
    """Every row that the route plays, in order; answers the run's figures."""
    checks.check("the program ends with code 0", code == 0, "code %r" % (code, ))
    run = Run(route, code, probe)
    if not run.states:
        checks.check("the probe wrote the game's state", False)
        return {}
    for row in CHECKS:
        if not row.applies(route):
            continue
        try:
            value, detail = row.figure(run)
            holds = row.bound.holds(value)
        except Missing as e:
            value, detail, holds = None, str(e), False
        against = " against %s" % row.against if row.against else ""
        checks.check(row.what, holds, "%s: %s, bound %s%s" % (row.phase, detail, row.bound, against))
    return run.figures


def report(figures, route):
    """One table of every phase's picture and sound figures, and of the
    spans the checks found in the run (the hunt, the whisper)."""
    rows = dict(route.phases)
    for name, f in figures.items():
        rows.setdefault(name, f.get("frames"))
    print("phase figures: frames; picture: lit fraction, mean green, edge tilt (degrees), edge straightness, "
          "scene scale, red change; sound: RMS, low-band RMS, high-band RMS, top-band RMS, onsets")
    columns = (("lit", "%.4f"), ("mean", "%.1f"), ("tilt", "%.1f"), ("straight", "%.3f"), ("scale", "%.2f"),
               ("red", "%.2f"), ("rms", "%.5f"), ("low", "%.5f"), ("high", "%.5f"), ("top", "%.5f"),
               ("onsets", "%d"))
    print("  %-15s %-11s" % ("phase", "frames") + "".join(" %-8s" % c for c, _ in columns))
    for name, (first, last) in sorted(rows.items(), key=lambda kv: kv[1][0]):
        f = figures.get(name, {})
        print("  %-15s %-11s" % (name, "%d-%d" % (first, last)) +
              "".join(" %-8s" % ((form % f[c]) if c in f else "-") for c, form in columns))


# Checks that the broken route (no aim) must fail, and the ones it must still
# pass: the run itself went as far as before.
BROKEN_MUST_FAIL = {"the flashlight is picked up", "F switches the flashlight off and on",
                    "the lit fraction rises when the flashlight comes on"}
BROKEN_MUST_PASS = {"the program ends with code 0", "the logo comes first",
                    "Beta follows the logo without input", "W walks the player forward",
                    "the menu's Quit ends the game"}


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    broken = "--broken" in argv
    short = "--short" in argv
    if len(args) != 4:
        print(__doc__)
        return 2
    binary, game_scripts, python_zip, artefacts = args
    route = build_route(broken, short)
    checks = Checks()
    root = tempfile.mkdtemp(prefix="kivra-playthrough-")
    try:
        lay_out(root, binary, game_scripts, python_zip)
        code, log, probe, seconds = run(root, route)
        print("the playthrough took %.1f s for %d frames" % (seconds, route.frame))
        figures = check_run(route, code, probe, checks)
        report(figures, route)
        if broken:
            wrongly_passed = BROKEN_MUST_FAIL & set(checks.passed)
            unexpected = BROKEN_MUST_PASS & set(checks.failed)
            ok = not wrongly_passed and not unexpected
            if wrongly_passed:
                print("The broken input script passed checks it must fail: %s" % sorted(wrongly_passed))
            if unexpected:
                print("The broken input script failed checks it must pass: %s" % sorted(unexpected))
        else:
            ok = not checks.failed
        if not ok:
            kept = os.path.join(artefacts, "broken" if broken else "playthrough")
            shutil.rmtree(kept, ignore_errors=True)
            if os.path.isdir(probe):
                shutil.copytree(probe, kept)
            else:
                os.makedirs(kept, exist_ok=True)
            shutil.copy2(os.path.join(root, "input.txt"), kept)
            print("The run's pictures, sound, state and log are kept in %s" % kept)
            print(log[-6000:])
            return 1
        print("All playthrough checks %s" % ("failed as they must" if broken else "passed"))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
