#!/usr/bin/env python3
"""Writes engine/DwgsVoicing.inc: the harmonic voicing of the 57 stored waveforms.

Each waveform is a recipe: a spectral slope, an odd/even balance, a few formant
bumps (in harmonic numbers), a high corner and a phase pattern. The script turns
every recipe into harmonics 1-64 (sine and cosine amplitudes) plus a power-law
tail, and scales each waveform so its full-band peak sits near the sawtooth's
(1.0). Three waveforms keep fixed first harmonics (the voicing's reference
rows); only their upper harmonics are scaled.

Run from the repository root:  python3 tools/dwgs/make_dwgs_voicing.py
Pure Python, no third-party modules. Deterministic.
"""

import cmath
import math
import os
import sys

EXPLICIT = 64          # harmonics given one by one
LAST = 4095            # highest harmonic a table can hold
PEAK_HARMONICS = 2696  # the fullest table at 44.1 kHz: the level that is matched
TARGET_PEAK = 0.95
N = 8192

NAMES = [
    "ASax", "Clarinet", "D50Saw", "Harmonica", "Oboe", "Tb", "Tp",
    "BO_1_C5HH", "BO_2_C5HH", "BOTC01_C5HH", "BOTC02_C5HH",
    "TC06", "TC07", "TC08", "TC09",
    "LC_BOTC", "LC_JSB_LM", "LC_JSB_MM", "LC_KH_LH", "LC_KH_MH",
] + ["LC_BO_LH_RO25_T%d" % t for t in range(9)] \
  + ["LC_BO_LH_ROMAX_T%d" % t for t in range(9)] \
  + ["LC_WO_LH_RO2"] \
  + ["LC_TC_LH_T%d" % t for t in range(9)] \
  + ["LC_TC_MH_T%d" % t for t in range(9)]
assert len(NAMES) == 57

# Reference rows (harmonics 1-5 as sine, cosine) that the voicing keeps exactly.
FIXED = {
    "ASax": [(0.042132068, 0.12024907), (0.080879636, 0.072031893), (0.075577393, 0.0027575509),
             (0.11445586, 0.060637727), (0.031403325, -0.042729877)],
    "Clarinet": [(0.37630066, -0.27379614), (0.0068996339, -0.0060359798), (0.18544832, -0.0042030318),
                 (0.02496336, -0.0078768553), (0.2068052, 0.12902386)],
    "D50Saw": [(0.53793687, 0.20265155), (0.23785663, 0.027025899), (0.15392908, -0.0012497407),
               (0.11235158, -0.010706847), (0.086727984, -0.014661081)],
}


def recipe(slope=1.0, even=1.0, formants=(), corner=1e9, extra=0.0, phase0=0.0, step=0.0,
           jitter=1.0, seed=1, last=LAST, partials=None, leak=0.0):
    """slope: amplitude ~ h^-slope; even: weight of even harmonics; formants:
    (centre harmonic, width in octaves, gain in dB); above `corner` the slope
    steepens by `extra`; phase = phase0 + step*h + jitter*2pi*hash(seed, h).
    partials: {h: level} replaces the slope model (drawbar organs); leak adds a
    faint power-law tail to such a sparse spectrum."""
    return dict(slope=slope, even=even, formants=formants, corner=corner, extra=extra,
                phase0=phase0, step=step, jitter=jitter, seed=seed, last=last,
                partials=partials, leak=leak)


def drawbars(setting):
    """Nine drawbars (16' as the fundamental) -> {harmonic: level}, 3 dB a step."""
    feet = [1, 3, 2, 4, 6, 8, 10, 12, 16]
    out = {}
    for h, d in zip(feet, setting):
        if d > 0:
            out[h] = out.get(h, 0.0) + 10 ** ((d - 8) * 3 / 20)
    return out


