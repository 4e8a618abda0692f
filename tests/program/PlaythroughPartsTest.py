#!/usr/bin/env python3
"""The playthrough's own parts, without the program: the figures read the
probe's state as it is (a sanity of 0 is 0), and the route names its long
frames the way the program reads them, and the run finds the frame that
ends a span of game time.

Usage: PlaythroughPartsTest.py"""

import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from playthrough import figures  # noqa: E402
from playthrough.checks import CHECKS  # noqa: E402
from playthrough.program import Missing, Run  # noqa: E402
from playthrough.route import LONG_FRAME, STALL, Route  # noqa: E402


class ProbedRun:
    """A run read from states written as the probe writes them."""

    def __init__(self, route, states):
        self.folder = tempfile.mkdtemp(prefix="kivra-parts-")
        with open(os.path.join(self.folder, "state.jsonl"), "w") as f:
            for state in states:
                f.write(json.dumps(state) + "\n")
        self.run = Run(route, 0, self.folder)

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def state(frame, dt=1.0 / 60.0, **player):
    return {"frame": frame, "dt": dt, "level": "Beta", "player": player}


class FiguresTest(unittest.TestCase):
    def test_a_sanity_of_zero_reads_as_zero(self):
        route = Route()
        route.span("calm", 1, 1)
        route.span("calm2", 2, 2)
        route.span("meeting", 3, 3)
        probed = ProbedRun(route, [state(1, fov=0.785, sanity=100.0), state(2, fov=0.785, sanity=100.0),
                                   state(3, fov=1.2, sanity=0.0)])
        straightness = {"calm": 0.86, "calm2": 0.86, "meeting": 0.6}
        tilt = figures._tilt
        figures._tilt = lambda run, phase, scale=1.0: (0.0, straightness[phase])
        try:
            row = next(r for r in CHECKS if r.figure is figures.picture_wobbles)
            values, _ = figures.picture_wobbles(probed.run)
            holds, measured, missed = row.judge(probed.run)
        finally:
            figures._tilt = tilt
            probed.close()
        self.assertEqual(values["sanity"], 0.0)
        self.assertTrue(holds, missed)

    def test_a_missing_sanity_is_not_taken_for_a_full_one(self):
        route = Route()
        route.span("calm", 1, 1)
        route.span("calm2", 2, 2)
        route.span("meeting", 3, 3)
        probed = ProbedRun(route, [state(1, fov=0.785), state(2, fov=0.785), state(3, fov=1.2)])
        tilt = figures._tilt
        figures._tilt = lambda run, phase, scale=1.0: (0.0, 0.8)
        try:
            values, _ = figures.picture_wobbles(probed.run)
        finally:
            figures._tilt = tilt
            probed.close()
        self.assertIsNone(values["sanity"])

    def test_the_sanity_falls_below_80_even_to_zero(self):
        route = Route()
        route.span("cellar", 1, 1)
        route.span("meeting", 2, 5)
        hunting = {"creatures": [{"name": "Creature", "behavior": "CreatureHunt", "position": [0, 0, 0]}]}
        states = [state(1, audioSanity=100.0), dict(state(2, audioSanity=100.0), **hunting),
                  dict(state(3, audioSanity=90.0, blobColliding=True), **hunting),
                  dict(state(4, audioSanity=0.0, blobColliding=True), **hunting),
                  dict(state(5, audioSanity=0.0, blobColliding=True), **hunting)]
        probed = ProbedRun(route, states)
        try:
            self.assertEqual(probed.run.below80(), 4)
        finally:
            probed.close()


class LongFramesTest(unittest.TestCase):
    def test_the_route_lists_its_long_frames_as_runs_of_one_length(self):
        route = Route()
        self.assertEqual(route.frame_times_text(), "")
        route.frame = 10
        route.long_wait(3)
        route.lengthen(11, 1, STALL)
        route.lengthen(20, 2)
        self.assertEqual(route.frame, 13)
        self.assertEqual(route.frame_times_text(),
                         "10-10:%r,11-11:%r,12-12:%r,20-21:%r" % (LONG_FRAME, STALL, LONG_FRAME, LONG_FRAME))

    def test_a_span_of_game_time_ends_at_the_frame_whose_end_it_reaches(self):
        route = Route()
        probed = ProbedRun(route, [state(f, dt=d) for f, d in ((1, 0.25), (2, 1.0), (3, 0.25))] +
                           [state(f) for f in range(4, 40)])
        try:
            self.assertEqual(probed.run.after(1, 0.25), 1)
            self.assertEqual(probed.run.after(1, 1.5), 3)
            self.assertEqual(probed.run.after(3, 0.75), 33)
            with self.assertRaises(Missing):
                probed.run.after(1, 0.5)  # within the stall
            with self.assertRaises(Missing):
                probed.run.after(30, 5.0)  # past the last frame
        finally:
            probed.close()


if __name__ == "__main__":
    unittest.main()
