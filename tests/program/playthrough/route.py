"""The route through the game: the input script, frame by frame, played as
a sequence of named phases. A phase is a span of frames that the checks
read; most of them take frames of their own, some name a stretch of a
longer walk (the walk, the sprint, the drain of the battery, the lean at
the wall). The route decides which frames are pictured.

The frames are fixed: the game advances 1/60 s a frame, so a frame number
means the same moment in every run, and a phase added over frames the route
already plays leaves every other phase where it was.

A second, short route plays the store room as a slow machine would: most of
its frames last a quarter of a second and one stalls for a second
(`build_long_route`). The route names each frame that does not last 1/60 s,
so those too play the same way every run."""

import math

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
# On the walk north the east wall runs along the player's right, a body's
# half width away: frames of the walk before C goes down, and frames it is
# held (more than the 46 of a full lean in open space). The lean is back
# upright long before the turn at the doorway.
WALL_SIDE_FRAMES = 15
WALL_LEAN_FRAMES = 60
# The route at long frames (at_long_frames): a slow machine's frame and the
# stall among them, and the frames of each part, long ones unless said: the
# walk east (on into the east wall) and the sprint north whose speed is
# measured, the walk on into the north wall and the step right into the
# room's north-east corner; from there, in frames of 1/60 s, S and A back to
# where the full route stands at the store door (measured in runs), each
# followed by a rest; the door's swing open and shut; and the push into the
# shut door, a sprint, whose third frame is the stall, and then a walk.
LONG_FRAME = 0.25
STALL = 1.0
LONG_WALK_FRAMES = 11
LONG_SPRINT_FRAMES = 4
TO_THE_NORTH_WALL = 6
TO_THE_CORNER = 3
CORNER_TO_THE_DOOR = (60, 23)
REST_FRAMES = 2
SWING_FRAMES = 6
SHUT_FRAMES = 8
PUSH_FRAMES = 5
PUSH_SPRINT_FRAMES = 3


def yaw_of(pixels):
    """The turn, in radians, of one frame's `pixels` of mouse movement."""
    return 2.0 * math.atan(pixels / (2.0 * PIXELS_PER_RADIAN))


def pixels_of(radians):
    """The frame's mouse movement that turns the player by `radians`."""
    return int(round(2.0 * PIXELS_PER_RADIAN * math.tan(radians / 2.0)))


def turn(radians):
    return int(round(radians * PIXELS_PER_RADIAN))


class Route:
    """Input lines by frame and the phases they play, in order."""

    def __init__(self, broken=False, window=(1024, 768)):
        self.frame = 1
        self.lines = []
        self.phases = {}  # name -> (first frame, last frame), both inclusive
        self.shots = set()
        self.broken = broken
        self.window = window
        self.yaw = 0.0  # where the player faces, in radians from +z towards +x
        self.presses = {}  # name -> the frames a key went down for it
        self.frame_times = {}  # frame -> its seconds, for the frames not of 1/60 s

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

    def press_button(self, button):
        """The mouse moved onto a menu button (in the mouse messages' units)
        and clicked."""
        width, height = self.window
        self.moveto(int(button[0] * width), int(height - button[1] * width))
        self.wait(2)
        self.click()

    def phase(self, name, frames, shot=True):
        """The next `frames` frames are the phase `name`; its picture is the
        last frame's."""
        first = self.frame
        self.frame += frames
        self.phases[name] = (first, self.frame - 1)
        if shot:
            self.shots.add(self.frame - 1)
        return first

    def span(self, name, first, last, shot=False):
        """Names frames the route plays anyway (from `first` to `last`) as
        the phase `name`; its picture, if asked for, is the last frame's."""
        self.phases[name] = (first, last)
        if shot:
            self.shots.add(last)

    def lengthen(self, first, frames, seconds=LONG_FRAME):
        """The `frames` frames from `first` on last `seconds` each."""
        for frame in range(first, first + frames):
            self.frame_times[frame] = seconds

    def long_wait(self, frames):
        self.lengthen(self.frame, frames)
        self.wait(frames)

    def text(self):
        return "\n".join(self.lines) + "\n"

    def frame_times_text(self):
        """The long frames as the program reads them (KIVRA_FRAME_TIMES):
        runs of frames of one length as first-last:seconds; empty when
        every frame lasts 1/60 s."""
        items = []
        frames = sorted(self.frame_times)
        i = 0
        while i < len(frames):
            j = i
            seconds = self.frame_times[frames[i]]
            while j + 1 < len(frames) and frames[j + 1] == frames[j] + 1 and \
                    self.frame_times[frames[j + 1]] == seconds:
                j += 1
            items.append("%d-%d:%r" % (frames[i], frames[j], seconds))
            i = j + 1
        return ",".join(items)