RECIPES = {
    # Conical bore: every harmonic, a low and a high formant, a bright tail.
    "ASax": recipe(slope=0.9, formants=((3.5, 0.6, 6), (10, 0.7, 8)), corner=14, extra=0.9, jitter=0.35, seed=11),
    # Cylindrical bore: odd harmonics, weak evens that come up high.
    "Clarinet": recipe(slope=1.1, even=0.06, formants=((9, 1.0, 4), (15, 0.5, 5)), corner=20, extra=0.9, jitter=0.2, seed=12),
    # A coherent sawtooth (no constant phase: that would add its Hilbert
    # transform, whose peak grows with every harmonic), soft top.
    "D50Saw": recipe(slope=1.0, corner=120, extra=0.6, phase0=0.0, step=-0.035, jitter=0.0, seed=13),
    # Free reed: strong low harmonics, a nasal bump, steep top.
    "Harmonica": recipe(slope=0.55, even=0.8, formants=((3, 0.5, 5), (6, 0.4, 4)), corner=9, extra=1.8, jitter=0.4, seed=14),
    # Double reed: weak fundamental, strong upper partials around 4-6.
    "Oboe": recipe(slope=0.3, formants=((1, 0.4, -9), (5, 0.55, 12), (12, 0.4, 4)), corner=10, extra=1.7, jitter=0.3, seed=15),
    # Trombone: peak at 2-4, a slow fall.
    "Tb": recipe(slope=0.5, formants=((1, 0.5, -4), (3, 0.8, 8)), corner=8, extra=1.3, jitter=0.15, seed=16),
    # Trumpet: brighter, peak at 3-6, long bright skirt.
    "Tp": recipe(slope=0.45, formants=((1, 0.5, -5), (4.5, 0.9, 9), (11, 0.5, 3)), corner=14, extra=1.2, jitter=0.15, seed=17),
    # Drawbar organs.
    "BO_1_C5HH": recipe(partials=drawbars([8, 8, 8, 0, 0, 0, 0, 0, 0]), seed=21, leak=0.002),
    "BO_2_C5HH": recipe(partials=drawbars([8, 8, 8, 8, 8, 8, 8, 8, 8]), seed=22, leak=0.002),
    "BOTC01_C5HH": recipe(partials=drawbars([8, 0, 8, 8, 0, 0, 0, 0, 8]), seed=23, leak=0.004),
    "BOTC02_C5HH": recipe(partials=drawbars([6, 8, 8, 6, 0, 0, 0, 4, 6]), seed=24, leak=0.004),
    # Numbered tone colours: hollow, nasal, thin pulse, soft.
    "TC06": recipe(slope=1.15, even=0.0, jitter=0.1, seed=31),
    "TC07": recipe(slope=0.8, even=0.5, formants=((7, 0.2, 15),), corner=16, extra=1.0, jitter=0.5, seed=32),
    "TC08": recipe(partials={h: abs(math.sin(math.pi * h * 0.25)) / h for h in range(1, EXPLICIT + 1)}, seed=33, jitter=0.0, leak=0.02),
    "TC09": recipe(slope=1.8, formants=((2, 0.4, 6),), jitter=0.2, seed=34),
    "LC_BOTC": recipe(slope=0.7, formants=((2, 0.25, 9), (4, 0.25, 7), (8, 0.25, 5)), corner=14, extra=1.5, jitter=0.6, seed=41),
    "LC_JSB_LM": recipe(slope=1.2, formants=((2.5, 0.6, 7),), corner=12, extra=1.0, jitter=0.4, seed=42),
    "LC_JSB_MM": recipe(slope=0.9, formants=((6, 0.5, 9),), corner=14, extra=1.0, jitter=0.4, seed=43),
    "LC_KH_LH": recipe(slope=2.0, even=0.7, formants=((2, 0.5, 4),), corner=6, extra=2.0, jitter=0.3, seed=44),
    "LC_KH_MH": recipe(slope=0.6, formants=((1, 0.6, -6), (6, 0.45, 10)), corner=10, extra=2.0, jitter=0.3, seed=45),
}

