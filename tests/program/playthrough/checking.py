"""The checks of a run: each is a row of a table, which names the phase it
looks at, what a player would meet there, the figure function that measures
it, the bound of each named figure, and the phase the figures are compared
against (the moment the thing looked for is absent). A figure function
takes the run and answers (figures by name, detail); it raises Missing when
the run lacks what it reads. A failed check prints each figure that missed
its bound, by name, beside the bound."""

from playthrough.program import Missing, Run


class Bound:
    def __init__(self, text, holds):
        self.text = text
        self.holds = holds

    def __str__(self):
        return self.text


def above(limit):
    return Bound("> %g" % limit, lambda v: v is not None and v > limit)


def below(limit):
    return Bound("< %g" % limit, lambda v: v is not None and v < limit)


def at_least(limit):
    return Bound(">= %g" % limit, lambda v: v is not None and v >= limit)


def at_most(limit):
    return Bound("<= %g" % limit, lambda v: v is not None and v <= limit)


def between(low, high):
    return Bound("in %g..%g" % (low, high), lambda v: v is not None and low < v < high)


def equals(value):
    return Bound("= %r" % (value, ), lambda v: v == value)


def ratio(a, b):
    """a / b, for a measure compared with another: infinite when b is 0 and
    a is not (anything beats nothing), 0 when both are."""
    if b:
        return a / b
    return float("inf") if a else 0.0


def shown(value):
    if isinstance(value, float):
        return "%.4g" % value
    return repr(value)


class Row:
    def __init__(self, phase, what, figure, bounds, against=None, needs=(), when=None):
        self.phase = phase
        self.what = what
        self.figure = figure
        self.bounds = bounds  # figure name -> Bound, in the order they are shown
        self.against = against
        # Phases of the route that the row reads besides its own: without
        # them (a shorter route) the row does not apply; nor does it when
        # `when`, given the route, says no.
        self.needs = (phase, ) + ((against, ) if against else ()) + tuple(needs)
        self.when = when

    def applies(self, route):
        return all(p in route.phases for p in self.needs) and (self.when is None or self.when(route))

    def where(self):
        return self.phase + (" against %s" % self.against if self.against else "")

    def judge(self, run):
        """(holds, one line of what was measured, the lines of each figure
        that missed its bound)."""
        try:
            values, detail = self.figure(run)
        except Missing as e:
            return False, "not measured: %s" % e, ["%s: not measured" % name for name in self.bounds]
        missed = []
        for name, bound in self.bounds.items():
            if name not in values:
                missed.append("%s: not measured" % name)
            elif not bound.holds(values[name]):
                missed.append("%s: %s, bound %s" % (name, shown(values[name]), bound))
        measured = ", ".join("%s %s (%s)" % (name, shown(values.get(name)), bound)
                             for name, bound in self.bounds.items())
        return not missed, "%s; %s" % (detail, measured), missed


class Checks:
    def __init__(self):
        self.failed = []
        self.passed = []

    def check(self, name, condition, detail="", missed=()):
        (self.passed if condition else self.failed).append(name)
        print("%s: %s%s" % ("ok" if condition else "FAILED", name, (" (%s)" % detail) if detail else ""))
        for line in missed:
            print("    " + line)


def check_run(route, code, probe, checks, rows, font=None, reference=None, label=""):
    """Every row that the route plays, in order; answers the run (and its
    figures). `reference` is the run its figures are compared with, and
    `label` tells its own checks of the program from the full route's."""
    checks.check("the program ends with code 0" + label, code == 0, "code %r" % (code, ))
    run = Run(route, code, probe, font)
    run.reference = reference
    if not run.states:
        checks.check("the probe wrote the game's state" + label, False)
        return run
    for row in rows:
        if not row.applies(route):
            continue
        holds, measured, missed = row.judge(run)
        checks.check(row.what, holds, "%s: %s" % (row.where(), measured), missed)
    return run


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
