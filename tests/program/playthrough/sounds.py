"""Measures of the sound the probe recorded from the loopback device: its
loudness, the loudness of its low, high and top bands, and its onsets."""

import array
import math
import sys
import wave

RATE = 44100
WAV_HEADER_BYTES = 44  # the probe's sound.wav: RIFF, fmt and data headers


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
        """The samples of the frames `first` to `last`, by the spans the
        probe noted for each frame."""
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


def figures(samples):
    """The sound figures of a span, by name."""
    return {"rms": rms(samples), "high": high_band_rms(samples), "top": top_band_rms(samples),
            "low": low_band_rms(samples), "onsets": onsets(samples)}