# T0..T8 series: the same body opening from dark to bright.
for t in range(9):
    # Full body, corner opening from the 2nd to the 24th harmonic, gentle roll-off.
    RECIPES["LC_BO_LH_RO25_T%d" % t] = recipe(slope=0.8, formants=((2, 0.4, 4),), corner=1.5 * 2 ** (t / 2),
                                               extra=1.5, jitter=0.5, seed=50 + t)
    # Hollow (odd-leaning) body, the same corners, a steep roll-off.
    RECIPES["LC_BO_LH_ROMAX_T%d" % t] = recipe(slope=0.8, even=0.35, formants=((3, 0.4, 6),),
                                                corner=1.5 * 2 ** (t / 2), extra=4.0, jitter=0.5, seed=60 + t)
    # A formant that moves up through the low harmonics ...
    RECIPES["LC_TC_LH_T%d" % t] = recipe(slope=1.0, formants=((1 + t, 0.35, 10),), corner=12, extra=1.0,
                                          jitter=0.35, seed=70 + t)
    # ... and through the middle ones.
    RECIPES["LC_TC_MH_T%d" % t] = recipe(slope=0.8, formants=((4 * 2 ** (t / 4), 0.3, 12),), corner=24, extra=1.0,
                                          jitter=0.35, seed=80 + t)
# Wooden flute-like: nearly pure, a little odd-harmonic breath.
RECIPES["LC_WO_LH_RO2"] = recipe(slope=2.2, even=0.3, formants=((3, 0.4, 3),), jitter=0.2, seed=90)
assert set(RECIPES) == set(NAMES)


def hash_unit(seed, h):
    """Must match hashUnit() in engine/DwgsHarmonics.cpp."""
    m = 0xFFFFFFFF
    x = (h * 0x9E3779B1 + seed * 0x85EBCA77) & m
    x ^= x >> 15
    x = (x * 0x2C1B3C6D) & m
    x ^= x >> 12
    x = (x * 0x297A2D39) & m
    x ^= x >> 15
    return x / 4294967296.0


def f32(x):
    return float("%.9g" % x)


def lit(x):
    """A C++ float literal: 9 significant digits, always with a point or exponent."""
    t = "%.9g" % f32(x)
    if "." not in t and "e" not in t:
        t += ".0"
    return t + "f"


def amplitude(r, h):
    if r["partials"] is not None:
        a = r["partials"].get(h, 0.0)
        if r["leak"] and h > 1:
            a += r["leak"] * (16.0 / h) ** 1.5 * (1 if h <= r["last"] else 0)
        return a
    a = h ** -r["slope"]
    if h % 2 == 0:
        a *= r["even"]
    a *= (1 + (h / r["corner"]) ** 2) ** (-r["extra"] / 2)
    for centre, width, gain in r["formants"]:
        d = (math.log2(h) - math.log2(centre)) / width
        a *= 10 ** (gain * math.exp(-0.5 * d * d) / 20)
    return a


def phase(r, h):
    return r["phase0"] + r["step"] * h + r["jitter"] * 2 * math.pi * hash_unit(r["seed"], h)


def tail_params(r):
    """Power-law tail above EXPLICIT continuing the recipe's top."""
    if r["partials"] is not None:
        if not r["leak"]:
            return 0.0, 1.0, 1.0
        return r["leak"] * (16.0 / EXPLICIT) ** 1.5, 1.5, 1.0
    h = EXPLICIT if EXPLICIT % 2 else EXPLICIT + 1
    level = amplitude(r, h) * (h / EXPLICIT) ** slope_at(r)  # odd harmonic, referred to h = 64
    return level, slope_at(r), r["even"]


def slope_at(r):
    a1, a2 = amplitude(r, 127), amplitude(r, 255)  # both odd: the tail's own slope
    return math.log2(a1 / a2) / math.log2(255 / 127)


def tail_amplitude(level, slope, even, h):
    return level * (even if h % 2 == 0 else 1.0) * (EXPLICIT / h) ** slope


