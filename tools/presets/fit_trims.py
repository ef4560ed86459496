#!/usr/bin/env python3
"""Fits the factory presets' level trims over the programme material of the bank's level test.

A preset's trim is the last `<module>Output, <module>OutputRange = value` line of its design in
resources/presets/presets.txt (a fixed output gain, no sweep). For every preset that has one, the
script measures the preset's loudness offsets from the plain stutter on every test signal, through
the level test's measuring hook, and moves the trim to the level rule of that test: it centres the
offsets on the dense mix (the loudest and the quietest of its two levels made equal and opposite),
found by a few secant steps, since limiters, drive and module mixes make the offsets follow the
trim less than one for one. The trim never rises so far that another kind of material plays more
than its allowance (6 LU) above the plain stutter, nor so far that the true peak passes 0 dBTP on a
signal where the limiter is not in the chain; where those ceilings hold it down, it sits just
below them. It never moves more than 6 dB from its design: where a module's mix leaves its dry part
untouched by its output, a trim far down only removes the effect.

The new trims are written back into presets.txt; run resources/presets/make_presets.py after it
and rebuild the tests.

Usage: python3 tools/presets/fit_trims.py [--build DIR] [--jobs N] [--only 51,61,...] [--dry-run]
"""

import argparse
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DESIGNS = ROOT / "resources" / "presets" / "presets.txt"

# The presets whose every value is fixed; the level test names them too.
FIXED = {"1-Classic Eighths", "2-Glitchy Triplet Chops", "20-Gate + LP Sweep", "29-Sidechain In Space",
         "39-Choppy Tape", "93-Presence Bliss", "106-Bitcrush Sweeps"}

TRIM_LINE = re.compile(r"^(\s+)(\w+)Output, (\w+)OutputRange = (-?[\d.]+)(\s*#.*)?$")
LIMIT = 24.0  # the output settings' range, dB
REACH = 6.0   # how far a fit may move a trim from its design: further is a different preset
STEP = 0.1    # trims are written to a tenth of a decibel


def read_presets():
    """[(number, name, trim line index or None, module, value)] in list order."""
    lines = DESIGNS.read_text().splitlines()
    presets = []
    for i, line in enumerate(lines):
        if line and not line[0].isspace() and not line.startswith("#"):
            presets.append([int(line.split("-", 1)[0]), line.strip(), None, None, None])
        elif presets:
            m = TRIM_LINE.match(line)
            if m and m.group(2) == m.group(3):
                presets[-1][2:] = [i, m.group(2), float(m.group(4))]
    return lines, presets


class Measurement:
    def __init__(self, rows, character):
        self.rows = rows  # (input, offset, true peak, lowest offset, highest offset, limiter on)
        self.character = character  # (row of the level test's character table, figure, least allowed)

    def centred(self):
        """The offsets that the fit centres: those with a lower bound (the dense mix)."""
        return [r[1] for r in self.rows if r[3] != float("-inf")]

    def centre(self):
        c = self.centred()
        return (max(c) + min(c)) / 2.0

    def peak_headroom(self):
        """How far the trim may rise before a signal without the limiter peaks above 0 dBTP."""
        peaks = [r[2] for r in self.rows if not r[5]]
        return -max(peaks) if peaks else float("inf")

    def room(self):
        """How far the trim may rise before an offset passes its ceiling or a peak 0 dBTP."""
        return min([r[4] - r[1] for r in self.rows] + [self.peak_headroom()])

    def excess(self):
        """How far the worst offset or peak lies outside the rule (0 when the preset holds it)."""
        return max([0.0, -self.peak_headroom()] + [max(r[3] - r[1], r[1] - r[4]) for r in self.rows])

    def fits(self):
        return self.excess() == 0.0


def measure(binary, number, module, value):
    env = dict(os.environ, QV_PRESET=str(number))
    if module is not None:
        env["QV_CHANGES"] = f"{module}Output={value},{module}OutputRange={value}"
    out = subprocess.run([binary, "--gtest_also_run_disabled_tests",
                          "--gtest_filter=FactoryPresetLevels.DISABLED_MeasureOnePresetWithChanges"],
                         env=env, capture_output=True, text=True, check=True).stdout
    rows, character = [], []
    for line in out.splitlines():
        if line.startswith("CHARACTER "):
            name, figure, least = [f.strip() for f in line[10:].split("|")]
            character.append((name, float(figure), float(least)))
        if line.startswith("LEVEL "):
            name, offset, peak, lowest, highest, limiter = [f.strip() for f in line[6:].split("|")]
            rows.append((name, float(offset), float(peak), float(lowest), float(highest), limiter == "limiter"))
    if not rows:
        raise RuntimeError(f"preset {number}: no LEVEL lines from the measuring hook")
    return Measurement(rows, character)


