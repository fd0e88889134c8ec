#!/usr/bin/env python3
"""Writes the golden files of the File, block and buffer tests, byte by byte, from the
encodings themselves (struct for little-endian numbers, zlib at its default level for
blocks), so that the library's writers are checked against an independent source.

Run from this directory: python3 make_fixtures.py
"""
import struct
import zlib

u64 = lambda v: struct.pack("<Q", v)


def put(name, data):
    with open(name, "wb") as f:
        f.write(data)


# ---- Scalars: the sequence File_test writes, one space between values in text. ----
put("scalars.bin",
    b"\x01" + b"\x00" + b"x" + struct.pack("<b", -5) + struct.pack("<B", 200) +
    struct.pack("<h", -2) + struct.pack("<H", 65535) + struct.pack("<i", 1) +
    struct.pack("<I", 4000000000) + struct.pack("<q", -1) + struct.pack("<Q", 2**40 + 5) +
    struct.pack("<f", 1.5) + struct.pack("<d", -2.25))
put("scalars.txt", b"true false x -5 200 -2 65535 1 4000000000 -1 1099511627781 1.5 -2.25")

# ---- Texts: String "ab", the empty String, a UTF-8 const char*, a null pointer,
# print("n=%d", 7) and printLn("z"). ----
texts = [b"ab", b"", "h\u00e9llo".encode(), b"", b"n=7", b"z\n"]
put("strings.bin", b"".join(u64(len(t)) + t for t in texts))
put("strings.txt", b"".join(texts))

# ---- Math values, one per line in text. ----
values = [
    (1.0, 2.0),                      # Vec2
    (1.0, 2.5, 0.0),                 # Vec3
    (1.0, -2.0, 3.0, 0.5),           # Vec4
    (-1.5, 4.0),                     # Pos2
    (0.25, 0.0, -8.0),               # Pos3
    (0.0, 0.0, 0.0, 1.0),            # Quat
    (1.0, 0.5, 0.25, 1.0),           # Rgba
    (1, 0, 0, 0, 1, 0, 0, 0, 1),     # Mat3
    (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1),  # Mat4
]
put("math.bin", b"".join(struct.pack("<%dd" % len(v), *v) for v in values))


def number(x):
    # 12 decimals with the trailing zeros (and a bare '.') removed.
    t = "%.12f" % x
    t = t.rstrip("0").rstrip(".")
    return "0" if t == "-0" else t


put("math.txt", "".join(" ".join(number(c) for c in v) + "\n" for v in values).encode())

# ---- Blocks: "abc" compressed, an empty block, then "xyz" plain. ----
abc = zlib.compress(b"abc")
put("blocks.bin", b".1." + u64(3) + b"." + u64(len(abc)) + b"." + abc +
    b".1." + u64(0) + b"." + u64(0) + b"." + b"xyz")
put("blocks.txt", b".1.3.%d." % (2 * len(abc)) + abc.hex().encode() + b".1.0.0." + b"xyz")

# ---- Buffers, in the order BufferCodec_test writes them (a line break between them in text):
# Vec3f (1, 2, 3), (4, 5.5, 6); Rgba8 (255, 0, 0, 255) compressed; the same not compressed;
# Bool 1, 0, 7 not compressed; Int16 -3, 300; Double 0.125. ----
vec3f = struct.pack("<6f", 1, 2, 3, 4, 5.5, 6)
rgba = bytes([255, 0, 0, 255])
rz = zlib.compress(rgba)
put("buffers.bin", vec3f + b".1." + u64(4) + b"." + u64(len(rz)) + b"." + rz + rgba +
    bytes([1, 0, 7]) + struct.pack("<2h", -3, 300) + struct.pack("<d", 0.125))
put("buffers.txt", b"1 2 3 4 5.5 6\n" + b".1.4.%d." % (2 * len(rz)) + rz.hex().encode() +
    b"\n255 0 0 255\ntrue false true\n-3 300\n0.125")
