"""The table of the playthrough's checks, in the order of the route: the
phase, what a player meets there, the figure function, the bound of each of
its figures, and the phase it is compared against."""

from playthrough import figures as f
from playthrough.checking import Row, above, at_least, at_most, below, between, equals
from playthrough.route import STALL, logo_skipped

# The seconds from the credits' first frame to the end of the program (the
# last line comes up after 3.2 s and stays 4 s), and their lines.
CREDITS_SECONDS = (6.0, 10.0)
CREDITS_LINES = 5
# The least mean change of the picture's red (0 to 255) over a fade of the
# woken corner lamps.
PULSE_RED = 3.0

CHECKS = [
    Row("logo", "the logo comes first", f.logo_level, {"level": equals("Logo")}),
    Row("logo", "the logo shows its emblem on black", f.logo_picture, {"lit fraction": between(0.002, 0.5)}),
    Row("stand", "a key ends the logo at once", f.logo_skipped, {"frames from the key to Beta": between(-1, 4)},
        "logo", when=logo_skipped),
    Row("stand", "Beta follows the logo without input", f.logo_waited, {"level": equals("Beta")}, "logo",
        when=lambda route: not logo_skipped(route)),
    Row("walk", "W walks the player forward", f.walk_distance, {"distance walked": above(4.0)}),
    Row("walk", "footsteps are heard while walking", f.footsteps,
        {"onsets walking": at_least(3), "onsets standing": at_most(1)}, "stand"),
    Row("taken", "the flashlight is picked up", f.flashlight_taken, {"has the flashlight": equals(True)}, "aimed"),
    Row("dark", "F switches the flashlight off and on", f.flashlight_switched,
        {"on once taken": equals(True), "on after F": equals(False), "on after F again": equals(True)}, "lit",
        needs=("taken", )),
    # The beam's full reach lifts the lit fraction by 0.13 and the far
    # wall's green by 15; a quarter of it by 0.036 and by nothing.
    Row("lit", "the lit fraction rises when the flashlight comes on", f.flashlight_lights,
        {"rise of the lit fraction": above(0.08), "rise of the far wall's green": above(5.0)}, "dark"),
    Row("inhand", "the flashlight in hand is drawn as a flashlight", f.flashlight_in_hand,
        {"part of the corner that stays": above(0.8), "fall of the top edge": above(0.15)}, "lit"),
    # A second of light costs a second of charge; a charge that never fell
    # would leave nothing for R to fill.
    Row("draining", "the flashlight's charge runs down while it is lit", f.battery_drains,
        {"charge spent a second lit (s)": between(0.9, 1.1), "lit throughout": equals(True)}),
    Row("battery", "the battery is picked up", f.battery_taken, {"spare batteries": equals(1)}),
    Row("prompt", "the first spare battery brings the prompt that teaches R", f.reload_prompt,
        {"listed once the battery is taken": equals(True), "listed before": equals(False),
         "cover of its words": above(0.4), "cover of its words before": below(0.2)}, "inhand"),
    Row("loading", "R loads the spare battery", f.battery_loaded,
        {"spares left after R": equals(0), "charge gained by R (s)": above(0)}, "battery"),
    Row("sprint", "Shift sprints", f.sprint_speed, {"speed at a run over walking": above(1.5)}, "walk"),
    Row("dooropen", "E swings the store door open", f.door_opened, {"swing from shut (rad)": above(1.2)}, "atdoor"),
    Row("dooropen", "the door is heard opening", f.door_heard, {"high band opening over before": above(2.5)},
        "atdoor"),
    Row("crouched", "Ctrl crouches and stands up again", f.crouch_eyes,
        {"crouched after Ctrl": equals(True), "crouched after Ctrl again": equals(False),
         "eyes raised by standing": above(0.2)}, "standing"),
    Row("standing", "E shuts the store door", f.door_shut, {"angle (rad)": below(0.1)}, "dooropen"),
    Row("dooragain", "E opens the store door again", f.door_reopened,
        {"angle as E goes down (rad)": below(0.1), "angle a second later (rad)": above(1.2)}, "standing"),
    Row("corridorbattery", "the corridor's battery is picked up", f.corridor_battery, {"batteries gained": equals(1)},
        "nearbattery"),
    Row("corridorbattery", "the HUD counts the spare batteries", f.hud_count,
        {"white pixels hidden": below(20), "pixels differing between x 1 and x 0": above(40),
         "pixels differing between the two x 1, over those": below(0.2)}, "stand", needs=("battery", "loading")),
    Row("corridorbattery", "the title names the corridor once the player is in it", f.title_corridor,
        {"probe's title": equals("Beta - the corridor"), "cover of its room's name": above(0.45),
         "best cover of another room's": below(0.35)}),
    Row("sensor", "the sliding door slides open as the player comes", f.door_slid, {"offset from shut": above(1.5)}),
    Row("cellar", "the player walks into the cellar", f.cellar_reached,
        {"x in the corridor": below(21.0), "x after the door": above(22.0)}, "sensor"),
    Row("switchdark", "the title names the cellar once the player is in it", f.title_cellar,
        {"probe's title": equals("Beta - the cellar"), "cover of its room's name": above(0.45),
         "best cover of another room's": below(0.35)}),
    Row("switchon", "the switch turns the cellar's lamp on and off", f.lamp_switched,
        {"mean green on over before": above(3.0), "mean green on over off": above(3.0)}, "switchdark",
        needs=("switchoff", )),
    Row("switchon", "the switch clicks at each press", f.switch_clicks, {"quietest click over the quiet": above(4.0)},
        "switchdark", needs=("awake", )),
    Row("awake", "the corner lamps wake at the third switching on and their colour pulses", f.lamps_wake,
        {"corner lamps not dark before": equals(0), "corner lamps shining after": equals(2),
         "least fade of their red": above(0.1)}, "asleep", needs=("awake2", "asleep2")),
    Row("awake", "the corner lamps' pulse is seen", f.lamps_pulse,
        {"red change over a fade": above(PULSE_RED), "over the change before they wake": above(2.0)}, "asleep",
        needs=("awake2", "asleep2")),
    Row("leanleft", "Q leans left and C leans right", f.lean_rolls,
        {"roll upright (rad, either way)": below(0.01), "roll with Q (rad)": between(0.45, 0.6),
         "roll with C (rad)": between(-0.6, -0.45), "eyes aside upright (either way)": below(0.1),
         "eyes to the left with Q": above(0.5), "eyes to the left with C": below(-0.5)}, "calm",
        needs=("leanright", )),
    Row("leanleft", "the picture tilts with the lean", f.lean_tilts,
        {"tilt upright (degrees, either way)": below(5), "tilt with Q (degrees)": between(15, 45),
         "tilt with C (degrees)": between(-45, -15)}, "calm", needs=("leanright", )),
    Row("cellar", "the creature wanders until it senses the player", f.creature_wanders,
        {"distance prowled": above(1.0)}, "stand"),
    Row("paused", "Escape pauses the game", f.paused, {"stopped": equals(True)}),
    Row("paused", "the pause menu shows over the stopped game", f.menu_shown,
        {"part of the panel that changes": above(0.5), "change above it": below(3.0)}, "playing"),
    Row("paused", "the game is silent while paused", f.paused_silent,
        {"RMS while paused": below(0.001), "over the RMS while playing": below(0.05)}, "calm2",
        needs=("resumed", )),
    Row("resumed", "Resume closes the menu and the game goes on", f.resumed,
        {"loop state": equals(3), "panel's change as it goes over as it came": above(0.5)}, "paused",
        needs=("playing", )),
    Row("meeting", "the creature hears or sees the player and hunts them", f.creature_hunts,
        {"first frame of the hunt": above(0)}, "cellar"),
    Row("meeting", "the creature is heard as it starts the hunt", f.creature_heard,
        {"top band hunting over before": above(4.0)}),
    Row("meeting", "the creature touches the player", f.creature_touches,
        {"distance at the touch": below(f.TOUCH_REACH)}),
    Row("meeting", "the sanity falls below 80 in the creature's touch", f.sanity_falls,
        {"sanity when calm": equals(100), "touched at the end": equals(True)}, "calm"),
    Row("meeting", "the whisper is heard once the sanity is below 80", f.whisper,
        {"high band below 80 over above": above(4.0)}),
    Row("meeting", "the view widens as the sanity falls", f.view_widens,
        {"widening of the view (rad)": above(0.1), "scale found off the expected": below(0.06),
         "difference scaled over unscaled": below(0.75)}, "calm"),
    Row("meeting", "the picture wobbles as the sanity falls", f.picture_wobbles,
        {"sanity": below(90.0), "straightness change at full sanity (either way)": below(0.05),
         "straightness lost": above(0.1)}, "calm", needs=("calm2", )),
    Row("recovering", "the sanity comes back once the creature lets go", f.sanity_recovers,
        {"touched again": equals(False), "sanity regained": above(f.SANITY_REGAINED),
         "scripted sanity regained": above(f.SANITY_REGAINED)}, "meeting"),
    Row("walllean", "the lean stops short of the wall", f.wall_lean,
        {"least gap from the eyes to the wall (units)": above(0.1), "largest roll (rad)": below(0.45),
         "tilt over a full lean's": below(0.8), "lit part over upright": above(0.7)}, "alongwall",
        needs=("leanright", )),
    Row("exit", "the player walks out of the cellar through its exit", f.walked_out,
        {"won before the exit": equals(False), "x at the win": above(39.0)}, "recovering", needs=("whitening", )),
    Row("whitening", "the picture whitens once the player is out", f.whitens,
        {"dissolve never falls": equals(True), "last dissolve": at_least(0.999),
         "pictures as bright as the dissolve": equals(True), "darkest channel's mean first": below(100.0),
         "darkest channel's mean last": above(180.0)}, "exit"),
    Row("whitening", "the whitening takes many frames, a little whiter each", f.whitening_time,
        {"frames from the win to white": between(20, 60), "largest step of a frame": below(0.25),
         "pictures part way": at_least(4)}, "exit"),
    Row("credits", "the credits roll, line by line on black", f.credits_roll,
        {"lines in the first picture": equals(1), "most lines": equals(CREDITS_LINES),
         "lines never fewer": equals(True), "first lit row over the height": above(0.1),
         "the title stays the first line": equals(True)}, "whitening"),
    Row("ended", "the game ends by itself after the credits, with code 0", f.ended,
        {"exit code": equals(0), "last level": equals("Credits"), "seconds of credits": between(*CREDITS_SECONDS)},
        "credits"),
    Row("quitting", "the menu's Quit ends the game", f.quit_frame,
        {"frames from the click to the end": between(-1, 15)}),
]