# ---- the phases, in the order they are played ------------------------------------------------


def logo(r, skip):
    """The logo, ended by a key (the full route) or waited out."""
    if skip:
        r.phase("logo", LOGO_SKIP_FRAME - 1)
        r.tap("Return", 1)
        r.frame = LOGO_SKIP_FRAME + 9
    else:
        r.phase("logo", 60)
        r.frame = BETA_FIRST_FRAME + 9


def walk_to_the_crate(r):
    """Standing still with nothing in hand (the quiet, dark reference), then
    to (-1.5, 0, ~2.3): a little left of straight ahead, about 10 units."""
    r.phase("stand", 45)
    r.look(-12, 0)
    first = r.frame
    r.hold("W", 174)
    r.span("walk", first, r.frame - 1)
    r.phase("halt", 45, shot=False)


def take_the_flashlight(r):
    """Facing the crate again, looking down at the flashlight, taking it
    (it comes on), and F off and on again."""
    r.look(12, 0)
    r.look(0, turn(0.367), 2)
    r.wait(6)
    r.phase("aimed", 1, shot=False)
    r.tap("E")
    r.phase("taken", 20, shot=False)
    r.tap("F")
    r.phase("dark", 20)
    r.tap("F")
    r.phase("lit", 20)


def hold_the_flashlight(r):
    """A small turn: the scene moves across the picture, the flashlight in
    hand stays where it is."""
    r.look(HAND_TURN, 0)
    r.phase("inhand", 2)
    r.look(-HAND_TURN, 0)


def take_the_battery(r):
    """A step back and sideways to the battery's crate, (1.2, 0, ~2.1), and
    a look down at it, with the flashlight burning its charge all the way
    (the drain); E takes the battery, which brings the prompt for R, and R
    loads it. (The wait after the step is four frames shorter for the turn
    before it: the creature, wandering in the cellar meanwhile, finds the
    player where the meeting expects it.)"""
    first = r.frame
    r.look(0, turn(-0.367), 2)
    r.hold("S", 10)
    r.wait(26)
    r.hold("D", 86)
    r.wait(45)
    r.look(0, turn(0.234), 2)
    r.wait(6)
    r.span("draining", first, r.frame - 1)
    pressed = r.frame
    r.tap("E")
    r.phase("battery", 10)
    r.span("prompt", pressed, r.frame - 1)
    r.tap("R")
    r.phase("loading", 30)


def open_the_store_door(r):
    """To the store door in the east wall, about (9.3, 0, 6.3) facing +x, at
    a run, and E on it. A look left at the open door (it stands across the
    doorway's middle) and E, which shuts it; meanwhile a crouch and up
    again; and E, which opens it again."""
    r.look(0, turn(-0.234), 2)
    r.look(85, 0, 5)
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + 57, "keyup Left Shift")
    first = r.frame
    r.hold("W", 57)
    r.span("sprint", first, r.frame - 1)
    r.wait(45)
    r.look(49, 0, 4)
    r.phase("atdoor", 30, shot=False)
    r.tap("E", name="storedoor")
    r.phase("dooropen", 60, shot=False)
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


def down_the_corridor(r):
    """Past the door's side and down the corridor to its battery, a look
    down at it and E."""
    r.hold("D", 5)
    r.hold("W", CORRIDOR_WALK)
    r.wait(20)
    r.look(CORRIDOR_BATTERY_LOOK[0], CORRIDOR_BATTERY_LOOK[1], 2)
    r.wait(6)
    r.phase("nearbattery", 1, shot=False)
    r.tap("E")
    r.phase("corridorbattery", 8)
    r.look(-CORRIDOR_BATTERY_LOOK[0], -CORRIDOR_BATTERY_LOOK[1], 2)


