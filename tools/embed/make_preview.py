#!/usr/bin/env python3
"""Build-time tool: makes the library's zipped preview scene.

    make_preview.py SCENE.ksa OUTPUT.ksz

The archive holds the scene text as "preview.ksx" (the scene reader tells text from binary by
the content, not the name) and two images drawn here: "res/imageDome.hdr", a sky over a
horizon in Radiance RGBE, and "res/ground.png", an 8 x 8 checker board. Entries carry a fixed
date, so the same scene always gives the same bytes.
"""
import struct
import sys
import zipfile
import zlib

FIXED_DATE = (2026, 1, 1, 0, 0, 0)


def rgbe(r, g, b):
    v = max(r, g, b)
    if v < 1e-32:
        return bytes(4)
    import math
    m, e = math.frexp(v)
    scale = m * 256.0 / v
    return bytes((int(r * scale), int(g * scale), int(b * scale), e + 128))


def sky_hdr(width=64, height=32):
    rows = []
    for y in range(height):
        t = y / (height - 1)  # 0 at the zenith, 1 at the nadir
        if t < 0.5:
            k = t / 0.5
            colour = (0.25 + 0.75 * k, 0.45 + 0.5 * k, 1.0 + 0.2 * k)
        else:
            k = (t - 0.5) / 0.5
            colour = (0.35 - 0.15 * k, 0.3 - 0.12 * k, 0.25 - 0.1 * k)
        rows.append(rgbe(*colour) * width)
    header = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (height, width)
    return header + b"".join(rows)


def checker_png(cells=8, cell=8):
    size = cells * cell
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # no filter
        for x in range(size):
            light = ((x // cell) + (y // cell)) % 2 == 0
            raw += bytes((200, 200, 200) if light else (60, 60, 60))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        scene = f.read()
    entries = [("preview.ksx", scene), ("res/imageDome.hdr", sky_hdr()), ("res/ground.png", checker_png())]
    with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)


if __name__ == "__main__":
    main()
