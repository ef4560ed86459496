#!/usr/bin/env python3
"""Writes the seven sidechain gain envelopes as one-second WAV files next to this script.

Each envelope is a smooth monotone curve (piecewise cubic Hermite with Fritsch-Carlson
slopes, so it never overshoots between its points) through: the start value at 0 ms, the
dip to its minimum, the points where it reaches 0.5 and 0.9, full scale, full scale held,
and a fall back to the start value at the last sample.

Format: RIFF/WAVE with a 28-byte JUNK chunk, 16-bit PCM, stereo (both channels equal),
44,100 Hz, 44,100 frames; 176,480 bytes per file. Python 3 standard library only.
"""

import os
import struct

RATE = 44100
FRAMES = RATE
FULL_SCALE = 32767

# name, start value, (minimum, at ms), ms to 0.5, ms to 0.9, ms to full scale, full scale until ms
SHAPES = [
    ("Classic", 0.39, (0.00, 14), 311, 401, 500, 992),
    ("Tight",   0.13, (0.02, 81), 223, 345, 463, 990),
    ("Punch",   0.14, (0.01, 58), 192, 328, 460, 995),
    ("Quick",   0.07, (0.00, 19), 178, 276, 427, 995),
    ("Tighter", 0.07, (0.01, 8),  105, 156, 273, 995),
    ("Short",   0.24, (0.00, 48), 318, 426, 662, 992),
    ("Shorter", 0.06, (0.00, 19), 311, 364, 464, 992),
]


def monotone_slopes(xs, ys):
    """Fritsch-Carlson tangents: zero at every local extremum and on flat stretches."""
    n = len(xs)
    secants = [(ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]) for k in range(n - 1)]
    slopes = [0.0] * n
    slopes[0] = secants[0]
    slopes[-1] = secants[-1]
    for k in range(1, n - 1):
        a, b = secants[k - 1], secants[k]
        if a * b <= 0.0:
            slopes[k] = 0.0
        else:
            # Weighted harmonic mean keeps every segment monotone.
            h0, h1 = xs[k] - xs[k - 1], xs[k + 1] - xs[k]
            w1, w2 = 2.0 * h1 + h0, h1 + 2.0 * h0
            slopes[k] = (w1 + w2) / (w1 / a + w2 / b)
    # End tangents must not overshoot either.
    for k in (0, n - 1):
        s = secants[0] if k == 0 else secants[-1]
        if slopes[k] * s <= 0.0:
            slopes[k] = 0.0
        elif abs(slopes[k]) > 3.0 * abs(s):
            slopes[k] = 3.0 * s
    return slopes


def hermite(xs, ys, slopes, x):
    k = 0
    while k < len(xs) - 2 and x > xs[k + 1]:
        k += 1
    h = xs[k + 1] - xs[k]
    t = (x - xs[k]) / h
    t2, t3 = t * t, t * t * t
    return ((2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h * slopes[k]
            + (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h * slopes[k + 1])


def envelope(start, minimum, t50, t90, tfull, tend):
    low, tmin = minimum
    ms = lambda t: t * RATE / 1000.0
    xs = [0.0, ms(tmin), ms(t50), ms(t90), ms(tfull), ms(tend), float(FRAMES - 1)]
    ys = [start, low, 0.5, 0.9, 1.0, 1.0, start]
    slopes = monotone_slopes(xs, ys)
    samples = []
    for i in range(FRAMES):
        v = min(1.0, max(0.0, hermite(xs, ys, slopes, float(i))))
        samples.append(int(v * FULL_SCALE))  # full scale only where the curve is at 1
    return samples


def wav_bytes(samples):
    data = bytearray()
    for s in samples:
        data += struct.pack("<hh", s, s)
    junk = b"JUNK" + struct.pack("<I", 28) + bytes(28)
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16)
    body = b"WAVE" + junk + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, *shape in SHAPES:
        blob = wav_bytes(envelope(*shape))
        assert len(blob) == 176480, len(blob)
        with open(os.path.join(folder, name + ".wav"), "wb") as f:
            f.write(blob)


if __name__ == "__main__":
    main()
