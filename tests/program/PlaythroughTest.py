#!/usr/bin/env python3
"""Plays the game the way a person would and checks what they would meet.

The real program runs headless from a folder laid out like the game's, with
the game's own scripts, from the logo on (no level is chosen). It is driven
only by input events: an input script (KIVRA_INPUT_SCRIPT) that the platform
layer pushes into SDL's queue at given frames. The game advances a fixed
1/60 s a frame (KIVRA_FIXED_STEP), so a frame number means the same moment
every run. A read-only probe (KIVRA_PROBE) writes the game's state after
every frame, the pictures of chosen frames and the sound of the loopback
device.

The parts live in the package beside this script (playthrough/):
  route.py     the input script, played as named phases in order
  program.py   running the game and reading what its probe wrote, by phase
  pictures.py  the measures of the pictures (and the reading of the HUD's text)
  sounds.py    the measures of the sound
  figures.py   one figure function per check, in the order of the route
  checks.py    the table of checks: phase, what a player meets there, the
               figure, the bound of each of its named figures, and the
               phase it is compared against
  checking.py  the rows, their bounds, the run of the table and the report
A failed check prints each named figure that missed its bound, beside it.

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

After the full route the program runs once more, for a short route through
the store room at frames of a quarter of a second with a stall of a second
among them (KIVRA_FRAME_TIMES names those frames): its checks compare the
speed a second of its walk and sprint, and of the store door's swing, with
the full route's at 1/60 s a frame, and see that the shut door holds the
player back.

With --short it only walks, pauses and quits: the sanitizer build runs that
much, for the leak check at the end of a real game.

On failure the probe's output (pictures, sound, state, the program's log)
is kept in ARTEFACT_DIR.
"""

import os
import shutil
import sys
import tempfile

from playthrough import program
from playthrough.checking import Checks, check_run, report
from playthrough.checks import BROKEN_MUST_FAIL, BROKEN_MUST_PASS, CHECKS, LONG_CHECKS
from playthrough.pictures import FontReader
from playthrough.route import build_long_route, build_route


def font_reader(game_scripts):
    """The reader of the HUD's text, from the game's font page; None (the
    checks that read text then fail, saying so) when it cannot be read."""
    try:
        return FontReader.locate(os.path.dirname(os.path.abspath(game_scripts)))
    except (OSError, ValueError) as e:
        print("The HUD's text cannot be read: %s" % e)
        return None


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    broken = "--broken" in argv
    short = "--short" in argv
    if len(args) != 4:
        print(__doc__)
        return 2
    binary, game_scripts, python_zip, artefacts = args
    route = build_route(broken, short)
    # The full route's run is the one the run at long frames is compared
    # with; the others have no such run.
    long_route = None if broken or short else build_long_route()
    checks = Checks()
    root = tempfile.mkdtemp(prefix="kivra-playthrough-")
    try:
        program.lay_out(root, binary, game_scripts, python_zip)
        code, log, probe, seconds = program.run(root, route)
        print("the playthrough took %.1f s for %d frames" % (seconds, route.frame))
        run = check_run(route, code, probe, checks, CHECKS, font_reader(game_scripts))
        report(run.figures, route)
        long_probe = None
        if long_route is not None:
            long_code, long_log, long_probe, seconds = program.run(root, long_route, "long")
            print("the run at long frames took %.1f s for %d frames" % (seconds, long_route.frame))
            check_run(long_route, long_code, long_probe, checks, LONG_CHECKS, reference=run,
                      label=" (the run at long frames)")
            if long_code != 0:
                log += "\n---- the run at long frames ----\n" + long_log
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
            if long_probe is not None and os.path.isdir(long_probe):
                shutil.copytree(long_probe, os.path.join(kept, "long"))
                shutil.copy2(os.path.join(root, "long-input.txt"), os.path.join(kept, "long"))
            print("The run's pictures, sound, state and log are kept in %s" % kept)
            print(log[-6000:])
            return 1
        print("All playthrough checks %s" % ("failed as they must" if broken else "passed"))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