def snap(v):
    v = max(-LIMIT, min(LIMIT, round(v / STEP) * STEP))
    # 0 dB is the default, which a design leaves out; a trim keeps its line.
    return v if abs(v) >= STEP / 2 else STEP


def fit(binary, number, module, start):
    """Returns (before, best value, best measurement)."""
    tried = {}

    def at(v):
        v = snap(max(start - REACH, min(start + REACH, v)))
        if v not in tried:
            tried[v] = measure(binary, number, module, v)
        return v, tried[v]

    def score(item):
        v, m = item
        return (m.excess(), abs(m.centre()))

    def below_ceiling(v, m):
        # Offsets and peaks follow the trim nearly one for one; a step's margin keeps them below.
        return v + m.room() - STEP

    v0, m0 = at(start)
    # First step as if the offsets moved one for one with the trim, then secant steps.
    prev = (v0, m0)
    cur = at(min(v0 - m0.centre(), below_ceiling(v0, m0)))
    for _ in range(3):
        (va, ma), (vb, mb) = prev, cur
        if abs(mb.centre()) < STEP / 2 or va == vb:
            break
        slope = (mb.centre() - ma.centre()) / (vb - va)
        slope = min(1.5, max(0.2, slope))
        vn = vb - mb.centre() / slope
        vn = min(vn, below_ceiling(vb, mb))
        prev, cur = cur, at(vn)
        if cur[0] in (va, vb):
            break
    best = min(tried.items(), key=score)
    return m0, best[0], best[1]


def describe(m):
    mix = " ".join(f"{o:+5.1f}" for o in m.centred())
    others = [r for r in m.rows if r[3] == float("-inf")]
    loudest = max(others, key=lambda r: r[1]) if others else None
    text = f"mix {mix}"
    if loudest:
        text += f", loudest other {loudest[1]:+5.1f} LU on {loudest[0]:<13}"
    text += f" peak headroom {m.peak_headroom():+5.1f}"
    for name, figure, least in m.character:
        text += f"  {name} {figure:+.1f} dB{' (LOST, least ' + format(least, '+.1f') + ')' if figure < least else ''}"
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--only", default="")
    parser.add_argument("--dry-run", action="store_true")
    args = parser.parse_args()
    binary = str(Path(args.build) / "tests" / "QuaverraTests")
    only = {int(n) for n in args.only.split(",") if n}

    lines, presets = read_presets()
    chosen = [p for p in presets if p[1] not in FIXED and (not only or p[0] in only)]

    def job(p):
        number, name, index, module, value = p
        if module is None:
            return p, measure(binary, number, None, None), None, None
        before, v, after = fit(binary, number, module, value)
        return p, before, v, after

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(job, chosen))

    changed = 0
    for (number, name, index, module, value), before, v, after in results:
        if module is None:
            flag = "" if before.fits() else "  OUTSIDE, no trim"
            print(f"{name:<30} no trim         {describe(before)}{flag}", flush=True)
            continue
        flag = "" if after.fits() else "  OUTSIDE"
        print(f"{name:<30} {module}Output {value:+5.1f} -> {v:+5.1f}  before {describe(before)}  "
              f"after {describe(after)}{flag}", flush=True)
        if abs(v - value) > STEP / 2:
            changed += 1
            m = TRIM_LINE.match(lines[index])
            text = f"{v:.1f}".rstrip("0").rstrip(".") if v != int(v) else str(int(v))
            lines[index] = f"{m.group(1)}{module}Output, {module}OutputRange = {text}{m.group(5) or ''}"
    if not args.dry_run and changed:
        DESIGNS.write_text("\n".join(lines) + "\n")
        print(f"fit_trims: {changed} trims changed in {DESIGNS.relative_to(ROOT)}; "
              "run resources/presets/make_presets.py and rebuild the tests")
    return 0


if __name__ == "__main__":
    sys.exit(main())
