"""The figures of the checks, one function per row of the table, in the
order of the route. Each takes the run and answers (figures by name,
detail): the names are the ones the table bounds."""

import math
import statistics

from playthrough import pictures
from playthrough.checking import ratio
from playthrough.pictures import TextPlace
from playthrough.program import Missing
from playthrough.route import LOGO_SKIP_FRAME

# The HUD's count of spare batteries, top right, and the pause menu's
# panel, as (left, top, right, bottom) fractions of the picture.
HUD_COUNT = (0.76, 0.03, 0.84, 0.10)
PAUSE_PANEL = (0.34, 0.43, 0.66, 0.82)
# The wall of the store room beyond the flashlight's crate, as the player
# sees it looking down at the flashlight: left of the next crate, below the
# title.
FAR_WALL = (0.0, 0.13, 0.55, 0.33)
# The bottom right corner, where the flashlight in hand is drawn.
HAND_BOX = (0.8, 0.74, 1.0, 1.0)
# The level's title at the top left, and its words in each room (the words
# are shared up to the room's name), and the prompt that teaches R, in the
# lower middle: where the scripts place them.
TITLE = TextPlace(0.03, 0.05, (0.0, 0.1))
TITLE_START = "Beta - the "
ROOM_TITLES = {room: TITLE_START + room for room in ("store room", "corridor", "cellar")}
RELOAD_PROMPT = TextPlace(0.5, 0.035, (0.62, 0.8), centred=True)
RELOAD_WORDS = "Press R to load a spare battery into the flashlight"
# The farthest apart the creature's middle and the player's feet can be
# while their boxes touch (0.9 and 0.6 by 1.0 across: the sum of their half
# diagonals is 1.22), with a frame of the creature's way: a figure this side
# of it is a touch, wherever it comes from.
TOUCH_REACH = 1.5
# The least sanity (of either kind) won back on the way from the creature to
# the exit: about one a second comes back, for some six seconds.
SANITY_REGAINED = 2.0
# Frames of sound after a press of E in which the switch's click is heard.
CLICK_FRAMES = 6
# The inner face of the cellar's east wall, along which the way out runs.
CELLAR_EAST_FACE = 38.0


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
    tilt, straight = pictures.edge_figures(picture, scale)
    run.note(phase, tilt=tilt, straight=straight)
    return tilt, straight


def _font(run):
    if run.font is None:
        raise Missing("no reader of the HUD's text")
    return run.font


# ---- the logo and the first steps -------------------------------------------------------------


def logo_level(run):
    level = run.state(run.first("logo")).get("level")
    return {"level": level}, level


def logo_picture(run):
    lit = run.picture("logo").figures["lit"]
    return {"lit fraction": lit}, "lit %.4f" % lit


def logo_skipped(run):
    beta = run.first_frame(range(1, run.first("stand") + 1), lambda s: s.get("level") == "Beta")
    before = run.state(run.last("logo")).get("level")
    if before != "Logo" or beta is None:
        return {"frames from the key to Beta": 99}, "%s before the key at frame %d, Beta from frame %s" % (
            before, LOGO_SKIP_FRAME, beta)
    return {"frames from the key to Beta": beta - LOGO_SKIP_FRAME}, \
        "Beta from frame %d, the key at %d" % (beta, LOGO_SKIP_FRAME)


def logo_waited(run):
    level = run.state(run.first("stand")).get("level")
    return {"level": level}, level


def walk_distance(run):
    moved = _moved(run, run.first("walk"), run.last("walk"))
    return {"distance walked": moved}, "moved %.2f" % moved


def footsteps(run):
    quiet, steps = run.heard("stand"), run.heard("walk")
    return {"onsets walking": steps["onsets"], "onsets standing": quiet["onsets"]}, \
        "walk: %d onsets, low RMS %.5f; standing: %d onsets, low RMS %.5f" % (
            steps["onsets"], steps["low"], quiet["onsets"], quiet["low"])


# ---- the flashlight and its battery ----------------------------------------------------------


def flashlight_taken(run):
    aimed = run.player(run.first("aimed"))
    return {"has the flashlight": run.player(run.last("taken")).get("hasFlashlight")}, \
        "aimed at %s from %s" % (aimed.get("interactor"), aimed.get("position"))


