#!/usr/bin/env python3
"""Rewrites an 8-bit RGB PNG as RGBA, every pixel opaque. Popup pictures carry an alpha channel,
but cairo writes an all-opaque picture without one. Usage: png_alpha.py FILE.png"""
import itertools
import operator
import struct
import sys
import zlib


def chunks(data):
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    prev = bytes(stride)
    rows = []
    pos = 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for ch in range(bpp):
                line[ch::bpp] = bytes(v & 255 for v in itertools.accumulate(line[ch::bpp], operator.add))
        elif kind == 2:
            line = bytearray((x + y) & 255 for x, y in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up_left = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + paeth(left, prev[i], up_left)) & 255
        rows.append(bytes(line))
        prev = rows[-1]
    return rows


def main(path):
    data = open(path, "rb").read()
    parts = list(chunks(data))
    width, height, depth, colour = struct.unpack(">IIBB", parts[0][1][:10])
    if colour == 6:
        return
    assert depth == 8 and colour == 2, "expects 8-bit RGB"
    rows = unfilter(zlib.decompress(b"".join(d for k, d in parts if k == b"IDAT")), width, height, 3)
    out = bytearray()
    opaque = b"\xff" * width
    for row in rows:
        rgba = bytearray(4 * width)
        for ch in range(3):
            rgba[ch::4] = row[ch::3]
        rgba[3::4] = opaque
        out += b"\x00" + rgba

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


if __name__ == "__main__":
    main(sys.argv[1])
