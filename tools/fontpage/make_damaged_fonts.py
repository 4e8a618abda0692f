#!/usr/bin/env python3
"""Writes damaged copies of a TrueType font: the seed inputs of the font
reading's fuzz target, and what its tests feed the font page.

Usage: make_damaged_fonts.py <font.ttf> <out folder>

Each copy is the font with one kind of damage: cut short at several places,
a table directory that claims too much, table offsets and lengths that point
outside the file, glyph index entries past the glyph table, metrics counts
beyond the glyph count, and a character map that lies.
"""

import os
import struct
import sys


def tables(font):
    count = struct.unpack(">H", font[4:6])[0]
    out = {}
    for i in range(count):
        record = 12 + 16 * i
        tag = font[record:record + 4].decode("latin-1")
        offset, length = struct.unpack(">II", font[record + 8:record + 16])
        out.setdefault(tag, (record, offset, length))
    return out


def put(data, offset, fmt, value):
    data[offset:offset + struct.calcsize(fmt)] = struct.pack(fmt, value)


def damaged(font):
    t = tables(font)
    size = len(font)
    out = {}
    for fraction in (0.01, 0.25, 0.5, 0.9, 0.999):
        out["cut-%g" % fraction] = font[:int(size * fraction)]
    out["cut-directory"] = font[:40]

    def change(name, edit):
        data = bytearray(font)
        edit(data)
        out[name] = bytes(data)

    change("table-count", lambda d: put(d, 4, ">H", 0xFFFF))
    for tag in ("cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"):
        record, offset, length = t[tag]
        change("offset-%s" % tag, lambda d, r=record: put(d, r + 8, ">I", size - 2))
        change("length-%s" % tag, lambda d, r=record: put(d, r + 12, ">I", 0x7FFFFFF0))
        change("short-%s" % tag, lambda d, r=record: put(d, r + 12, ">I", 4))
    _, loca, _ = t["loca"]
    _, head, _ = t["head"]
    _, hhea, _ = t["hhea"]
    _, maxp, _ = t["maxp"]
    _, cmap, _ = t["cmap"]
    long_loca = struct.unpack(">H", font[head + 50:head + 52])[0] == 1
    entry = ">I" if long_loca else ">H"
    step = 4 if long_loca else 2
    # The glyph of 'A' and its neighbours, wherever the map puts them.
    for glyph in range(30, 40):
        change("loca-%d" % glyph, lambda d, g=glyph: put(d, loca + g * step, entry, 0xFFFFFF if long_loca else 0xFFFF))
    change("loca-format", lambda d: put(d, head + 50, ">H", 7))
    change("metrics-none", lambda d: put(d, hhea + 34, ">H", 0))
    change("metrics-many", lambda d: put(d, hhea + 34, ">H", 0xFFFF))
    change("glyphs-many", lambda d: put(d, maxp + 4, ">H", 0xFFFF))
    change("ascent-descent", lambda d: (put(d, hhea + 4, ">h", 1), put(d, hhea + 6, ">h", 0)))
    change("cmap-count", lambda d: put(d, cmap + 2, ">H", 0xFFFF))
    maps = struct.unpack(">H", font[cmap + 2:cmap + 4])[0]
    for i in range(maps):
        change("cmap-offset-%d" % i, lambda d, i=i: put(d, cmap + 4 + 8 * i + 4, ">I", 0x7FFFFFF0))
        sub = cmap + struct.unpack(">I", font[cmap + 4 + 8 * i + 4:cmap + 4 + 8 * i + 8])[0]
        if struct.unpack(">H", font[sub:sub + 2])[0] == 4:
            change("cmap-segments-%d" % i, lambda d, s=sub: put(d, s + 6, ">H", 0xFFFE))
            change("cmap-search-%d" % i, lambda d, s=sub: put(d, s + 8, ">H", 0xFFFE))
    # Glyph outlines: the first glyph with an outline whose contour count is
    # made huge, and one whose point count runs past its bytes.
    for glyph in range(36, 40):
        g = struct.unpack(entry, font[loca + glyph * step:loca + glyph * step + step])[0] * (1 if long_loca else 2)
        _, glyf, _ = t["glyf"]
        change("contours-%d" % glyph, lambda d, g=g: put(d, glyf + g, ">h", 0x7FFF))
        change("points-%d" % glyph, lambda d, g=g: put(d, glyf + g + 10, ">H", 0xFFF0))
        change("composite-%d" % glyph, lambda d, g=g, n=glyph: (put(d, glyf + g, ">h", -1),
                                                                put(d, glyf + g + 10, ">H", 0x0022),
                                                                put(d, glyf + g + 12, ">H", n)))
    return out


def main():
    source, folder = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        font = f.read()
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(damaged(font).items()):
        with open(os.path.join(folder, name + ".ttf"), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