def flashlight_switched(run):
    states = [run.player(run.last(p)).get("flashlightOn") for p in ("taken", "dark", "lit")]
    return {"on once taken": states[0], "on after F": states[1], "on after F again": states[2]}, \
        "on / off / on: %s" % (states, )


def flashlight_lights(run):
    # The beam lights the crate in front and reaches on to the room's wall
    # beyond it, some six units away, where the lamps alone leave it dim; a
    # beam of a quarter of its reach lights the crate and stops short of
    # the wall.
    dark, lit = run.picture("dark"), run.picture("lit")
    rise = lit.figures["lit"] - dark.figures["lit"]
    wall = lit.mean(FAR_WALL) - dark.mean(FAR_WALL)
    return {"rise of the lit fraction": rise, "rise of the far wall's green": wall}, \
        "lit fraction %.4f -> %.4f; the far wall's mean green %.1f -> %.1f" % (
            dark.figures["lit"], lit.figures["lit"], dark.mean(FAR_WALL), lit.mean(FAR_WALL))


def flashlight_in_hand(run):
    # The scene moves across the picture as the player turns; what stays is
    # the flashlight in hand, a cylinder slanting up from the corner: its top
    # edge falls from the middle of the box to the right edge (a box's would
    # run level), and its end fills the corner.
    stays, (width, height) = pictures.footprint(run.picture("lit"), run.picture("inhand"), HAND_BOX)
    middle = statistics.median(pictures.top_edge(stays, x, height) for x in range(int(0.4 * width), int(0.6 * width)))
    right = statistics.median(pictures.top_edge(stays, x, height) for x in range(int(0.9 * width), width))
    corner = [(x, y) for x in range(int(0.8 * width), width) for y in range(int(0.7 * height), height)]
    filled = sum(p in stays for p in corner) / float(len(corner))
    fall = (right - middle) / float(height)
    return {"part of the corner that stays": filled, "fall of the top edge": fall}, \
        "%.2f of the corner stays; the top edge falls by %.2f of the box's height from its middle to the right" % (
            filled, fall)


def battery_drains(run):
    # The charge is counted in seconds of light: lit all the way from the
    # flashlight in hand to the battery's crate, it falls by a second a
    # second.
    first, last = run.route.phases["draining"]
    a, b = run.player(first), run.player(last)
    if a.get("batteryLeft") is None or b.get("batteryLeft") is None:
        raise Missing("no charge at frame %d or %d" % (first, last))
    seconds = (last - first) / 60.0
    fallen = a["batteryLeft"] - b["batteryLeft"]
    lit = all(run.player(f).get("flashlightOn") is True for f in range(first, last + 1))
    return {"charge spent a second lit (s)": fallen / seconds, "lit throughout": lit}, \
        "charge %s s at frame %d, %s s at frame %d (%.2f s later); on %s / %s" % (
            a["batteryLeft"], first, b["batteryLeft"], last, seconds, a.get("flashlightOn"), b.get("flashlightOn"))


def battery_taken(run):
    battery = run.player(run.last("battery"))
    return {"spare batteries": battery.get("batteries")}, "from %s" % battery.get("position")


def reload_prompt(run):
    # The first spare battery brings the prompt that teaches R: the probe
    # lists its words among the prompts, and its letters stand in the lower
    # middle of the picture, where they stood nowhere before.
    font = _font(run)
    listed = RELOAD_WORDS in run.prompts(run.last("prompt"))
    before = RELOAD_WORDS in run.prompts(run.first("prompt") - 1)
    now = font.cover(run.picture("prompt"), RELOAD_PROMPT, RELOAD_WORDS)
    then = font.cover(run.picture("inhand"), RELOAD_PROMPT, RELOAD_WORDS)
    return {"listed once the battery is taken": listed, "listed before": before, "cover of its words": now,
            "cover of its words before": then}, \
        "prompts %s; the words cover the picture's letters by %.2f, %.2f before the battery" % (
            run.prompts(run.last("prompt")), now, then)