def fft_inverse_peak(spectrum):
    """Peak of sum_h (A sin hx + B cos hx) on N points, by an inverse FFT."""
    X = [0j] * N
    for h, (a, b) in spectrum.items():
        if 0 < h < N // 2:
            # A sin + B cos = Re((B - iA) e^{ihx})
            X[h] += complex(b, -a)
    # iterative radix-2 FFT of the conjugate gives the inverse up to scale
    j = 0
    for i in range(1, N):
        bit = N >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            X[i], X[j] = X[j], X[i]
    size = 2
    while size <= N:
        w = cmath.exp(2j * math.pi / size)
        half = size // 2
        ws = [w ** k for k in range(half)]
        for start in range(0, N, size):
            for k in range(half):
                u = X[start + k]
                v = X[start + k + half] * ws[k]
                X[start + k] = u + v
                X[start + k + half] = u - v
        size *= 2
    return max(abs(z.real) for z in X)


def build(name):
    r = RECIPES[name]
    level, slope, even = tail_params(r)
    last = r["last"]
    lows = {}
    for h in range(1, EXPLICIT + 1):
        a, p = amplitude(r, h), phase(r, h)
        lows[h] = (a * math.cos(p), a * math.sin(p))
    tail = {}
    if level:
        for h in range(EXPLICIT + 1, min(last, PEAK_HARMONICS) + 1):
            a, p = tail_amplitude(level, slope, even, h), phase(r, h)
            tail[h] = (a * math.cos(p), a * math.sin(p))

    fixed = FIXED.get(name)
    if fixed is None:
        scale = TARGET_PEAK / fft_inverse_peak({**lows, **tail})
        lows = {h: (a * scale, b * scale) for h, (a, b) in lows.items()}
        level *= scale
    else:
        # Keep harmonics 1-5; scale the rest so the sum peaks near the target.
        # Continue the fixed rows smoothly: match the recipe to them at h = 5.
        a5 = math.hypot(*fixed[4])
        link = a5 / amplitude(r, 5)
        base = {h: fixed[h - 1] for h in range(1, 6)}

        def spectrum(x):
            s = dict(base)
            for h in range(6, EXPLICIT + 1):
                s[h] = (lows[h][0] * link * x, lows[h][1] * link * x)
            for h, (a, b) in tail.items():
                s[h] = (a * link * x, b * link * x)
            return s

        lo, hi = 0.0, 4.0
        if name == "D50Saw":  # a sawtooth continues its own 1/h series; its peak lands near 1 by itself
            lo = hi = 1.0
        for _ in range(24 if lo != hi else 0):
            mid = (lo + hi) / 2
            if fft_inverse_peak(spectrum(mid)) < TARGET_PEAK:
                lo = mid
            else:
                hi = mid
        x = (lo + hi) / 2
        lows = {h: v for h, v in spectrum(x).items() if h <= EXPLICIT}
        level *= link * x
    return dict(name=name, lows=lows, level=level, slope=slope, even=even, last=last if level else 0,
                phase0=r["phase0"], step=r["step"], jitter=r["jitter"], seed=r["seed"])


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    out = os.path.join(root, "engine", "DwgsVoicing.inc")
    lines = [
        "// Generated by tools/dwgs/make_dwgs_voicing.py - edit the recipes there, not this file.",
        "// One row per stored waveform: name, sine[64], cosine[64], tail level, tail slope,",
        "// even weight, phase start, phase step, phase jitter, seed, last harmonic.",
        "constexpr DwgsVoicing dwgsVoicing[] = {",
    ]
    for name in NAMES:
        v = build(name)
        sines = ", ".join(lit(v["lows"][h][0]) for h in range(1, EXPLICIT + 1))
        coses = ", ".join(lit(v["lows"][h][1]) for h in range(1, EXPLICIT + 1))
        lines.append("    { \"%s\"," % name)
        lines.append("      { %s }," % sines)
        lines.append("      { %s }," % coses)
        lines.append("      %s, %s, %s, %s, %s, %s, %du, %du }," % (
            lit(v["level"]), lit(v["slope"]), lit(v["even"]), lit(v["phase0"]), lit(v["step"]),
            lit(v["jitter"]), v["seed"], v["last"]))
    lines.append("};")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