def into_the_cellar(r):
    """The flashlight off (in the dark the creature sees the player only
    near), a run into the sliding door's sensor, where the door slides open
    while the player waits at it, and a few steps into the cellar; half way
    through the doorway a turn to the left, towards the light switch beside
    it on the cellar's west wall."""
    r.at(r.frame, "keydown F")
    r.at(r.frame + 3, "keyup F")
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + CORRIDOR_RUN, "keyup Left Shift")
    r.at(r.frame, "keydown W")
    r.phase("sensor", SENSOR_WALK, shot=False)
    r.motion(r.frame + CELLAR_WALK[0], -CELLAR_TURN, 0)
    r.phase("cellar", sum(CELLAR_WALK), shot=False)
    r.at(r.frame, "keyup W")
    r.wait(15)


def work_the_switch(r):
    """A look at the switch: E turns the lamp on, off, on and off, and on a
    third time, which wakes the corner lamps. The view stays while their
    pulse fades down, and as long before."""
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


def meet_the_creature(r):
    """Facing south, a short run, which the creature hears, and the
    flashlight on again on the far wall while it comes: first at full
    sanity, then in its touch until the sanity has fallen below 80. The
    pause menu, and Resume, before the creature gets there (the picture
    wobbles once it has touched the player). The time it takes is spent
    leaning too: Q held to a full lean left, then C held through upright
    to a full lean right (a full lean takes 0.77 s), in open space."""
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + 10, "keyup Left Shift")
    r.hold("W", 10)
    r.tap("F")
    r.wait(16)
    r.phase("calm", 20)
    r.phase("calm2", 30)
    pause_and_resume(r)
    first = r.frame
    r.wait(90)
    r.at(r.frame, "keydown Q")
    r.phase("leanleft", 50)
    r.at(r.frame, "keyup Q")
    r.at(r.frame, "keydown C")
    r.phase("leanright", 95)
    r.at(r.frame, "keyup C")
    r.frame = first
    r.phase("meeting", MEETING_FRAMES)


def walk_out(r):
    """Away from the creature at a run, south-east across the cellar, and on
    at a walk into the cellar's south-east corner, where the walls stop the
    player however the way there went: out of its touch the sanity comes
    back. From the corner north along the east wall, leaning right into it
    on the way (the wall holds the lean back), to the middle of its
    doorway, and east through it into the passage beyond, where the game
    ends: the picture whitens, the credits roll and the program ends."""
    r.look(-turn(0.785), 0, 2)
    first = r.frame
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + 60, "keyup Left Shift")
    r.hold("W", TO_CORNER)
    r.face(0.0)
    lean = r.frame + WALL_SIDE_FRAMES
    r.span("alongwall", r.frame, lean - 1, shot=True)
    r.at(lean, "keydown C")
    r.at(lean + WALL_LEAN_FRAMES, "keyup C")
    r.span("walllean", lean, lean + WALL_LEAN_FRAMES - 1, shot=True)
    r.hold("W", NORTH_WALK)
    r.wait(STOP_FRAMES)
    r.face(math.pi / 2)
    r.span("recovering", first, r.frame - 1)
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
    r.press_button(QUIT_BUTTON)
    r.wait(10)
    r.tap("Escape")
    r.wait(20)
    r.press_button(QUIT_BUTTON)


def pause_and_resume(r):
    """The pause menu, and its Resume button clicked."""
    r.phase("playing", 1)
    r.tap("Escape")
    r.phase("paused", 20)
    r.press_button(RESUME_BUTTON)
    r.phase("resumed", 20)


def pause_and_quit(r):
    """The pause menu, and its Quit button clicked."""
    r.tap("Escape")
    r.phase("paused", 20)
    r.press_button(QUIT_BUTTON)
    r.phase("quitting", 15, shot=False)
    return r