def battery_loaded(run):
    before, after = run.player(run.last("battery")), run.player(run.last("loading"))
    # The light burns its battery down meanwhile; loading the spare fills it.
    gained = (after.get("batteryLeft") or 0) - (before.get("batteryLeft") or 0)
    return {"spares left after R": after.get("batteries"), "charge gained by R (s)": gained}, \
        "batteries %s, charge %s s before R, %s s after" % (after.get("batteries"), before.get("batteryLeft"),
                                                           after.get("batteryLeft"))


def sprint_speed(run):
    walking = _speed(run, run.first("walk") + 30, run.last("walk"))
    running = _speed(run, run.first("sprint") + 10, run.last("sprint"))
    return {"speed at a run over walking": running / max(walking, 1e-6)}, \
        "%.2f units a second at a run, %.2f walking" % (running, walking)


# ---- the store door --------------------------------------------------------------------------


def _store_door(run, frame):
    return run.door(frame, "storeDoor").get("angle")


def door_opened(run):
    # The door swings away from the player, whichever way that is: its
    # distance from the closed angle counts.
    before, after = _store_door(run, run.last("atdoor")), _store_door(run, run.last("dooropen"))
    swing = abs(after) if before == 0 and after is not None else 0.0
    return {"swing from shut (rad)": swing}, "angle %s before E, %s a second after" % (before, after)


def door_heard(run):
    quiet, swing = run.heard("atdoor"), run.heard("dooropen")
    return {"high band opening over before": swing["high"] / max(quiet["high"], 1e-9)}, \
        "high-band RMS %.5f opening, %.5f before" % (swing["high"], quiet["high"])


def crouch_eyes(run):
    run.picture("crouched")
    crouched, standing = run.player(run.last("crouched")), run.player(run.last("standing"))
    low, high = crouched.get("eyes", [0, 0, 0])[1], standing.get("eyes", [0, 0, 0])[1]
    return {"crouched after Ctrl": crouched.get("crouched"), "crouched after Ctrl again": standing.get("crouched"),
            "eyes raised by standing": high - low}, "eyes at %.2f crouched, %.2f standing" % (low, high)


def door_shut(run):
    # E on the open door shut it while the player crouched.
    shut = _store_door(run, run.last("standing"))
    return {"angle (rad)": abs(shut) if shut is not None else 9.0}, "angle %s after the second E" % shut


def door_reopened(run):
    # The door is seen shut as E goes down, and open a second later: a door
    # that never shut does not open again.
    shut, again = _store_door(run, run.last("standing")), _store_door(run, run.last("dooragain"))
    return {"angle as E goes down (rad)": abs(shut) if shut is not None else 9.0,
            "angle a second later (rad)": abs(again or 0)}, \
        "angle %s before the third E, %s after it" % (shut, again)


# ---- the corridor and the cellar -------------------------------------------------------------


def corridor_battery(run):
    near, taken = run.player(run.last("nearbattery")), run.player(run.last("corridorbattery"))
    return {"batteries gained": taken.get("batteries", 0) - near.get("batteries", 0)}, \
        "batteries %s before E, %s after, from %s" % (near.get("batteries"), taken.get("batteries"),
                                                     near.get("position"))


def hud_count(run):
    # The count shows when it changes: "x 1" with the first spare, "x 0"
    # once it is loaded, "x 1" again with the corridor's; at the start the
    # HUD is hidden. Its letters are the white pixels of their corner.
    hidden, one, zero, again = [run.picture(p).white(HUD_COUNT)
                                for p in ("stand", "battery", "loading", "corridorbattery")]
    return {"white pixels hidden": len(hidden), "pixels differing between x 1 and x 0": len(one ^ zero),
            "pixels differing between the two x 1, over those": ratio(len(one ^ again), len(one ^ zero))}, \
        "white pixels: %d hidden, %d at x 1, %d at x 0, %d at x 1 again; %d differ between x 1 and x 0, " \
        "%d between the two x 1" % (len(hidden), len(one), len(zero), len(again), len(one ^ zero),
                                    len(one ^ again))


