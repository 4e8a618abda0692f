#!/usr/bin/env python3
"""Generates the placeholder sounds of the event project with sox.

Usage: make_sounds.py <output folder> [--list]

Every file the event project (assets/sound/fmod/Kivra.fev) names is made here
from noise and tones, so nothing binary is kept in the repository. Sound
effects are mono (they are placed in 3-D), music is stereo. With --list the
script prints the file names it makes, one a line, and makes nothing.
"""
import os
import subprocess
import sys

RATE = "44100"

# file -> (channels, sox effects after "-n"). Every sound ends in a short fade
# so that nothing clicks; loops fade at both ends.
SOUNDS = {
    # Short and percussive: a thud of low noise, three variants.
    "footstep_1.wav": (1, "synth 0.14 brownnoise lowpass 420 fade q 0.003 0.14 0.12 gain -2"),
    "footstep_2.wav": (1, "synth 0.12 brownnoise lowpass 560 fade q 0.002 0.12 0.10 gain -3"),
    "footstep_3.wav": (1, "synth 0.15 brownnoise lowpass 360 fade q 0.004 0.15 0.13 gain -1"),
    "crouch.wav": (1, "synth 0.35 pinknoise bandpass 1500 1000h fade q 0.05 0.35 0.25 gain -8"),
    "sprint_breath.wav": (1, "synth 1.2 pinknoise bandpass 900 500h tremolo 0.83 90 fade q 0.1 1.2 0.1 gain -6"),
    # Whispers: band-limited noise with a syllable-like flutter.
    "whisper_1.wav": (1, "synth 2.4 whitenoise highpass 1800 lowpass 6500 tremolo 6 85 fade q 0.3 2.4 0.6 gain -10"),
    "whisper_2.wav": (1, "synth 2.0 pinknoise highpass 2200 lowpass 7000 tremolo 4.5 80 fade q 0.3 2.0 0.5 gain -9"),
    "sanity_whisper_loop.wav": (1, "synth 4.0 whitenoise highpass 2000 lowpass 6000 tremolo 3.7 75 "
                                   "fade q 0.5 4.0 0.5 gain -10"),
    "flashlight_charge.wav": (1, "synth 0.5 sawtooth 300-900 tremolo 28 80 lowpass 3000 fade q 0.01 0.5 0.06 gain -9"),
    "flashlight_on.wav": (1, "synth 0.035 square 2300 fade q 0 0.035 0.03 gain -8"),
    "flashlight_off.wav": (1, "synth 0.035 square 1500 fade q 0 0.035 0.03 gain -8"),
    # The light switch: a short click, noise in a narrow band around 3.2 kHz
    # (above the footsteps, the breath and the drones).
    "light_switch.wav": (1, "synth 0.12 pinknoise bandpass 3200 1200h fade q 0.001 0.12 0.1 gain 9"),
    "door_open.wav": (1, "synth 1.0 sawtooth 95-60 tremolo 17 60 lowpass 1100 fade q 0.03 1.0 0.35 gain -6"),
    "door_locked.wav": (1, "synth 0.3 brownnoise tremolo 26 95 lowpass 900 fade q 0 0.3 0.2 gain -3"),
    "blob_idle.wav": (1, "synth 3.0 brownnoise tremolo 1.7 70 lowpass 220 fade q 0.4 3.0 0.4 gain -2"),
    "shadow_die.wav": (1, "synth 1.2 sawtooth 820-110 tremolo 11 50 lowpass 2600 fade q 0 1.2 0.6 gain -8"),
    # Music: a long, quiet loop of low wind, and a slow two-note drone.
    "ambience_loop.wav": (2, "synth 20 brownnoise lowpass 380 tremolo 0.12 45 fade q 1.5 20 1.5 gain -12"),
    "title_drone.wav": (2, "synth 12 sine 110 sine 164.8 tremolo 0.25 35 fade q 2 12 2 gain -14"),
}


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    if "--list" in sys.argv[2:]:
        for name in sorted(SOUNDS):
            print(name)
        return 0
    os.makedirs(out, exist_ok=True)
    for name, (channels, effects) in sorted(SOUNDS.items()):
        target = os.path.join(out, name)
        tmp = target + ".tmp.wav"
        # -R seeds the noise generators with a fixed number: every build makes
        # the same sounds, so what a test hears does not change between builds.
        cmd = ["sox", "-R", "-n", "-r", RATE, "-c", str(channels), "-b", "16", tmp] + effects.split()
        result = subprocess.run(cmd, capture_output=True, text=True)
        if result.returncode != 0:
            print("make_sounds: sox failed for %s: %s" % (name, result.stderr.strip()), file=sys.stderr)
            return 1
        os.replace(tmp, target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