def at_long_frames(r):
    """The store room at a quarter of a second a frame, with the player's
    speed a second measured as it walks east across the room into its east
    wall and sprints north along it, on into the north wall and right into
    the north-east corner. From there, at 1/60 s a frame, back to the shut
    store door's middle (about (9.2, 0, 6.4), as the full route comes to
    it), where at long frames again E opens it and, with a look left at its
    face, E shuts it; then, facing it square on, a sprint into it whose
    third frame stalls for a second, and a walk, which it holds back."""
    r.long_wait(2)
    r.face(math.pi / 2)
    r.at(r.frame, "keydown W")
    r.lengthen(r.frame, LONG_WALK_FRAMES)
    r.phase("longwalk", LONG_WALK_FRAMES, shot=False)
    r.at(r.frame, "keyup W")
    r.long_wait(1)
    r.face(0.0)
    r.at(r.frame, "keydown Left Shift")
    r.at(r.frame + LONG_SPRINT_FRAMES, "keyup Left Shift")
    r.at(r.frame, "keydown W")
    r.lengthen(r.frame, LONG_SPRINT_FRAMES)
    r.phase("longsprint", LONG_SPRINT_FRAMES, shot=False)
    r.long_wait(TO_THE_NORTH_WALL)
    r.at(r.frame, "keyup W")
    r.at(r.frame, "keydown D")
    r.long_wait(TO_THE_CORNER)
    r.at(r.frame, "keyup D")
    r.long_wait(1)
    r.phase("corner", 1, shot=False)
    r.hold("S", CORNER_TO_THE_DOOR[0])
    r.long_wait(REST_FRAMES)
    r.hold("A", CORNER_TO_THE_DOOR[1])
    r.long_wait(REST_FRAMES)

    r.face(math.pi / 2)
    r.phase("longdoor", 1, shot=False)
    r.presses.setdefault("longdoor", []).append(r.frame)
    r.at(r.frame, "keydown E")
    r.at(r.frame + 1, "keyup E")
    r.lengthen(r.frame, SWING_FRAMES)
    r.phase("longswing", SWING_FRAMES, shot=False)
    r.look(-DOOR_LOOK, 0, 2)
    r.wait(2)
    r.at(r.frame, "keydown E")
    r.at(r.frame + 1, "keyup E")
    r.lengthen(r.frame, SHUT_FRAMES)
    r.phase("longshut", SHUT_FRAMES, shot=False)

    r.face(math.pi / 2)
    first = r.frame
    r.lengthen(first, PUSH_FRAMES)
    r.lengthen(first + 2, 1, STALL)
    r.at(first, "keydown Left Shift")
    r.at(first + PUSH_SPRINT_FRAMES, "keyup Left Shift")
    r.at(first, "keydown W")
    r.phase("doorpush", PUSH_FRAMES, shot=False)
    r.at(r.frame, "keyup W")
    r.long_wait(2)


def build_long_route(window=(1024, 768)):
    """The store room on a slow machine (see at_long_frames): the logo ended
    with a key, the long frames, and the pause menu's Quit."""
    r = Route(False, window)
    logo(r, skip=True)
    at_long_frames(r)
    return pause_and_quit(r)


def build_route(broken=False, short=False, window=(1024, 768)):
    """The walk through Beta (see the level's route notes): from the start at
    (0, 0, -8) facing +z to the flashlight on the crate at (-1.5, 1.06, 4.0),
    then to the battery on the crate at (1.2, 1.31, 3.5), at a run to the
    hinged door in the east wall (its centre at (11, 1.2, 7)), which is shut
    and opened again, down the corridor past its battery at (15, 0.11, 6.2)
    in the dark, through the sliding door into the cellar, to its light
    switch at (22.05, 1.4, 9.3), and facing south while the creature comes,
    with a pause (and Resume) before it gets there; then away from it into
    the cellar's south-east corner, north along the east wall to the exit's
    doorway at (39, 7) and east through it into the passage beyond, where
    the game ends. The full route skips the logo with a key; the others
    wait for it. The broken route pauses and quits once it has gone wrong;
    the short one walks, pauses and quits: the whole way for a slow
    (sanitizer) build."""
    r = Route(broken, window)
    logo(r, skip=not (broken or short))
    walk_to_the_crate(r)
    if short:
        return pause_and_quit(r)
    take_the_flashlight(r)
    if broken:
        # Without its aim the route has failed by now; the rest would only
        # cost time.
        return pause_and_quit(r)
    hold_the_flashlight(r)
    take_the_battery(r)
    open_the_store_door(r)
    down_the_corridor(r)
    into_the_cellar(r)
    work_the_switch(r)
    meet_the_creature(r)
    walk_out(r)
    return r


def logo_skipped(route):
    """Whether the route ends the logo with a key (or waits for it)."""
    return route.phases["logo"][1] < LOGO_SKIP_FRAME