def _title_names(run, phase, room):
    # The probe's title, and the words its letters say in the picture: the
    # title's words drawn as the engine lays them out cover its letters
    # there, the other rooms' titles do not (only the room's name is read:
    # the start is the same in all).
    font = _font(run)
    words = run.state(run.last(phase)).get("title")
    picture = run.picture(phase)
    reach = max(font.width(t) for t in ROOM_TITLES.values())
    covers = {name: font.cover(picture, TITLE, title, skip=len(TITLE_START), reach=reach)
              for name, title in ROOM_TITLES.items()}
    others = max(c for name, c in covers.items() if name != room)
    return {"probe's title": words, "cover of its room's name": covers[room], "best cover of another room's": others}, \
        "title %r; the room's name in the picture is covered by %s" % (
            words, ", ".join("%.2f by %r" % (c, name) for name, c in covers.items()))


def title_corridor(run):
    return _title_names(run, "corridorbattery", "corridor")


def title_cellar(run):
    return _title_names(run, "switchdark", "cellar")


def door_slid(run):
    shut, slid = run.door(run.first("sensor"), "cellarDoor"), run.door(run.last("sensor"), "cellarDoor")
    closed = shut.get("offset") == 0 and shut.get("open") is False and slid.get("open") is True
    return {"offset from shut": (slid.get("offset") or 0) if closed else 0.0}, \
        "offset %s (open %s) in the corridor, %s (open %s) at the door" % (
            shut.get("offset"), shut.get("open"), slid.get("offset"), slid.get("open"))


def cellar_reached(run):
    outside = run.player(run.first("sensor")).get("position") or [0, 0, 0]
    inside = run.player(run.last("cellar")).get("position") or [0, 0, 0]
    # The cellar begins at the inner face of its west wall, x 22.
    return {"x in the corridor": outside[0], "x after the door": inside[0]}, \
        "x %.2f in the corridor, %.2f after the door" % (outside[0], inside[0])


def lamp_switched(run):
    dark, on, off = [run.picture(p).figures["mean"] for p in ("switchdark", "switchon", "switchoff")]
    # The lamp brightens the picture by about 7; the dark pictures differ
    # by a tenth.
    return {"mean green on over before": on - dark, "mean green on over off": on - off}, \
        "mean green %.1f before, %.1f on, %.1f off" % (dark, on, off)


def switch_clicks(run):
    # The top band (only a click's or a hiss's edge is left there) of the
    # frames after each press of E on the switch, against the quiet before
    # the first.
    quiet = run.band(run.first("switchdark"), run.last("switchdark"))
    clicks = [run.band(press, press + CLICK_FRAMES - 1) for press in run.route.presses["switch"]]
    rises = [c / max(quiet, 1e-9) for c in clicks]
    return {"quietest click over the quiet": min(rises)}, \
        "top-band RMS %s at the presses, %.5f before" % (" ".join("%.5f" % c for c in clicks), quiet)


