#!/usr/bin/env python3
"""Plays the game the way a person would and checks what they would meet.

The real program runs headless from a folder laid out like the game's, with
the game's own scripts, from the logo on (no level is chosen). It is driven
only by input events: an input script (KIVRA_INPUT_SCRIPT) that the platform
layer pushes into SDL's queue at given frames. The game advances a fixed
1/60 s a frame (KIVRA_FIXED_STEP), so a frame number means the same moment
every run. A read-only probe (KIVRA_PROBE) writes the game's state after
every frame, the pictures of chosen frames and the sound of the loopback
device; the checks below read those, phase by phase, each against a phase
where the thing looked for is absent.

Usage: PlaythroughTest.py KIVRA_BINARY GAME_SCRIPTS_DIR PYTHON_ZIP ARTEFACT_DIR [--broken] [--short]

With --broken it plays the route up to the flashlight with the player's aim
left out (the mouse movement is dropped), then pauses and quits: the pick-up
and the flashlight's checks must fail, and the run passes only when they do
and the others hold, which shows the checks can catch a playthrough that
goes wrong.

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
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib

TIMEOUT_SECONDS = 840
RATE = 44100


# ---- the route ------------------------------------------------------------------------------


class Route:
    """Input lines by frame and the phases they play, in order."""

    def __init__(self, broken=False):
        self.frame = 1
        self.lines = []
        self.phases = {}  # name -> (first frame, last frame), both inclusive
        self.shots = set()
        self.broken = broken

    def at(self, frame, event):
        self.lines.append("%d %s" % (frame, event))

    def wait(self, frames):
        self.frame += frames

    def tap(self, key, hold=3):
        self.at(self.frame, "keydown " + key)
        self.at(self.frame + hold, "keyup " + key)
        self.frame += hold + 1

    def hold(self, key, frames):
        self.at(self.frame, "keydown " + key)
        self.at(self.frame + frames, "keyup " + key)
        self.frame += frames + 1

    def look(self, dx, dy, steps=1):
        """Turns the view by (dx, dy) pixels of mouse movement over `steps`
        frames. The broken route leaves this out."""
        for i in range(steps):
            if not self.broken:
                self.at(self.frame, "motion %d %d" % (dx // steps, dy // steps))
            self.frame += 1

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


# Turns and walks of the route past the store door, measured in runs.
DOOR_LOOK = 30            # left from the doorway to the open door's face
CORRIDOR_WALK = 92        # frames of W from the door to its battery
CORRIDOR_BATTERY_LOOK = (12, 92)  # right and down at the battery on the floor
CORRIDOR_RUN = 20         # frames of Shift on the way to the sliding door
SENSOR_WALK = 140         # frames of W up to the sliding door, while it slides
CELLAR_WALK = (25, 32)    # through it into the cellar, before and after
CELLAR_TURN = 43          # a turn left towards the light switch
SWITCH_LOOK = (132, 6)    # and further left and down at it
PULSE_SPAN = 40           # nearly half a fade down of the corner lamps
MEETING_FRAMES = 720


def turn(radians):
    return int(round(radians * PIXELS_PER_RADIAN))


def build_route(broken=False, short=False, window=(1024, 768)):
    """The walk through Beta (see the level's route notes): from the start at
    (0, 0, -8) facing +z to the flashlight on the crate at (-1.5, 1.06, 4.0),
    then to the battery on the crate at (1.2, 1.31, 3.5), at a run to the
    hinged door in the east wall (its centre at (11, 1.2, 7)), which is shut
    and opened again, down the corridor past its battery at (15, 0.11, 6.2)
    in the dark, through the sliding door into the cellar, to its light
    switch at (22.05, 1.4, 9.3), and facing south while the creature comes;
    then away from it. The full route skips the logo with a key; the others
    wait for it. The short route walks, pauses and quits: the whole way for
    a slow (sanitizer) build."""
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
    # A step back and sideways to the battery's crate, (1.2, 0, ~2.1), then
    # a look down at it.
    r.look(0, turn(-0.367), 2)
    r.hold("S", 10)
    r.wait(30)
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
    r.at(r.frame + CELLAR_WALK[0], "motion %d 0" % -CELLAR_TURN)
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
    r.tap("E")
    r.phase("switchon", 12)
    r.tap("E")
    r.phase("switchoff", 12)
    r.tap("E")
    r.phase("asleep", 3)
    r.phase("asleep2", PULSE_SPAN)
    r.tap("E")
    r.wait(4)
    r.tap("E")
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
    # Away from it at a run, south-east across the cellar: out of its touch
    # the sanity comes back.
    r.look(-turn(0.785), 0, 2)
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + 60, "keyup Left Shift")
    r.hold("W", 60)
    r.phase("recovering", 60, shot=False)
    return pause_and_quit(r, window, resume=True)


def pause_and_quit(r, window, resume=False):
    """The pause menu, its Resume button clicked and the menu again, and its
    Quit button clicked."""
    width, height = window

    def press(button):
        r.moveto(int(button[0] * width), int(height - button[1] * width))
        r.wait(2)
        r.click()

    if resume:
        r.phase("playing", 1)
        r.tap("Escape")
        r.phase("paused", 20)
        press(RESUME_BUTTON)
        r.phase("resumed", 20)
    else:
        r.tap("Escape")
        r.phase("paused", 20)
    if resume:
        r.tap("Escape")
        r.wait(20)
    press(QUIT_BUTTON)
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


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG file" % path)
    pos = 8
    idat = []
    width = height = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                raise ValueError("%s: only 8-bit RGB pictures are read" % path)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(idat))
    stride = width * 3
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        if kind != 0:
            row = unfilter(kind, row, previous)
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def unfilter(kind, row, previous):
    """Undoes one PNG row filter (the program writes unfiltered rows; this is
    the slow path for pictures from elsewhere)."""
    out = bytearray(len(row))
    for i, v in enumerate(row):
        a = out[i - 3] if i >= 3 else 0
        b = previous[i]
        c = previous[i - 3] if i >= 3 else 0
        if kind == 1:
            p = a
        elif kind == 2:
            p = b
        elif kind == 3:
            p = (a + b) // 2
        else:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
        out[i] = (v + p) & 0xFF
    return out


LIT_LEVEL = 40  # a channel above this counts the pixel as lit
_LIT_TABLE = bytes(1 if v > LIT_LEVEL else 0 for v in range(256))


def picture_figures(path, band=None):
    """Lit fraction and mean brightness of a picture, over the rows of `band`
    (a fraction range of the height, default all), every second pixel."""
    width, height, rows = read_png(path)
    top, bottom = band or (0.0, 1.0)
    chosen = rows[int(top * height):int(bottom * height):2]
    lit = 0
    total = 0
    brightness = 0
    for row in chosen:
        r, g, b = row[0::6], row[1::6], row[2::6]
        mask = (int.from_bytes(r.translate(_LIT_TABLE), "big") | int.from_bytes(g.translate(_LIT_TABLE), "big") |
                int.from_bytes(b.translate(_LIT_TABLE), "big"))
        lit += bin(mask).count("1")
        total += len(g)
        brightness += sum(g)
    return {"lit": lit / max(total, 1), "mean": brightness / max(total, 1), "size": (width, height)}


def picture_difference(path_a, path_b):
    """Mean absolute difference of the green channel of two pictures, 0..255."""
    _, _, rows_a = read_png(path_a)
    _, _, rows_b = read_png(path_b)
    total = 0
    count = 0
    for ra, rb in zip(rows_a[::4], rows_b[::4]):
        ga, gb = ra[1::12], rb[1::12]
        total += sum(abs(x - y) for x, y in zip(ga, gb))
        count += len(ga)
    return total / max(count, 1)


def region_difference(path_a, path_b, box=(0.0, 0.0, 1.0, 1.0), channel=1):
    """Mean absolute difference of one channel (0 red, 1 green, 2 blue) of
    two pictures over `box` (left, top, right, bottom as fractions), 0..255."""
    width, height, rows_a = read_png(path_a)
    _, _, rows_b = read_png(path_b)
    x0, x1 = int(box[0] * width), int(box[2] * width)
    y0, y1 = int(box[1] * height), int(box[3] * height)
    total = 0
    count = 0
    for ra, rb in zip(rows_a[y0:y1:2], rows_b[y0:y1:2]):
        ca, cb = ra[x0 * 3 + channel:x1 * 3:6], rb[x0 * 3 + channel:x1 * 3:6]
        total += sum(abs(x - y) for x, y in zip(ca, cb))
        count += len(ca)
    return total / max(count, 1)


def changed_fraction(path_a, path_b, box, level=12):
    """The fraction of the pixels of `box` whose brightness (luma) differs
    by more than `level` between two pictures."""
    width, height, rows_a = read_png(path_a)
    _, _, rows_b = read_png(path_b)
    x0, x1 = int(box[0] * width), int(box[2] * width)
    changed = 0
    count = 0
    for y in range(int(box[1] * height), int(box[3] * height), 2):
        ra, rb = rows_a[y], rows_b[y]
        for x in range(x0, x1, 2):
            i = 3 * x
            da = 299 * ra[i] + 587 * ra[i + 1] + 114 * ra[i + 2]
            db = 299 * rb[i] + 587 * rb[i + 1] + 114 * rb[i + 2]
            changed += abs(da - db) > level * 1000
            count += 1
    return changed / max(count, 1)


def white_pixels(path, box):
    """The pixels of `box` (fractions, as above) that are near white in all
    three channels: the HUD's letters over the darker scene."""
    width, height, rows = read_png(path)
    found = set()
    for y in range(int(box[1] * height), int(box[3] * height)):
        row = rows[y]
        for x in range(int(box[0] * width), int(box[2] * width)):
            if min(row[3 * x], row[3 * x + 1], row[3 * x + 2]) > 200:
                found.add((x, y))
    return found


# Rows that the HUD's texts cover (the level's title at the top, the
# tutorial's prompts near the bottom), as fractions of the height: their
# letters stand upright whatever the camera does.
HUD_ROWS = ((0.0, 0.13), (0.72, 0.80))
# The HUD's count of spare batteries, bottom right, and the pause menu's
# panel, as (left, top, right, bottom) fractions of the picture.
HUD_COUNT = (0.76, 0.86, 0.84, 0.92)
PAUSE_PANEL = (0.34, 0.43, 0.66, 0.82)


def edge_figures(path, scale=1.0):
    """(tilt in degrees, straightness) of the edges in a picture. Every
    pixel with a clear brightness gradient votes with its direction, taken
    modulo 90 degrees: a level camera sees the room's upright and level
    edges at 0 and 90, so the circular mean is the picture's tilt, and its
    length (0..1) says how straight the edges are. Only the central `scale`
    of the picture is read, and not the HUD's rows."""
    width, height, rows = read_png(path)
    green = [row[1::3] for row in rows]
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


def _blocks(path, size=8):
    """The green channel averaged over size x size blocks: small shifts (the
    picture's wobble) blur away, the scale of the scene stays."""
    width, height, rows = read_png(path)
    out = []
    for by in range(height // size):
        sums = [0] * (width // size)
        for row in rows[by * size:(by + 1) * size]:
            g = row[1::3]
            for bx in range(width // size):
                sums[bx] += sum(g[bx * size:(bx + 1) * size])
        out.append([v / (size * size) for v in sums])
    return out


def best_scale(before, after, scales):
    """The factor about the picture's middle by which the scene of `before`
    shrank (or grew) to look as it does in `after`: the candidate whose
    scaled copy of `before` differs least from `after`. Answers (factor,
    its mean difference, the difference at 1)."""
    a, b = _blocks(before), _blocks(after)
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
    import math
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


# ---- the checks ------------------------------------------------------------------------------


class Checks:
    def __init__(self):
        self.failed = []
        self.passed = []

    def check(self, name, condition, detail=""):
        (self.passed if condition else self.failed).append(name)
        print("%s: %s%s" % ("ok" if condition else "FAILED", name, (" (%s)" % detail) if detail else ""))


def player(states, frame):
    return (states.get(frame) or {}).get("player") or {}


def check_run(route, code, log, probe, checks):
    states_path = os.path.join(probe, "state.jsonl")
    checks.check("the program ends with code 0 at Quit", code == 0, "code %r" % (code,))
    if not os.path.exists(states_path):
        checks.check("the probe wrote the game's state", False)
        return {}
    states = read_states(states_path)
    sound = Sound(os.path.join(probe, "sound.wav"))
    figures = {}

    def shot(name):
        frame = route.phases[name][1]
        path = (states.get(frame) or {}).get("shot")
        if not path or not os.path.exists(path):
            return None
        if name not in figures:
            figures[name] = picture_figures(path)
            figures[name]["path"] = path
        return figures[name]

    def record_sound(name, frames=None):
        """The figures of the sound of a phase, or of the frames (first,
        last) found in the run, kept under `name` for the table."""
        first, last = frames or route.phases[name]
        samples = sound.span(states, first, last)
        fig = figures.setdefault(name, {})
        fig["frames"] = (first, last)
        fig["rms"] = rms(samples)
        fig["high"] = high_band_rms(samples)
        fig["top"] = top_band_rms(samples)
        fig["low"] = low_band_rms(samples)
        fig["onsets"] = onsets(samples)
        return fig

    # The logo, then Beta by itself.
    logo_first, logo_last = route.phases["logo"]
    checks.check("the logo comes first", states.get(logo_first, {}).get("level") == "Logo",
                 states.get(logo_first, {}).get("level"))
    stand_first, stand_last = route.phases["stand"]
    if logo_last < LOGO_SKIP_FRAME:
        # A key ends the logo in the next frame or so, long before its wait.
        beta = first_frame(states, range(1, stand_first + 1), lambda s: s.get("level") == "Beta")
        checks.check("a key ends the logo at once",
                     states.get(logo_last, {}).get("level") == "Logo" and beta is not None and
                     beta <= LOGO_SKIP_FRAME + 4,
                     "%s before the key at frame %d, Beta from frame %s" %
                     (states.get(logo_last, {}).get("level"), LOGO_SKIP_FRAME, beta))
    else:
        checks.check("Beta follows the logo without input", states.get(stand_first, {}).get("level") == "Beta",
                     states.get(stand_first, {}).get("level"))
    logo = shot("logo")
    stand = shot("stand")
    if logo:
        checks.check("the logo shows its emblem on black", 0.002 < logo["lit"] < 0.5, "lit %.4f" % logo["lit"])

    # Walking: the player moves, and its steps are heard against standing.
    walk_first, walk_last = route.phases["walk"]
    p0 = player(states, walk_first).get("position")
    p1 = player(states, walk_last).get("position")
    moved = ((p1[0] - p0[0]) ** 2 + (p1[2] - p0[2]) ** 2) ** 0.5 if p0 and p1 else 0.0
    checks.check("W walks the player forward", moved > 4.0, "moved %.2f" % moved)
    quiet = record_sound("stand")
    steps = record_sound("walk")
    checks.check("footsteps are heard while walking",
                 steps["onsets"] >= 3 and quiet["onsets"] <= 1,
                 "walk: %d onsets, low RMS %.5f; standing: %d onsets, low RMS %.5f" %
                 (steps["onsets"], steps["low"], quiet["onsets"], quiet["low"]))

    if "taken" in route.phases:
        check_items(route, states, checks, shot, record_sound)
    if "sensor" in route.phases:
        check_corridor(route, states, checks, shot)
        check_cellar(route, states, checks, shot)
    if "meeting" in route.phases:
        check_lean(route, states, checks, shot)
        check_creature(route, states, checks, shot, record_sound)
        check_recovery(route, states, checks)

    # Escape stops the level behind the pause menu; its Quit button ends the
    # game within a few frames of the click.
    paused = states.get(route.phases["paused"][1], {})
    checks.check("Escape pauses the game", paused.get("loop") is not None and paused.get("loop") != 3,
                 "loop state %s" % paused.get("loop"))
    menu = shot("paused")
    if "resumed" in route.phases:
        playing = shot("playing")
        resumed = shot("resumed")
        if playing and menu and resumed:
            # The menu's panel, in picture fractions: it covers the middle
            # third, the game stands still around it.
            inside = changed_fraction(playing["path"], menu["path"], PAUSE_PANEL)
            around = region_difference(playing["path"], menu["path"], (0.0, 0.0, 1.0, PAUSE_PANEL[1]))
            gone = changed_fraction(playing["path"], resumed["path"], PAUSE_PANEL)
            checks.check("the pause menu shows over the stopped game", inside > 0.6 and around < 3.0,
                         "%.2f of the panel's part changes, the rest by %.1f" % (inside, around))
        else:
            inside = around = gone = None
            checks.check("the pause menu shows over the stopped game", False, "no pictures")
        back = states.get(route.phases["resumed"][1], {})
        checks.check("Resume closes the menu and the game goes on",
                     back.get("loop") == 3 and gone is not None and gone < 0.3 * inside,
                     "loop state %s; %s of the panel's part differs from before the pause" %
                     (back.get("loop"), gone))
    last = max(states)
    quit_first, quit_last = route.phases["quitting"]
    checks.check("the menu's Quit ends the game", quit_first - 3 <= last < quit_last,
                 "last frame %d, click at %d" % (last, quit_first - 3))
    return figures


def check_items(route, states, checks, shot, record_sound):
    """The flashlight, the battery, the store door and the crouch."""
    # The flashlight: taken (it comes on), switched off and on again with F,
    # which darkens and lights the picture.
    taken = player(states, route.phases["taken"][1])
    dark_state = player(states, route.phases["dark"][1])
    lit_state = player(states, route.phases["lit"][1])
    aimed = player(states, route.phases["aimed"][0])
    checks.check("the flashlight is picked up", taken.get("hasFlashlight") is True,
                 "aimed at %s from %s" % (aimed.get("interactor"), aimed.get("position")))
    checks.check("F switches the flashlight off and on",
                 taken.get("flashlightOn") is True and dark_state.get("flashlightOn") is False and
                 lit_state.get("flashlightOn") is True)
    dark = shot("dark")
    lit = shot("lit")
    if dark and lit:
        checks.check("the lit fraction rises when the flashlight comes on", lit["lit"] > dark["lit"] + 0.03,
                     "%.4f -> %.4f" % (dark["lit"], lit["lit"]))
    else:
        checks.check("the lit fraction rises when the flashlight comes on", False, "no pictures")

    if "battery" not in route.phases:
        return
    # A spare battery picked up, then loaded with R.
    battery = player(states, route.phases["battery"][1])
    loading_first, loading_last = route.phases["loading"]
    loading = [player(states, f) for f in range(loading_first, loading_last + 1)]
    checks.check("the battery is picked up", battery.get("batteries") == 1,
                 "from %s" % battery.get("position"))
    # The light burns its battery down meanwhile; loading the spare fills it.
    checks.check("R loads the spare battery",
                 loading[-1].get("batteries") == 0 and
                 (loading[-1].get("batteryLeft") or 0) > (battery.get("batteryLeft") or 0),
                 "batteries %s, charge %s s before R, %s s after" % (loading[-1].get("batteries"),
                                                                     battery.get("batteryLeft"),
                                                                     loading[-1].get("batteryLeft")))

    # The store door swings open at E, and is heard doing so against the
    # moment before.
    closed = states.get(route.phases["atdoor"][1], {})
    opened = states.get(route.phases["dooropen"][1], {})

    def door_angle(state):
        for door in state.get("doors") or []:
            if door.get("name") == "storeDoor":
                return door.get("angle")
        return None

    before, after = door_angle(closed), door_angle(opened)
    # The door swings away from the player, whichever way that is: its
    # distance from the closed angle counts.
    checks.check("E swings the store door open", before == 0 and abs(after or 0) > 1.2,
                 "angle %s before E, %s a second after" % (before, after))
    if "dooragain" in route.phases:
        # E on the open door shut it while the player crouched.
        shut = door_angle(states.get(route.phases["standing"][1], {}))
        again = door_angle(states.get(route.phases["dooragain"][1], {}))
        checks.check("E shuts the store door and opens it again",
                     shut is not None and abs(shut) < 0.1 and abs(again or 0) > 1.2,
                     "angle %s after the second E, %s after the third" % (shut, again))
    quiet = record_sound("atdoor")
    swing = record_sound("dooropen")
    checks.check("the door is heard opening", swing["high"] > 2.5 * quiet["high"],
                 "high-band RMS %.5f opening, %.5f before" % (swing["high"], quiet["high"]))

    # Shift runs: the sprint to the door covers ground much faster than the
    # first walk did once under way.
    def speed(first, last):
        a, b = player(states, first).get("position"), player(states, last).get("position")
        return math.hypot(b[0] - a[0], b[2] - a[2]) / (last - first) * 60.0 if a and b else 0.0

    sprint_first, sprint_last = route.phases["sprint"]
    walk_first, walk_last = route.phases["walk"]
    walking = speed(walk_first + 30, walk_last)
    running = speed(sprint_first + 10, sprint_last)
    checks.check("Shift sprints", running > 1.8 * walking,
                 "%.2f units a second at a run, %.2f walking" % (running, walking))

    # Crouching lowers the eyes; Ctrl again stands up.
    shot("crouched")
    crouched = player(states, route.phases["crouched"][1])
    standing = player(states, route.phases["standing"][1])
    low = crouched.get("eyes", [0, 0, 0])[1]
    high = standing.get("eyes", [0, 0, 0])[1]
    checks.check("Ctrl crouches and stands up again",
                 crouched.get("crouched") is True and standing.get("crouched") is False and high - low > 0.2,
                 "eyes at %.2f crouched, %.2f standing" % (low, high))


def check_lean(route, states, checks, shot):
    """Q and C lean the camera: the probe's roll and the eyes' sideways
    step, and the picture's edges tilting, against the same view upright
    (in the cellar, before the creature comes)."""
    upright = player(states, route.phases["calm"][1])
    left = player(states, route.phases["leanleft"][1])
    right = player(states, route.phases["leanright"][1])

    def aside(state):
        """How far the eyes stand left of the feet, across the facing."""
        eyes, feet, facing = state.get("eyes"), state.get("position"), state.get("facing")
        if not (eyes and feet and facing):
            return 0.0
        norm = math.hypot(facing[0], facing[2]) or 1.0
        return ((eyes[0] - feet[0]) * -facing[2] + (eyes[2] - feet[2]) * facing[0]) / norm

    rolls = [s.get("roll") or 0.0 for s in (upright, left, right)]
    steps = [aside(s) for s in (upright, left, right)]
    checks.check("Q leans left and C leans right",
                 abs(rolls[0]) < 0.01 and 0.45 < rolls[1] < 0.6 and -0.6 < rolls[2] < -0.45 and
                 abs(steps[0]) < 0.1 and steps[1] > 0.5 and steps[2] < -0.5,
                 "roll %.3f / %.3f / %.3f rad, eyes %.2f / %.2f / %.2f to the left (upright / Q / C)" %
                 (rolls[0], rolls[1], rolls[2], steps[0], steps[1], steps[2]))
    pictures = [shot(name) for name in ("calm", "leanleft", "leanright")]
    if not all(pictures):
        checks.check("the picture tilts with the lean", False, "no pictures")
        return
    for fig in pictures:
        fig["tilt"], fig["straight"] = edge_figures(fig["path"])
    tilts = [fig["tilt"] for fig in pictures]
    checks.check("the picture tilts with the lean",
                 abs(tilts[0]) < 5 and 15 < tilts[1] < 45 and -45 < tilts[2] < -15,
                 "edges at %.1f / %.1f / %.1f degrees (upright / Q / C)" % tuple(tilts))


def check_corridor(route, states, checks, shot):
    """The corridor's battery and the HUD's count of the spares, the
    sliding door and the way into the cellar."""
    near = player(states, route.phases["nearbattery"][1])
    taken = player(states, route.phases["corridorbattery"][1])
    checks.check("the corridor's battery is picked up", near.get("batteries") == 0 and taken.get("batteries") == 1,
                 "batteries %s before E, %s after, from %s" % (near.get("batteries"), taken.get("batteries"),
                                                              near.get("position")))

    # The count shows when it changes: "x 1" with the first spare, "x 0"
    # once it is loaded, "x 1" again with the corridor's; at the start the
    # HUD is hidden. Its letters are the white pixels of their corner.
    pictures = [shot(name) for name in ("stand", "battery", "loading", "corridorbattery")]
    if all(pictures):
        hidden, one, zero, again = [white_pixels(fig["path"], HUD_COUNT) for fig in pictures]
        checks.check("the HUD counts the spare batteries",
                     len(hidden) < 20 and len(one ^ zero) > 40 and len(one ^ again) < 0.2 * len(one ^ zero),
                     "white pixels: %d hidden, %d at x 1, %d at x 0, %d at x 1 again; %d differ between x 1 and "
                     "x 0, %d between the two x 1" % (len(hidden), len(one), len(zero), len(again),
                                                     len(one ^ zero), len(one ^ again)))
    else:
        checks.check("the HUD counts the spare batteries", False, "no pictures")

    def door(state, name):
        for d in state.get("doors") or []:
            if d.get("name") == name:
                return d
        return {}

    sensor_first, sensor_last = route.phases["sensor"]
    shut = door(states.get(sensor_first) or {}, "cellarDoor")
    slid = door(states.get(sensor_last) or {}, "cellarDoor")
    checks.check("the sliding door slides open as the player comes",
                 shut.get("offset") == 0 and shut.get("open") is False and (slid.get("offset") or 0) > 1.5 and
                 slid.get("open") is True,
                 "offset %s (open %s) in the corridor, %s (open %s) at the door" %
                 (shut.get("offset"), shut.get("open"), slid.get("offset"), slid.get("open")))
    outside = player(states, sensor_first).get("position") or [0, 0, 0]
    inside = player(states, route.phases["cellar"][1]).get("position") or [0, 0, 0]
    checks.check("the player walks into the cellar", outside[0] < 21.0 and inside[0] > 22.3,
                 "x %.2f in the corridor, %.2f after the door" % (outside[0], inside[0]))


def check_cellar(route, states, checks, shot):
    """The light switch works the cellar's lamp; switched on a third time it
    wakes the corner lamps, which pulse. Seen in the pictures, with the
    flashlight off."""
    dark, on, off = shot("switchdark"), shot("switchon"), shot("switchoff")
    if dark and on and off:
        checks.check("the switch turns the cellar's lamp on and off",
                     on["mean"] > dark["mean"] + 5.0 and off["mean"] < on["mean"] - 5.0,
                     "mean green %.1f before, %.1f on, %.1f off" % (dark["mean"], on["mean"], off["mean"]))
    else:
        checks.check("the switch turns the cellar's lamp on and off", False, "no pictures")
    # The probe's lamps: the corner lamps stay dark until the third
    # switching on, then shine in a colour that fades over the span.
    def lamp(frame, name):
        for light in (states.get(frame) or {}).get("lights") or []:
            if light.get("name") == name:
                return light
        return {}

    corners = ("cellarLamp0", "cellarLamp1")
    asleep = [lamp(route.phases["asleep2"][1], name) for name in corners]
    woken = [lamp(route.phases["awake"][1], name) for name in corners]
    later = [lamp(route.phases["awake2"][1], name) for name in corners]
    faded = [abs(a["colour"][0] - b["colour"][0]) if a.get("colour") and b.get("colour") else 0.0
             for a, b in zip(woken, later)]
    checks.check("the corner lamps wake at the third switching on and their colour pulses",
                 all(a.get("visible") is False for a in asleep) and all(w.get("visible") is True for w in woken) and
                 all(f > 0.1 for f in faded),
                 "shining %s before, %s after; red %s -> %s" %
                 ([a.get("visible") for a in asleep], [w.get("visible") for w in woken],
                  [w.get("colour", [None])[0] for w in woken], [w.get("colour", [None])[0] for w in later]))
    pictures = [shot(name) for name in ("asleep", "asleep2", "awake", "awake2")]
    if all(pictures):
        # The red of the picture over the span of a fade, with the switch's
        # lamp on both times: still before the third switching on, fading
        # after it.
        still = region_difference(pictures[0]["path"], pictures[1]["path"], channel=0)
        fading = region_difference(pictures[2]["path"], pictures[3]["path"], channel=0)
        pictures[2]["red"] = fading
        checks.check("the corner lamps' pulse is seen",
                     fading > 2.0 and fading > 5.0 * still,
                     "red changes by %.2f over a fade, %.2f before they wake" % (fading, still))
    else:
        checks.check("the corner lamps' pulse is seen", False, "no pictures")


def check_recovery(route, states, checks):
    """Away from the creature both sanities come back: the one the view
    follows with the flashlight, the one the picture follows by itself."""
    first, last = route.phases["recovering"]
    a, b = player(states, first), player(states, last)
    gained = (b.get("audioSanity") or 0) - (a.get("audioSanity") or 0)
    gained_scripted = (b.get("sanity") or 0) - (a.get("sanity") or 0)
    checks.check("the sanity comes back once the creature lets go",
                 b.get("blobColliding") is False and gained > 0.5 and gained_scripted > 0.5 and
                 (b.get("sanity") or 100) < 100,
                 "%.2f -> %.2f (scripted %.2f -> %.2f) over %d frames away from it" %
                 (a.get("audioSanity") or 0, b.get("audioSanity") or 0, a.get("sanity") or 0,
                  b.get("sanity") or 0, last - first))


def first_frame(states, frames, test):
    for frame in frames:
        if test(states.get(frame) or {}):
            return frame
    return None


def check_creature(route, states, checks, shot, record_sound):
    """The creature wanders, hears or sees the player in the cellar, hunts
    them down and touches them; the sanity falls, the whisper rises below
    80, and the picture widens and wobbles, each against the moment before."""
    def creature(state):
        for c in state.get("creatures") or []:
            if c.get("name") == "Creature":
                return c
        return {}

    stand_first = route.phases["stand"][0]
    cellar_first = route.phases["cellar"][0]
    meeting_first, meeting_last = route.phases["meeting"]
    start = creature(states.get(stand_first) or {})
    later = creature(states.get(cellar_first) or {})
    wandered = math.dist(start["position"], later["position"]) if start and later else 0.0
    checks.check("the creature wanders until it senses the player",
                 start.get("behavior") == "CreatureProwl" and later.get("behavior") == "CreatureProwl" and wandered > 1.0,
                 "%.2f units from %s, %s" % (wandered, start.get("position"), later.get("behavior")))

    frames = range(cellar_first, meeting_last + 1)
    hunt = first_frame(states, frames, lambda s: creature(s).get("behavior") == "CreatureHunt")
    touch = first_frame(states, frames, lambda s: (s.get("player") or {}).get("blobColliding") is True)
    checks.check("the creature hears or sees the player and hunts them", hunt is not None,
                 "from frame %s, at %s" % (hunt, creature(states.get(hunt) or {}).get("position")))
    if hunt is None:
        return
    # Its sound as the hunt starts, against the moment before (the run that
    # it hears).
    before = record_sound("before hunt", (hunt - 45, hunt - 1))
    calls = record_sound("hunt", (hunt, hunt + 89))
    checks.check("the creature is heard as it starts the hunt", calls["top"] > 4.0 * before["top"],
                 "top-band RMS %.5f, %.5f before" % (calls["top"], before["top"]))
    if touch is None:
        checks.check("the creature touches the player", False,
                     "it is at %s at the end" % creature(states.get(meeting_last) or {}).get("position"))
        return
    them = creature(states.get(touch) or {}).get("position")
    feet = player(states, touch).get("position")
    checks.check("the creature touches the player", touch > hunt and them and feet and math.dist(them, feet) < 1.2,
                 "frame %d, %.2f units apart" % (touch, math.dist(them, feet) if them and feet else -1))

    # The sanity falls in its touch, below 80 before the meeting's end.
    calm = player(states, route.phases["calm"][1])
    end = player(states, meeting_last)
    below = first_frame(states, range(touch, meeting_last + 1),
                        lambda s: ((s.get("player") or {}).get("audioSanity") or 100.0) < 80.0)
    checks.check("the sanity falls below 80 in the creature's touch",
                 calm.get("audioSanity") == 100 and below is not None and end.get("blobColliding") is True,
                 "%s at full sanity, %s at the end, below 80 from frame %s" %
                 (calm.get("audioSanity"), end.get("audioSanity"), below))
    if below is None:
        return

    # The whisper: high, noisy, continuous, once below 80; in the touch
    # above 80 it is silent.
    quiet = record_sound("touch above 80", (max(touch, below - 120), below - 1))
    whisper = record_sound("whisper", (below + 5, min(below + 64, meeting_last)))
    checks.check("the whisper is heard once the sanity is below 80", whisper["high"] > 4.0 * quiet["high"],
                 "high-band RMS %.5f, %.5f above 80" % (whisper["high"], quiet["high"]))

    # The field of view widens: the probe's, and the picture's scene shrunk
    # by the ratio of the two views' tangents.
    wide = shot("meeting")
    narrow = shot("calm")
    still = shot("calm2")
    fov0, fov1 = calm.get("fov") or 0.0, end.get("fov") or 0.0
    if not (wide and narrow and still and fov0 > 0 and fov1 > 0):
        checks.check("the view widens as the sanity falls", False, "no pictures or field of view")
        return
    expected = math.tan(fov0 / 2) / math.tan(fov1 / 2)
    found, diff_found, diff_one = best_scale(narrow["path"], wide["path"], [0.5 + 0.02 * i for i in range(31)])
    wide["scale"] = found
    checks.check("the view widens as the sanity falls",
                 fov1 > fov0 + 0.1 and abs(found - expected) < 0.06 and diff_found < 0.75 * diff_one,
                 "field of view %.3f -> %.3f rad; the scene shrinks by %.2f in the picture (%.2f expected), "
                 "difference %.1f against %.1f unscaled" % (fov0, fov1, found, expected, diff_found, diff_one))

    # The post-processing wobbles the picture: the edges that stood
    # straight at full sanity bend. Widening the view keeps lines straight,
    # so the same part of the scene is compared: the wide picture's middle.
    for fig in (narrow, still):
        fig["tilt"], fig["straight"] = edge_figures(fig["path"])
    wide["tilt"], wide["straight"] = edge_figures(wide["path"], expected)
    checks.check("the picture wobbles as the sanity falls",
                 (end.get("sanity") or 100.0) < 90.0 and abs(still["straight"] - narrow["straight"]) < 0.05 and
                 wide["straight"] < narrow["straight"] - 0.15,
                 "edge straightness %.3f at full sanity (%.3f a moment later), %.3f at sanity %s" %
                 (narrow["straight"], still["straight"], wide["straight"], end.get("sanity")))


def report(figures, route):
    """One table of every phase's picture and sound figures, and of the
    spans the checks found in the run (the hunt, the whisper)."""
    rows = dict(route.phases)
    for name, f in figures.items():
        rows.setdefault(name, f.get("frames"))
    print("phase figures: frames; picture: lit fraction, mean green, edge tilt (degrees), edge straightness, "
          "scene scale; sound: RMS, low-band RMS, high-band RMS, top-band RMS, onsets")
    columns = (("lit", "%.4f"), ("mean", "%.1f"), ("tilt", "%.1f"), ("straight", "%.3f"), ("scale", "%.2f"),
               ("rms", "%.5f"), ("low", "%.5f"), ("high", "%.5f"), ("top", "%.5f"), ("onsets", "%d"))
    print("  %-15s %-11s" % ("phase", "frames") + "".join(" %-8s" % c for c, _ in columns))
    for name, (first, last) in sorted(rows.items(), key=lambda kv: kv[1][0]):
        f = figures.get(name, {})
        print("  %-15s %-11s" % (name, "%d-%d" % (first, last)) +
              "".join(" %-8s" % ((form % f[c]) if c in f else "-") for c, form in columns))


# Checks that the broken route (no aim) must fail, and the ones it must still
# pass: the run itself went as far as before.
BROKEN_MUST_FAIL = {"the flashlight is picked up", "F switches the flashlight off and on",
                    "the lit fraction rises when the flashlight comes on"}
BROKEN_MUST_PASS = {"the program ends with code 0 at Quit", "the logo comes first",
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
        figures = check_run(route, code, log, probe, checks)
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