# Checks that the broken route (no aim) must fail, and the ones it must still
# pass: the run itself went as far as before.
BROKEN_MUST_FAIL = {"the flashlight is picked up", "F switches the flashlight off and on",
                    "the lit fraction rises when the flashlight comes on"}
BROKEN_MUST_PASS = {"the program ends with code 0", "the logo comes first",
                    "Beta follows the logo without input", "W walks the player forward",
                    "the menu's Quit ends the game"}

# The checks of the run at long frames (frames of a quarter of a second, one
# of a second), compared with the full route's run at 1/60 s a frame.
LONG_CHECKS = [
    Row("longwalk", "the long frames and the stall are played as the route lists them", f.long_frames_played,
        {"frames not played as listed": equals(0), "longest frame (s)": equals(STALL)}),
    # The sprint's push is worked out once a frame, so over its first
    # three quarters of a second it picks up speed a little sooner in long
    # frames (1.07 times as far); a step that simulates less than its frame
    # leaves both at a quarter, and no sub-steps the walk at 0.85.
    Row("longwalk", "walking and sprinting cover as much a second at long frames as at 1/60 s", f.long_speeds,
        {"walk a second over the full route's": between(0.93, 1.07),
         "sprint a second over the full route's": between(0.85, 1.15)}, needs=("longsprint", )),
    Row("longswing", "E swings the store door open and shut at long frames, as fast a second", f.long_swing,
        {"swing a second over the full route's": between(0.9, 1.1), "open at the end (rad)": above(1.5),
         "shut again (rad)": below(0.1)}, needs=("longdoor", "longshut")),
    Row("doorpush", "the shut store door holds the player back at long frames and through a stall", f.door_holds,
        {"farthest x of the feet": between(10.3, 10.9), "largest angle of the door (rad)": below(0.1)}),
]