def lamps_wake(run):
    # The probe's lamps: the corner lamps stay dark until the third
    # switching on, then shine in a colour that fades over the span.
    corners = ("cellarLamp0", "cellarLamp1")
    asleep = [run.lamp(run.last("asleep2"), name) for name in corners]
    woken = [run.lamp(run.last("awake"), name) for name in corners]
    later = [run.lamp(run.last("awake2"), name) for name in corners]
    faded = [abs(a["colour"][0] - b["colour"][0]) if a.get("colour") and b.get("colour") else 0.0
             for a, b in zip(woken, later)]
    return {"corner lamps not dark before": sum(a.get("visible") is not False for a in asleep),
            "corner lamps shining after": sum(w.get("visible") is True for w in woken),
            "least fade of their red": min(faded)}, \
        "shining %s before, %s after; red %s -> %s" % (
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
    return {"red change over a fade": fading, "over the change before they wake": ratio(fading, still)}, \
        "red changes by %.2f over a fade, %.2f before they wake" % (fading, still)


# ---- the meeting -----------------------------------------------------------------------------


def lean_rolls(run):
    rolls = [run.player(run.last(p)).get("roll") or 0.0 for p in ("calm", "leanleft", "leanright")]
    steps = [_aside(run.player(run.last(p))) for p in ("calm", "leanleft", "leanright")]
    return {"roll upright (rad, either way)": abs(rolls[0]), "roll with Q (rad)": rolls[1],
            "roll with C (rad)": rolls[2], "eyes aside upright (either way)": abs(steps[0]),
            "eyes to the left with Q": steps[1], "eyes to the left with C": steps[2]}, \
        "roll %.3f / %.3f / %.3f rad, eyes %.2f / %.2f / %.2f to the left (upright / Q / C)" % (tuple(rolls) +
                                                                                                 tuple(steps))


def lean_tilts(run):
    tilts = [_tilt(run, p)[0] for p in ("calm", "leanleft", "leanright")]
    return {"tilt upright (degrees, either way)": abs(tilts[0]), "tilt with Q (degrees)": tilts[1],
            "tilt with C (degrees)": tilts[2]}, "edges at %.1f / %.1f / %.1f degrees (upright / Q / C)" % tuple(tilts)


def creature_wanders(run):
    start, later = run.creature(run.first("stand")), run.creature(run.first("cellar"))
    wandered = math.dist(start["position"], later["position"]) if start and later else 0.0
    prowling = start.get("behavior") == "CreatureProwl" and later.get("behavior") == "CreatureProwl"
    return {"distance prowled": wandered if prowling else 0.0}, \
        "%.2f units from %s, %s" % (wandered, start.get("position"), later.get("behavior"))


def paused(run):
    loop = run.state(run.last("paused")).get("loop")
    run.picture("paused")
    return {"stopped": loop is not None and loop != 3}, "loop state %s" % loop


def menu_shown(run):
    # The panel covers the middle third; the game stands still around it.
    playing, menu = run.picture("playing"), run.picture("paused")
    inside = playing.changed(menu, PAUSE_PANEL)
    around = playing.difference(menu, (0.0, 0.0, 1.0, PAUSE_PANEL[1]))
    return {"part of the panel that changes": inside, "change above it": around}, \
        "%.2f of the panel's part changes, the rest by %.1f" % (inside, around)


def paused_silent(run):
    # Every frame of the pause is silent: its sound against the quieter of
    # the playing spans on either side of it.
    first, last = run.route.phases["paused"]
    quiet = run.heard("paused")["rms"]
    before = run.heard("calm2")["rms"]
    after = run.heard("resumed")["rms"]
    return {"RMS while paused": quiet, "over the RMS while playing": ratio(quiet, min(before, after))}, \
        "RMS %.5f over frames %d to %d, %.5f before the pause, %.5f after it" % (quiet, first, last, before, after)


def resumed(run):
    # The game runs on behind the menu's part, which changes again as much
    # as it did when the menu came.
    playing, menu, back = run.picture("playing"), run.picture("paused"), run.picture("resumed")
    shown, gone = playing.changed(menu, PAUSE_PANEL), menu.changed(back, PAUSE_PANEL)
    loop = run.state(run.last("resumed")).get("loop")
    return {"loop state": loop, "panel's change as it goes over as it came": ratio(gone, shown)}, \
        "loop state %s; %.2f of the panel's part changes as the menu goes, %.2f as it came" % (loop, gone, shown)


def creature_hunts(run):
    hunt = run.hunt()
    return {"first frame of the hunt": hunt}, "from frame %d, at %s" % (hunt, run.creature(hunt).get("position"))


def creature_heard(run):
    hunt = run.hunt()
    before = run.heard("before hunt", (hunt - 45, hunt - 1))
    calls = run.heard("hunt", (hunt, hunt + 89))
    return {"top band hunting over before": calls["top"] / max(before["top"], 1e-9)}, \
        "top-band RMS %.5f, %.5f before" % (calls["top"], before["top"])


def creature_touches(run):
    touch = run.touch()
    them, feet = run.creature(touch).get("position"), run.player(touch).get("position")
    if not (them and feet):
        raise Missing("no positions at frame %d" % touch)
    apart = math.dist(them, feet)
    return {"distance at the touch": apart}, "frame %d, %.2f units apart" % (touch, apart)


def sanity_falls(run):
    calm, end = run.player(run.last("calm")), run.player(run.last("meeting"))
    below = run.below80()
    return {"sanity when calm": calm.get("audioSanity"), "touched at the end": end.get("blobColliding")}, \
        "%s at full sanity, %s at the end, below 80 from frame %d" % (calm.get("audioSanity"),
                                                                      end.get("audioSanity"), below)


def whisper(run):
    touch, below, last = run.touch(), run.below80(), run.last("meeting")
    quiet = run.heard("touch above 80", (max(touch, below - 120), below - 1))
    loud = run.heard("whisper", (below + 5, min(below + 64, last)))
    return {"high band below 80 over above": loud["high"] / max(quiet["high"], 1e-9)}, \
        "high-band RMS %.5f, %.5f above 80" % (loud["high"], quiet["high"])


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
    found, diff_found, diff_one = pictures.best_scale(run.picture("calm"), run.picture("meeting"),
                                                      [0.5 + 0.02 * i for i in range(31)])
    run.note("meeting", scale=found)
    return {"widening of the view (rad)": fov1 - fov0, "scale found off the expected": abs(found - expected),
            "difference scaled over unscaled": diff_found / diff_one if diff_one else float("inf")}, \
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
    # The scripted sanity, which the picture follows, as the probe read it:
    # none when it has none, and 0 is 0 (the picture at its most distorted).
    sanity = run.player(run.last("meeting")).get("sanity")
    # Straightness falls by about 0.2; a moment apart at full sanity it
    # stays within a thousandth.
    return {"sanity": sanity, "straightness change at full sanity (either way)": abs(still - narrow),
            "straightness lost": narrow - wide}, \
        "edge straightness %.3f at full sanity (%.3f a moment later), %.3f at sanity %s" % (narrow, still, wide,
                                                                                            sanity)


# ---- the way out -----------------------------------------------------------------------------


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
    return {"touched again": again is not None, "sanity regained": gained,
            "scripted sanity regained": gained_scripted}, \
        "%.2f -> %.2f (scripted %.2f -> %.2f) from frame %d to %d, away from it%s" % (
            a.get("audioSanity") or 0, b.get("audioSanity") or 0, a.get("sanity") or 0, b.get("sanity") or 0,
            free, last, "" if again is None else "; it touches again at frame %d" % again)


def wall_lean(run):
    # Leaning right into the east wall while walking along it: the eyes
    # keep in front of its face (the camera's near plane reaches about 0.15
    # from them), the roll stays short of a full lean, and the picture
    # tilts less than it does in a full lean in open space. Through the
    # wall, the view would show what lies behind it, the flashlight's beam
    # with it: the lit part of the picture stays as it was upright.
    first, last = run.route.phases["walllean"]
    frames = range(first, last + 1)
    gaps = [CELLAR_EAST_FACE - run.player(f)["eyes"][0] for f in frames if run.player(f).get("eyes")]
    rolls = [abs(run.player(f).get("roll") or 0.0) for f in frames]
    if not gaps:
        raise Missing("no eyes from frame %d to %d" % (first, last))
    leaning = _tilt(run, "walllean")[0]
    open_lean = _tilt(run, "leanright")[0]
    lit = run.picture("walllean").figures["lit"]
    upright = run.picture("alongwall").figures["lit"]
    return {"least gap from the eyes to the wall (units)": min(gaps), "largest roll (rad)": max(rolls),
            "tilt over a full lean's": ratio(abs(leaning), abs(open_lean)),
            "lit part over upright": ratio(lit, upright)}, \
        "eyes %.3f to %.3f in front of the wall's face; roll up to %.3f rad; edges at %.1f degrees (%.1f in a " \
        "full lean); lit %.4f, %.4f upright" % (min(gaps), max(gaps), max(rolls), leaning, open_lean, lit, upright)


def walked_out(run):
    won = run.won()
    before = run.player(run.last("recovering"))
    x = (run.player(won).get("position") or [0])[0]
    return {"won before the exit": before.get("won"), "x at the win": x}, \
        "won from frame %d at x %.2f (the cellar's east wall is x 38 to 40), not yet at %s" % (
            won, x, before.get("position"))


def _beta_after_win(run):
    won = run.won()
    return won, [f for f in range(won, max(run.states) + 1) if run.state(f).get("level") == "Beta"]


def whitens(run):
    # Every frame of Beta after the win dissolves further, until the last is
    # white; the pictures are at least as bright as their dissolve into white
    # makes them.
    won, later = _beta_after_win(run)
    dissolves = [run.state(f).get("dissolve") or 0.0 for f in later]
    rising = all(b >= a for a, b in zip(dissolves, dissolves[1:]))
    shots = run.shots_between(won, later[-1])
    if len(shots) < 2:
        raise Missing("%d pictures of Beta after the win" % len(shots))
    darkest = [min(run.shot(f).channel_means()) for f in shots]
    follows = all(m >= 255.0 * (run.state(f).get("dissolve") or 0.0) - 12.0 for f, m in zip(shots, darkest))
    run.note("whitening", mean=darkest[-1])
    return {"dissolve never falls": rising, "last dissolve": dissolves[-1],
            "pictures as bright as the dissolve": follows, "darkest channel's mean first": darkest[0],
            "darkest channel's mean last": darkest[-1]}, \
        "dissolve %.3f at the win, %.3f in frame %d, the last of Beta; darkest channel's mean %.1f in frame %d, " \
        "%.1f in frame %d" % (dissolves[0], dissolves[-1], later[-1], darkest[0], shots[0], darkest[-1], shots[-1])


def whitening_time(run):
    # The whitening takes many frames, each a little whiter: the frames
    # from the win to the first white one, the largest step of a frame, and
    # the pictures caught part way (neither as dark as the scene nor white).
    won, later = _beta_after_win(run)
    dissolves = [run.state(f).get("dissolve") or 0.0 for f in later]
    white = next((f for f, d in zip(later, dissolves) if d >= 0.999), None)
    if white is None:
        raise Missing("no white frame of Beta after the win (dissolve %.3f last)" % dissolves[-1])
    steps = [b - a for a, b in zip([0.0] + dissolves, dissolves)]
    shots = run.shots_between(won, later[-1])
    means = [min(run.shot(f).channel_means()) for f in shots]
    partway = sum(40.0 < m < 215.0 for m in means)
    return {"frames from the win to white": white - won, "largest step of a frame": max(steps),
            "pictures part way": partway}, \
        "won at frame %d, white at %d; dissolve %s; darkest channel's means %s" % (
            won, white, " ".join("%.3f" % d for d in dissolves), " ".join("%.0f" % m for m in means))


def credits_roll(run):
    # The title comes first, alone, then the lines one by one below it, to
    # five; on black: nothing is lit above the title.
    start = run.credits()
    shots = [f for f in run.shots_between(start, max(run.states)) if run.state(f).get("level") == "Credits"]
    if not shots:
        raise Missing("no picture of the credits")
    counts = [len(pictures.text_lines(run.shot(f))) for f in shots]
    first_lines = pictures.text_lines(run.shot(shots[0]))
    last_lines = pictures.text_lines(run.shot(shots[counts.index(max(counts))]))
    above = last_lines[0][0] if last_lines else 0
    return {"lines in the first picture": counts[0], "most lines": max(counts),
            "lines never fewer": all(b >= a for a, b in zip(counts, counts[1:])),
            "first lit row over the height": above / float(run.shot(shots[0]).height),
            "the title stays the first line": len(first_lines) == 1 and first_lines[0] == last_lines[0]}, \
        "lines seen from frame %d on: %s; the title's rows %s" % (start, counts, first_lines)


def ended(run):
    last = max(run.states)
    start = run.credits()
    level = run.state(last).get("level")
    seconds = (last - start) / 60.0
    return {"exit code": run.code, "last level": level, "seconds of credits": seconds}, \
        "code %r; the last frame, %d, in %s, %.1f s after the credits began" % (run.code, last, level, seconds)


def quit_frame(run):
    last = max(run.states) if run.states else 0
    click = run.first("quitting") - 3
    return {"frames from the click to the end": last - click}, "last frame %d, click at %d" % (last, click)


# ---- the store room at long frames -----------------------------------------------------------
#
# The run at long frames is compared with the full route's run, its
# reference: over the same game time after a key went down, played in
# quarters of a second by the one and in sixtieths by the other.

# The windows (seconds after the key went down) over which a walk and a
# sprint are measured: from when each has picked up speed, to before the
# walk reaches the wall ahead and before the sprint at 1/60 s ends.
WALK_WINDOW = (0.5, 2.0)
SPRINT_WINDOW = (0.25, 0.75)
# The swing of the store door is measured over its first three quarters of
# a second: it reaches its stop, a quarter turn, a little after a second.
SWING_WINDOW = 0.75


def _reference(run):
    if run.reference is None or not run.reference.states:
        raise Missing("no run at 1/60 s a frame to compare with")
    return run.reference


def _speed_after(run, key, window):
    """How fast the feet went across the floor over `window` (seconds after
    the frame `key`, where the key went down)."""
    a, b = run.after(key, window[0]), run.after(key, window[1])
    return _moved(run, a, b) / (window[1] - window[0])


def long_frames_played(run):
    listed = run.route.frame_times
    missed = [f for f, seconds in sorted(listed.items()) if abs((run.state(f).get("dt") or 0.0) - seconds) > 1e-4]
    longest = max((run.state(f).get("dt") or 0.0) for f in listed) if listed else 0.0
    return {"frames not played as listed": len(missed), "longest frame (s)": longest}, \
        "%d frames listed; played otherwise: %s" % (len(listed), missed[:10] or "none")


def long_speeds(run):
    # The same window after the key in both runs: a long frame that moved
    # the player less (a step cut short) or more than its time shows here.
    reference = _reference(run)
    walk = _speed_after(run, run.first("longwalk"), WALK_WINDOW)
    sprint = _speed_after(run, run.first("longsprint"), SPRINT_WINDOW)
    walk_ref = _speed_after(reference, reference.first("walk"), WALK_WINDOW)
    sprint_ref = _speed_after(reference, reference.first("sprint"), SPRINT_WINDOW)
    return {"walk a second over the full route's": ratio(walk, walk_ref),
            "sprint a second over the full route's": ratio(sprint, sprint_ref)}, \
        "walking %.2f units a second at long frames, %.2f at 1/60 s; sprinting %.2f, %.2f" % (
            walk, walk_ref, sprint, sprint_ref)


def long_swing(run):
    # E opens the shut door, and it turns as far in the same game time as
    # it does at 1/60 s a frame; it reaches its stop, and E shuts it again.
    reference = _reference(run)
    press = run.route.presses["longdoor"][0]
    press_ref = reference.route.presses["storedoor"][0]
    before = _store_door(run, run.last("longdoor"))
    swung = abs(_store_door(run, run.after(press, SWING_WINDOW)) or 0.0)
    swung_ref = abs(_store_door(reference, reference.after(press_ref, SWING_WINDOW)) or 0.0)
    opened = abs(_store_door(run, run.last("longswing")) or 0.0)
    shut = _store_door(run, run.last("longshut"))
    return {"swing a second over the full route's": ratio(swung, swung_ref), "open at the end (rad)": opened,
            "shut again (rad)": abs(shut) if shut is not None else 9.0}, \
        "angle %s before E, %.3f rad %.2f s after it (%.3f at 1/60 s), %.3f at the end; %s after E again" % (
            before, swung, SWING_WINDOW, swung_ref, opened, shut)


def door_holds(run):
    # A sprint into the shut door, the third frame a stall of a second, and
    # a walk: the door's face is at x 10.925, and the player's box reaches
    # half a unit ahead of the feet. A step that carried the player's middle
    # past the door's would leave them in the corridor, beyond x 11.
    first, last = run.route.phases["doorpush"]
    frames = range(first, last + 3)
    xs = [(run.player(f).get("position") or [0.0])[0] for f in frames]
    angles = [abs(_store_door(run, f) or 0.0) for f in frames]
    return {"farthest x of the feet": max(xs), "largest angle of the door (rad)": max(angles)}, \
        "feet at x %s; frame times %s" % (" ".join("%.3f" % x for x in xs),
                                          " ".join("%g" % (run.state(f).get("dt") or 0.0) for f in frames))
